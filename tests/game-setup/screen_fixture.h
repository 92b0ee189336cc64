// The stage sequences and the selection screens over real guest memory: a
// mapped game image whose code arrays, lists and tables each test writes,
// LcgRandom scripted through its seed, and the set-up block's records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/match_setup/stage_sequences.h"
#include "tests/harness/guest_test.h"

namespace setup_screens_test {

constexpr uint32_t kSeed = 0x14C1EC;
// A seed whose next LcgRandom value is 0.
constexpr uint32_t kZeroDraw = 0xA170F641;

class ScreenTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  static void Seed(uint32_t value);
  // Writes i16 elements.
  static void Halves(uint32_t address, std::initializer_list<int16_t> values);
  static void Halves(uint32_t address, const std::vector<int16_t>& values);
  static std::vector<int16_t> ReadHalves(uint32_t address, uint32_t count);
  static uint32_t Port(uint32_t p) { return match_setup::PortRecord(p); }
  static void SetState(uint32_t p, int16_t state);
  static void SetFlags(uint32_t p, uint16_t flags);
  // The menu sounds requested so far: (parameter, delay).
  static std::vector<std::pair<int, int>> MenuSounds();
  static void ClearSounds();
  // Pad words of port g: repeat, pressed, held.
  static void Pad(uint32_t g, uint32_t repeat, uint32_t pressed, uint32_t held = 0);
  // The LcgRandom values a seed gives, in order.
  static std::vector<uint32_t> Draws(uint32_t seed, int count);
};

}  // namespace setup_screens_test
