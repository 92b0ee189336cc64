/*
 * Lays out each test's guest memory, zeroed first: the group at the start of the scratch area, the
 * thread's bank at +0x400, data at +0x1000 and the program at +0x8000. Tables, constants and the
 * seed are written after that.
 */
#include "tests/game-floatcmds/float_fixture.h"

#include <bit>

namespace floatcmds_test {

std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

void FloatTest::SetUp() {
  GuestTest::SetUp();
  Calls().clear();
  MapImage();
  const uint32_t s = Scratch();
  group_ = s;
  bank_ = s + 0x400;
  data_ = s + 0x1000;
  code_ = s + 0x8000;
  guest::Fill(s, 0, 0x10000);
  guest::Write32(group_ + 84 /* thread owner */, 0);
  guest::Write32(bank_ + 84, group_);
  guest::WriteF32(kScale, 1.0f);
  // The fixed-block table as the image has it: kind 29 + i names body i.
  Cases(0x925AC, {0x92553, 0x9255E, 0x92569, 0x92574, 0x9257F, 0x9258A, 0x92595, 0x925A0});
  seed_ = 0;
  Seed(12345);
  SinglePrecision(false);
}

void FloatTest::Cases(uint32_t table, std::initializer_list<uint32_t> bodies) {
  uint32_t i = 0;
  for (uint32_t b : bodies) guest::Write32(table + 4 * i++, b);
}

void FloatTest::Seed(uint32_t seed) {
  constexpr uint32_t kSelector = 0x14C1F4, kGameplay = 0x14C1EC;
  // The selector holds the address of the seed word, so both have to be written.
  guest::Write32(kSelector, kGameplay);
  guest::Write32(kGameplay, seed);
  seed_ = seed;
}

uint32_t FloatTest::Draw() {
  // Advances only the host copy; a test compares seed_ with guest memory to count draws. A draw is
  // the upper half, 0 to 65535.
  seed_ = seed_ * 214013u + 2531011u;
  return seed_ >> 16;
}

void FloatTest::SinglePrecision(bool on) {
  // Bits 8 and 9 of the x87 control word set the precision: 00 gives 24 bits, 10 gives 53.
  ctx().fpu_control = static_cast<uint16_t>(on ? 0x07F : 0x27F);
}

}  // namespace floatcmds_test
