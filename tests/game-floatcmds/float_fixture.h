// Float-command programs in guest memory: a builder for instructions with
// float operands, a group and its threads, the game image's tables and
// constants written the way the image holds them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/harness/float_script_builder.h"
#include "tests/harness/guest_test.h"

namespace floatcmds_test {

using floatscript::Bad;
using floatscript::Block;
using floatscript::Imm;
using floatscript::Inline;
using floatscript::InlineF;
using floatscript::None;
using floatscript::Opnd;
using floatscript::Program;
using floatscript::Ptr;
using floatscript::PtrTo;
using floatscript::Slot;

// What the recording fakes saw, as "address(arguments)" in hex.
std::vector<std::string>& Calls();

// A fake of a routine of kArgs stack arguments that records its call and
// returns kAddress + 1.
template <uint32_t kAddress, int kArgs>
void RecordCall(X86Context& c, uint8_t*) {
  char text[96];
  int n = std::snprintf(text, sizeof text, "%X(", kAddress);
  for (int i = 0; i < kArgs; ++i)
    n += std::snprintf(text + n, sizeof text - n, i ? ",%X" : "%X", guest::Arg(c, i));
  std::snprintf(text + n, sizeof text - n, ")");
  Calls().push_back(text);
  c.eax = kAddress + 1;
  guest::Return(c);
}

class FloatTest : public harness::GuestTest {
 protected:
  static constexpr uint32_t kScale = 0x1419DC;
  void SetUp() override;

  // Points sub-ops 0.. of the table at `table` at `bodies` in order.
  static void Cases(uint32_t table, std::initializer_list<uint32_t> bodies);
  // Calls `family` (a guest routine) with (group, bank, ip).
  uint32_t Run(X86Function family, uint32_t ip) { return CallCdecl(family, {group_, bank_, ip}); }
  // Slot k of the thread.
  uint32_t SlotAddress(uint32_t k) const { return bank_ + 4 * k; }
  uint32_t Word(uint32_t offset) const { return guest::Read32(bank_ + offset); }
  float FloatOf(uint32_t k) const { return guest::ReadF32(SlotAddress(k)); }
  void SetF(uint32_t k, float v) const { guest::WriteF32(SlotAddress(k), v); }
  void SetW(uint32_t k, uint32_t v) const { guest::Write32(SlotAddress(k), v); }
  // Sets the gameplay seed the LCG draws from; Draw() gives the draws it makes.
  void Seed(uint32_t seed);
  uint32_t Draw();
  // Single precision control on the guest x87 unit (double otherwise).
  void SinglePrecision(bool on);

  uint32_t group_ = 0, bank_ = 0, code_ = 0, data_ = 0;
  uint32_t seed_ = 0;
};

}  // namespace floatcmds_test
