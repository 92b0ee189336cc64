// The viewer's models: instances the test lays out for the loader, the
// grid, gravity and name constants of the game image as test values.
#pragma once

#include <vector>

#include "game/random/lcg_random.h"
#include "tests/game-mode-nine/mode_nine_fixture.h"

namespace mode_nine_test {

class ModelTest : public ModeNineTest {
 public:
  static std::vector<uint32_t>& Instances() {
    static std::vector<uint32_t> s_instances;
    return s_instances;
  }
  static uint32_t MotionRecord() { return 0x9A0000; }
  // What stands in for the light-list loader this test, or null for the
  // real one.
  static X86Function& LightsLoad() {
    static X86Function s_lights_load = nullptr;
    return s_lights_load;
  }

 protected:
  void SetUp() override {
    ModeNineTest::SetUp();
    Instances().clear();
    LightsLoad() = nullptr;
    guest::Fill(MotionRecord(), 0, 64);
    guest::Write32(MotionRecord() + 48, 0xBA2C);
    WriteFloats(0x140DA4, {10.0f});   // grid spacing
    WriteFloats(0x140BE4, {100.0f});  // layer spacing
    WriteFloats(0x1486C8, {0.5f});    // gravity
    WriteFloats(0x13FC68, {0.0f});    // ground
    WriteFloats(0x140AA8, {-0.8f});   // bounce
    WriteString(0x141228, "_");
    WriteString(0x142C08, "MOT");
    WriteString(0x1486CC, "FIXED");
    // The gameplay random generator's seed.
    guest::Write32(random_numbers::kSeedSelector, MotionRecord() + 60);
  }

  // `n` instances for the loader (live ones, with one node each).
  void Offer(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Instances().push_back(AddInstance(1));
  }
  static uint32_t Root(uint32_t inst) { return guest::Read32(inst + game::model::kInstanceRoot); }
  static float Y(uint32_t root) { return guest::ReadF32(root + game::scene::kTranslation + 4); }
  std::vector<uint32_t> Models() { return Entries(kModelId, 30); }
  std::vector<uint32_t> Entries(uint32_t id, uint32_t list) {
    std::vector<uint32_t> out;
    for (const uint32_t e : List(list)) {
      if (guest::Read16(e) == id) out.push_back(e);
    }
    return out;
  }
  void Load(uint32_t mode, const std::string& name = "BODY.BIN") {
    CallCdecl(sub_0008DA50, {Text(name), mode}, {.eax = 0xFFFFFFFF});
  }
};

}  // namespace mode_nine_test
