// Materials on the lights' test engine: the image tables of the material
// routines written in their order (the stage and base mappings map n to n),
// the image's values at plain numbers, and helpers that make descriptions,
// texture and palette records and chains.
#pragma once

#include <vector>

#include "game/materials/materials.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "tests/game-lights/light_tables.h"
#include "tests/game-lights/lights_fixture.h"

namespace materials_test {

using namespace game::materials;
using lights_test::Calls;
using lights_test::Hex;

constexpr uint32_t kPropertyEnd = 0x23EA8;

inline void WriteMaterialTables() {
  lights_test::WriteLightTables();
  const uint32_t property_bodies[] = {0x23C22, 0x23C40, 0x23C5B, 0x23C6D, 0x23C83, 0x23C99,
                                      0x23CAB, 0x23CC1, 0x23CD7, 0x23CE9, 0x23CFF, 0x23D23,
                                      0x23D47, 0x23D6B, 0x23D8F, 0x23DB3, 0x23DD7, 0x23DFB,
                                      0x23E1F, 0x23E3F, 0x23E5F, 0x23E7F, 0x23E9F, kPropertyEnd};
  for (uint32_t i = 0; i < 24; ++i) guest::Write32(0x23EAC + 4 * i, property_bodies[i]);
  // Stage numbers: n selects the body returning n (body k returns k + 1;
  // the last returns 0).
  for (uint32_t n = 0; n < 8; ++n) {
    guest::Write32(0x24DF0 + 4 * n, n == 0 ? 0x24DEA : 0x24DC0 + 6 * (n - 1));
  }
  for (uint32_t n = 0; n < 8; ++n) guest::Write32(0x23FD8 + 4 * n, 0x23F8C + 6 * n);
}

class MaterialsTest : public lights_test::LightsTest {
 protected:
  void SetUp() override {
    LightsTest::SetUp();
    WriteMaterialTables();
    WriteFloats(0x13FDA8, {1e-6f});
    WriteFloats(0x140C98, {0.25f});
    WriteFloats(0x140CA0, {2.0f});
    WriteFloats(kDefaultSampler + 4, {3.0f});
    WriteString(game::debug::kPrint2Format, "%s(%d)");
    // The device's bound textures and palettes outlive a test: a palette
    // bound again at the same address would not be referenced again.
    guest::Fill(d3d::guest_data::kTextures, 0, 4 * 4 * 2);
  }

  // A MaterialDescription: next, flags, texture record, palette record,
  // combiner block.
  uint32_t Description(uint32_t next, uint32_t flags, uint32_t texture = 0, uint32_t palette = 0,
                       uint32_t combiner = 0) {
    const uint32_t d = Alloc(92);
    guest::Write32(d + 4, next);
    guest::Write16(d + 8, 7);
    WriteFloats(d + 28, {1, 1, 1, 0, 0, 0});
    guest::Write8(d + 60, 1);
    guest::Write8(d + 61, 1);
    guest::Write32(d + 64, flags);
    WriteFloats(d + 68, {1.0f});
    guest::Write32(d + 76, texture);
    guest::Write32(d + 80, palette);
    guest::Write32(d + 88, combiner);
    return d;
  }
  // A material loaded from a description with these flags, alone.
  uint32_t NewMaterial(uint32_t flags, uint32_t texture = 0) {
    return CallCdecl(sub_00024F60, {Description(0, flags, texture)});
  }
  // A chain of materials with these flags, linked in order.
  std::vector<uint32_t> Chain(std::initializer_list<uint32_t> flags) {
    std::vector<uint32_t> out;
    for (uint32_t f : flags) {
      const uint32_t m = NewMaterial(f);
      if (!out.empty()) guest::Write32(out.back() + kNext, m);
      out.push_back(m);
    }
    return out;
  }
  // A TextureRecord with a fresh resource block.
  uint32_t Texture(uint16_t width, uint16_t height, uint32_t format = 6, uint32_t levels = 0) {
    const uint32_t block = Alloc(64);
    const uint32_t t = Alloc(24);
    guest::Write32(t + kTexBlock, block);
    guest::Write16(t + kTexWidth, width);
    guest::Write16(t + kTexHeight, height);
    guest::Write32(t + kTexFormat, format);
    guest::Write32(t + kTexLevels, levels);
    return t;
  }
  uint32_t Palette(int16_t key) {
    const uint32_t p = Alloc(16);
    guest::Write32(p + kPalBlock, Alloc(64));
    guest::Write16(p + kPalKey, static_cast<uint16_t>(key));
    return p;
  }
  static int32_t Word(uint32_t m, uint32_t field) {
    return static_cast<int32_t>(guest::Read32(m + field));
  }
};

}  // namespace materials_test
