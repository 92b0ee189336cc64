// The address family and the effect family; the effect routines are
// recording fakes that replace them in this test program.
#include <string>
#include <vector>

#include "game/effects/effect_system.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-floatcmds/float_fixture.h"
#include "tests/harness/stand_ins.h"

// Runs single script instructions through the address and effect handlers and checks three things:
// the returned address of the next instruction, the register words, and the log of calls made. The
// effect routines are replaced by recorders, so an effect instruction shows up as a line of text
// with its arguments in hex. Tests build instructions at code_, load slots with SetW and read them
// back with Word, which takes a byte offset: slot 5 is Word(20) and register 22 is Word(88). The
// log is shared, so a test that loops must clear it between rounds.
GUEST_DECLARE(00094250);
GUEST_DECLARE(00094310);

using floatcmds_test::RecordCall;
// The second template number is how many arguments get logged: 3 yields "2AC00(A,14,1E)". The
// recorder's result is its address plus one, 0x2AC01 here, which lets a test see whose result
// reached a register.
extern "C" void sub_0002AC00(X86Context& c, uint8_t* b) {
  RecordCall<0x2AC00, 3>(c, b);
}
extern "C" void sub_0002B060(X86Context& c, uint8_t* b) {
  RecordCall<0x2B060, 4>(c, b);
}
extern "C" void sub_0002B180(X86Context& c, uint8_t* b) {
  RecordCall<0x2B180, 4>(c, b);
}
extern "C" void sub_0002BCF0(X86Context& c, uint8_t* b) {
  RecordCall<0x2BCF0, 2>(c, b);
}
extern "C" void sub_0002B660(X86Context& c, uint8_t* b) {
  RecordCall<0x2B660, 2>(c, b);
}
extern "C" void sub_0002B920(X86Context& c, uint8_t* b) {
  RecordCall<0x2B920, 2>(c, b);
}
extern "C" void sub_0002B5E0(X86Context& c, uint8_t* b) {
  RecordCall<0x2B5E0, 0>(c, b);
}
extern "C" void sub_0002B5C0(X86Context& c, uint8_t* b) {
  RecordCall<0x2B5C0, 3>(c, b);
}

namespace floatcmds_test {
namespace {

constexpr uint8_t kOp = 1;
class AddressesAndEffects : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    Cases(0x942FC, {0x9426D, 0x94282, 0x942B3, 0x942D7});
    Cases(0x945B4, {0x94331, 0x9437F, 0x94421, 0x94458, 0x9448F, 0x944C4, 0x94500, 0x94535, 0x94545,
                    0x94563});
    // This routine is replaced at run time through the harness, not by a definition like those
    // above.
    harness::StandIn(0xAB3A0, RecordCall<0xAB3A0, 2>);
    // Slots 1 to 4 hold 10, 20, 30 and 40, which the call log shows as A, 14, 1E and 28.
    for (uint32_t k = 1; k <= 4; ++k) SetW(k, 10 * k);
  }
  uint32_t Address(uint32_t ip) { return Run(sub_00094250, ip); }
  uint32_t Effect(uint32_t ip) { return Run(sub_00094310, ip); }
};

TEST_F(AddressesAndEffects, AddressesOfOperandsAndOfScriptData) {
  Program p(code_);
  const uint32_t copy = p.Pair(kOp, 1, Slot(5), Slot(2));
  // Case 1 copies the operand's value, 20 from slot 2, while case 2 below yields the operand's
  // address.
  EXPECT_EQ(Address(copy), copy + 4);
  EXPECT_EQ(Word(20), 20u);
  EXPECT_EQ(Word(88), 20u);
  const uint32_t slot = p.Pair(kOp, 2, Slot(5), Slot(3));
  Address(slot);
  EXPECT_EQ(Word(20), SlotAddress(3));
  const uint32_t imm = p.Pair(kOp, 2, Slot(5), Imm(1.0f));
  // The immediate adds a word to the instruction, so the next one is 8 bytes on. Having no slot,
  // the immediate is given a temporary's address instead.
  EXPECT_EQ(Address(imm), imm + 8);
  EXPECT_EQ(Word(20), 0x9C02C4u);  // B's temp
  const uint32_t data = p.One(kOp, 3, Slot(6));
  p.Word(4);
  EXPECT_EQ(Address(data), data + 8);
  EXPECT_EQ(Word(24), data + 8);  // the word after the instruction: the next one
}

TEST_F(AddressesAndEffects, EmitterStartsHandTheResultToRegisters22And23) {
  Program p(code_);
  const uint32_t start = p.Pair(kOp, 0, Slot(1), Slot(2));
  p.More(Slot(3));
  // The third operand takes a further word, which makes the instruction 8 bytes long.
  EXPECT_EQ(Effect(start), start + 8);
  EXPECT_EQ(Word(88), 0x2AC01u);
  EXPECT_EQ(Word(92), 0x2AC01u);
  const uint32_t spawn = p.Pair(kOp, 9, Slot(1), Slot(2));
  p.More(Slot(3));
  EXPECT_EQ(Effect(spawn), spawn + 8);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2AC00(A,14,1E)", "2B5C0(A,14,1E)"}));
}

TEST_F(AddressesAndEffects, TheFlagWordChoosesTheRoutineAndIsConsumedEitherWay) {
  for (uint32_t flag : {1u, 0u}) {
    Calls().clear();
    Program p(code_);
    const uint32_t ip = p.Pair(kOp, 1, Slot(1), Slot(2));
    p.More(Slot(3));
    p.More(Slot(4));
    p.Word(flag);
    // The base word, two more operands and the flag word make 16 bytes. A handler that skipped the
    // flag word in one branch would go on to run it as an instruction.
    EXPECT_EQ(Effect(ip), ip + 16);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0], flag ? "2B060(A,14,1E,28)" : "2B180(A,14,1E,28)");
    EXPECT_EQ(Word(92), flag ? 0x2B061u : 0x2B181u);
  }
}

TEST_F(AddressesAndEffects, OtherEffectCasesLeaveTheRegisters) {
  SetW(22, 0x22);
  SetW(23, 0x23);
  // Entry 2 of this table is set to the bits of 1.0f; case 5 looks it up through slot 5 and passes
  // the entry, not the index.
  guest::Write32(0x960E64 + 4 * 2, 0x3F800000);
  Program p(code_);
  const uint32_t attach = p.One(kOp, 2, Slot(1));
  p.Word(0x1234);
  EXPECT_EQ(Effect(attach), attach + 8);  // the attachment's result is kept
  // Case 2 keeps its result, so the markers are set again; the final register checks then cover
  // cases 5 to 8 alone.
  SetW(22, 0x22);
  SetW(23, 0x23);
  SetW(5, 2);
  const uint32_t value = p.Pair(kOp, 5, Slot(1), Slot(5));
  const uint32_t bind = p.Pair(kOp, 6, Slot(1), Slot(2));
  const uint32_t free_all = p.Bare(kOp, 7);
  const uint32_t range = p.Bare(kOp, 8);
  p.Word(3);
  p.Word(9);
  EXPECT_EQ(Effect(value), value + 4);
  EXPECT_EQ(Effect(bind), bind + 4);
  EXPECT_EQ(Effect(free_all), free_all + 4);
  EXPECT_EQ(Effect(range), range + 12);
  EXPECT_EQ(Word(88), 0x22u);
  EXPECT_EQ(Word(92), 0x23u);
  // Of the word 0x1234 only the low byte 0x34 is passed on, and case 6 hands over its two operands
  // in reverse order.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2BCF0(A,34)", "2B660(A,3F800000)", "2B920(14,A)",
                                               "2B5E0()", "AB3A0(3,9)"}));
}

TEST_F(AddressesAndEffects, TableIndexOutsideTheImagePassesZero) {
  SetW(5, 0x40000000);
  Program p(code_);
  Effect(p.Pair(kOp, 5, Slot(1), Slot(5)));
  ASSERT_EQ(Calls().size(), 1u);
  // The call is still made for such an index, with 0 as its second argument.
  EXPECT_EQ(Calls()[0], "2B660(A,0)");
}

TEST_F(AddressesAndEffects, FlagBytesThroughTheRecord) {
  const uint32_t record = data_, bytes = data_ + 0x40;
  guest::Write32(record + 32, bytes);
  guest::Write8(bytes + 1, 100);
  SetW(6, record);
  SetW(7, 0x1FF);
  Program p(code_);
  // Both instructions are built once and run again further down. They name slots, not values, so a
  // later change to slot 6 or to the record reaches them.
  const uint32_t set = p.Pair(kOp, 3, Slot(6), Slot(7));
  const uint32_t lower = p.One(kOp, 4, Slot(6));
  EXPECT_EQ(Effect(set), set + 4);
  EXPECT_EQ(guest::Read8(bytes), 225);
  EXPECT_EQ(guest::Read8(bytes + 1), 0xFF);
  EXPECT_EQ(Effect(lower), lower + 4);
  // Case 4 clears bit 0x20 of the second byte: 0xFF becomes 0xDF.
  EXPECT_EQ(guest::Read8(bytes + 1), 0xDF);

  // A null record or a record without flag bytes: nothing written.
  guest::Write32(record + 32, 0);
  // The handler still steps past the instruction when there is nothing to write, so the script
  // carries on.
  EXPECT_EQ(Effect(lower), lower + 4);
  SetW(6, 0);
  EXPECT_EQ(Effect(set), set + 4);
  EXPECT_EQ(guest::Read8(bytes + 1), 0xDF);
}

}  // namespace
}  // namespace floatcmds_test
