// One bank of a bare program for calling the arithmetic and service command
// families directly, with the family routines by address.
#pragma once

#include <bit>
#include <cstring>
#include <string>

#include "tests/game-script/script_fixture.h"

// Lets a test emit one command, run it straight through its family routine and inspect the bank's
// registers, with no script runner involved. A family address selects the host function, which is
// called with the environment, the bank and the command's address and returns the next address.
// Tests set registers or push words first, then call, then read back; the bank is built anew in
// SetUp and keeps its contents between calls in one test.
GUEST_DECLARE(000C5990);
GUEST_DECLARE(000C6040);
GUEST_DECLARE(000C6750);
GUEST_DECLARE(000C6E90);
GUEST_DECLARE(000C7590);
GUEST_DECLARE(000C8FE0);
GUEST_DECLARE(000C8CD0);
GUEST_DECLARE(000C9830);
GUEST_DECLARE(000C9CA0);
GUEST_DECLARE(000C9F90);
GUEST_DECLARE(000CA5D0);
GUEST_DECLARE(000CACE0);
GUEST_DECLARE(000CA820);
GUEST_DECLARE(000CA960);
GUEST_DECLARE(000CADA0);

namespace script_test {

constexpr uint32_t kInt32Family = 0xC5990, kInt8Family = 0xC6040, kInt16Family = 0xC6750,
                   kInt64Family = 0xC6E90, kFloatFamily = 0xC7590, kVectorFamily = 0xC8FE0,
                   kIntVectorFamily = 0xC8CD0, kMatrixFamily = 0xC9830, kHeapFamily = 0xC9CA0,
                   kFileFamily = 0xC9F90, kCacheFamily = 0xCA5D0, kCacheDataFamily = 0xCACE0,
                   kPadFamily = 0xCA820, kSoundFamily = 0xCA960, kTextFamily = 0xCADA0;
// A register index, not a byte offset: register 19 lies 76 bytes into the bank.
constexpr uint32_t kResult = 19;

inline X86Function ServiceFamily(uint32_t family) {
  switch (family) {
    case kInt32Family:
      return sub_000C5990;
    case kInt8Family:
      return sub_000C6040;
    case kInt16Family:
      return sub_000C6750;
    case kInt64Family:
      return sub_000C6E90;
    case kFloatFamily:
      return sub_000C7590;
    case kVectorFamily:
      return sub_000C8FE0;
    case kIntVectorFamily:
      return sub_000C8CD0;
    case kMatrixFamily:
      return sub_000C9830;
    case kHeapFamily:
      return sub_000C9CA0;
    case kFileFamily:
      return sub_000C9F90;
    case kCacheFamily:
      return sub_000CA5D0;
    case kCacheDataFamily:
      return sub_000CACE0;
    case kPadFamily:
      return sub_000CA820;
    case kSoundFamily:
      return sub_000CA960;
    case kTextFamily:
      return sub_000CADA0;
  }
  // Addresses not listed above go to the general lookup.
  return FamilyFunction(family);
}

// Keeps the bit pattern, so a NaN payload or a negative zero can be put in a register and compared
// exactly.
inline uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}
inline float AsFloat(uint32_t w) {
  return std::bit_cast<float>(w);
}

class FamilyTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    bare_ = Bare(2, 0, 32);
    bank_ = bare_.Bank(1);
    img().MoveTo(0x400);
  }
  uint32_t Call(uint32_t family, const Emitted& e) { return CallAt(family, e.ip); }
  uint32_t CallAt(uint32_t family, uint32_t ip) {
    // Runs before every call, so a test may emit further commands between calls.
    img().Finish();
    return CallCdecl(ServiceFamily(family), {bare_.env, bank_, ip});
  }
  uint32_t Get(uint32_t k) const { return guest::Read32(bank_ + 4 * k); }
  int32_t SignedGet(uint32_t k) const { return static_cast<int32_t>(Get(k)); }
  void Set(uint32_t k, uint32_t v) const { guest::Write32(bank_ + 4 * k, v); }
  float GetF(uint32_t k) const { return AsFloat(Get(k)); }
  void SetF(uint32_t k, float v) const { Set(k, Bits(v)); }
  // The stack grows downwards and its register points at the last word pushed, so the register
  // moves first; a command that pops one word leaves it 4 higher.
  void PushWord(uint32_t v) const {
    Set(kStack, Get(kStack) - 4);
    guest::Write32(Get(kStack), v);
  }
  uint32_t Sp() const { return Get(kStack); }
  // An operand that resolves to `address`, through register k.
  Operand At(uint32_t k, uint32_t address) const {
    Set(k, address);
    return Disp(R(k), 0);
  }
  // A zero-terminated text at `at`.
  static void Text(uint32_t at, const std::string& s) {
    guest::WriteBytes(at, s.c_str(), s.size() + 1);
  }
  static std::string GuestText(uint32_t at) {
    std::string s;
    for (char ch; (ch = static_cast<char>(guest::Read8(at))) != 0; ++at) s += ch;
    return s;
  }
  // Turns the program's debug text on.
  void ShowDebugText() const {
    // Both words live in bank 0, not in the bank the commands run on.
    guest::Write32(bare_.Bank0() + 4 * kOptions, 4);
    guest::Write32(bare_.Bank0() + 4 * kDebugLevel, 0);
  }

  BareEnvironment bare_;
  uint32_t bank_ = 0;
};

}  // namespace script_test
