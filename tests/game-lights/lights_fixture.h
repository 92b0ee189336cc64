// Lights and materials on the scene's test engine (a real arena, pools and
// class registry under a recording NodeBaseClass), with the captured
// Direct3D state fresh for each test, the image's constants at plain values,
// and stand-ins for the neighbours: vector objects (+4 count, +12
// value) and value nodes (node = 0x50000000 + source), each call written
// down by name.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/scene/animated_points.h"
#include "game/scene/animated_values.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "tests/game-scene/scene_fixture.h"
#include "tests/harness/stand_ins.h"

namespace lights_test {

using scene_test::Calls;
using scene_test::Hex;
using scene_test::Saw;

constexpr uint32_t kVectorClass = 0x13B100;
constexpr uint32_t kVectorRelease = 0x13B180, kVectorDelete = 0x13B184;
constexpr uint32_t kValueNodeTag = 0x50000000;
constexpr float kByteToUnit = 1.0f / 255.0f;

inline uint32_t& NextVector() {
  static uint32_t s_next = 0;
  return s_next;
}

class LightsTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The light list, its pools, the light table and the last set-up's
    // masks named lights of an earlier test's arena: start them empty.
    guest::Fill(game::lights::kLinkPool, 0,
                game::lights::kAmbientColour + 16 - game::lights::kLinkPool);
    namespace gd = d3d::guest_data;
    guest::Fill(gd::kDevice, 0, gd::kDeviceSize);
    guest::Fill(gd::kStageShadow, 0, 0x200);
    guest::Write32(gd::kDirtyFlags, 0);
    d3d::g_state = gpu::State{};

    WriteFloats(game::lights::kByteToUnit, {kByteToUnit});
    guest::WriteF64(game::lights::kUnitToByte, 255.0);
    WriteFloats(game::lights::kDirectionScale, {1.0f});
    WriteFloats(0x13FD04, {3.14159265f / 180.0f});
    WriteFloats(0x14125C, {90.0f});  // the widest cone
    WriteFloats(game::materials::kFactorScale, {255.0f});

    InstallVectors();
    InstallValueNodes();
    harness::StandIn(0x5A1F0, [](X86Context& ctx, uint8_t*) {
      Saw("noop", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    // The classes register themselves on first use, as the image's
    // descriptors say.
    guest::Write32(game::lights::kClass, 0x1A6A0);
    guest::Write32(game::lights::kClass + 4, 0);
    guest::Write32(game::materials::kClass, 0x265E0);
    guest::Write32(game::materials::kClass + 4, 0);
    CallCdecl(sub_00019090);
    NextVector() = Alloc(0x2000);
  }

  static void InstallVectors() {
    const game::classes::Descriptor d{kVectorClass};
    d.flags() = 1;
    d.slot(game::classes::kRelease) = kVectorRelease;
    d.slot(game::classes::kDelete) = kVectorDelete;
    RegisterGuest(kVectorRelease, [](X86Context& ctx, uint8_t*) {
      Saw("release vector", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    RegisterGuest(kVectorDelete, [](X86Context& ctx, uint8_t*) {
      Saw("delete vector", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    harness::StandIn(0x26E30, [](X86Context& ctx, uint8_t*) {
      ctx.eax = MakeVector(0, 0, 0);
      guest::Return(ctx);
    });
    harness::StandIn(0x26EB0, [](X86Context& ctx, uint8_t*) {
      Saw("vector from", guest::Arg(ctx, 0));
      ctx.eax = MakeVector(0, 0, 0);
      guest::Return(ctx);
    });
    harness::StandIn(0x26F50, [](X86Context& ctx, uint8_t*) {
      const uint32_t o = guest::Arg(ctx, 0), in = guest::Arg(ctx, 1);
      if (o != 0 && in != 0) guest::WriteBytes(o + 12, guest::Host(in), 12);
      guest::Return(ctx);
    });
    harness::StandIn(0x270B0, [](X86Context& ctx, uint8_t*) {
      const uint32_t o = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
      if (o != 0 && out != 0) guest::WriteBytes(out, guest::Host(o + 12), 12);
      guest::Return(ctx);
    });
    harness::StandIn(0x271C0, [](X86Context& ctx, uint8_t*) {
      Saw("update vector", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    harness::StandIn(0x26DC0, [](X86Context& ctx, uint8_t*) {
      Saw("restart vector", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    harness::StandIn(0x26DF0, [](X86Context& ctx, uint8_t*) {
      Saw("animate vector", guest::Arg(ctx, 1));
      guest::Return(ctx);
    });
  }

  static void InstallValueNodes() {
    harness::StandIn(0x11900, [](X86Context& ctx, uint8_t*) {
      Saw("make value node", guest::Arg(ctx, 0));
      ctx.eax = kValueNodeTag + guest::Arg(ctx, 0);
      guest::Return(ctx);
    });
    harness::StandIn(0x110D0, [](X86Context& ctx, uint8_t*) {
      Saw("update value node", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    harness::StandIn(0x11070, [](X86Context& ctx, uint8_t*) {
      Saw("restart value node", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
  }

  // A vector object holding (x, y, z), one holder.
  static uint32_t MakeVector(float x, float y, float z) {
    const uint32_t at = NextVector();
    NextVector() += 32;
    guest::Fill(at, 0, 32);
    guest::Write32(at, kVectorClass);
    WriteFloats(at + 12, {x, y, z});
    return at;
  }

  // A new light with flags, order key and colour.
  uint32_t NewLight(uint16_t flags, uint8_t key = 0, uint32_t colour = 0xFF808080) {
    const uint32_t l = CallCdecl(sub_000196C0);
    guest::Write16(l + game::lights::kFlags, flags);
    guest::Write8(l + game::lights::kOrderKey, key);
    guest::Write32(l + game::lights::kColour, colour);
    return l;
  }

  static std::vector<uint32_t> Listed() {
    std::vector<uint32_t> out;
    for (uint32_t n = guest::Read32(game::lights::kListHead); n != 0; n = guest::Read32(n)) {
      out.push_back(guest::Read32(n + 4));
    }
    return out;
  }
  static gpu::Vec4 Constant(uint32_t reg) { return d3d::g_state.constants[reg]; }
  static gpu::Vec4 Floats4(uint32_t at) {
    gpu::Vec4 v;
    guest::ReadBytes(at, v.data(), 16);
    return v;
  }
  static size_t CountCalls(const std::string& line) {
    size_t n = 0;
    for (const std::string& c : Calls()) n += c == line;
    return n;
  }
};

}  // namespace lights_test
