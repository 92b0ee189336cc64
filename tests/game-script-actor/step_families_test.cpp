// The actor step and object update families: which worker each body hands
// its operands to, where results go and where the script goes on.
#include <limits>

#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

using StepFamilies = ActorTest;

// Feeds single hand-built instructions to the two family entry points, sub_000D3B70 and
// sub_000D52A0, and checks what came out. A test loads bank registers, emits an instruction naming
// them and calls the entry with environment, bank and instruction address. The worker calls are
// logged as text in Calls(), their answers come from Results(), and the returned address is where
// the script continues, or 0 for a hold. The log carries over from one run to the next, so it is
// cleared before the next expectation. Nearest adds a small scene in guest memory for the distance
// search, whose answer is read from the registers.
struct Row {
  uint32_t family, body, worker;
  bool results;  // the worker's eax goes to r19 and r21
};

TEST_F(StepFamilies, EachBodyHandsAAndBToItsWorker) {
  const Row rows[] = {
      {kActorStepFamily, 0xD3B8F, 0x59DC0, false},
      {kActorStepFamily, 0xD3BC7, 0x59F10, false},
      {kActorStepFamily, 0xD3BFF, 0x59FA0, false},
      {kActorStepFamily, 0xD3C37, 0x59FF0, false},
      {kActorStepFamily, 0xD3C6F, 0x5A030, false},
      {kActorStepFamily, 0xD3CA7, 0x5A0F0, false},
      {kActorStepFamily, 0xD3CDF, 0x5A1F0, false},
      {kActorStepFamily, 0xD3D43, 0x5A270, false},
      {kActorStepFamily, 0xD3D7B, 0x5A540, true},
      {kActorStepFamily, 0xD3DB9, 0x5A590, true},
      {kActorStepFamily, 0xD3DF7, 0x5A5E0, false},
      {kActorStepFamily, 0xD3E2F, 0x4C960, false},
      {kObjectUpdateFamily, 0xD52C3, 0x6A130, false},
      {kObjectUpdateFamily, 0xD532B, 0x6B4F0, false},
      {kObjectUpdateFamily, 0xD5365, 0x5A1F0, false},
      {kObjectUpdateFamily, 0xD541D, 0x6AF30, false},
      {kObjectUpdateFamily, 0xD5487, 0x6A0C0, false},
      {kObjectUpdateFamily, 0xD54C1, 0x6A6F0, true},
      {kObjectUpdateFamily, 0xD5501, 0x6A7A0, true},
  };
  img().MoveTo(0x8000);
  for (const Row& r : rows) {
    Calls().clear();
    SetReg(5, 0x1111);
    SetReg(6, 0x2222);
    // Both result registers start at 7, so a register left alone can be told from one that
    // received the worker's 0x33.
    SetReg(19, 7);
    SetReg(21, 7);
    // Workers of rows without results answer 0x33 too; the 7 found afterwards then proves that the
    // body drops eax.
    steps_test::Results()[r.worker] = 0x33;
    const Emitted e = img().Op(r.family, r.body, R(5), Imm(0x2222));
    img().Finish();
    const X86Function fn = r.family == kActorStepFamily ? sub_000D3B70 : sub_000D52A0;
    EXPECT_EQ(CallCdecl(fn, {bare_.env, bank_, e.ip}), e.end) << std::hex << r.body;
    EXPECT_EQ(Calls(), (std::vector<std::string>{Line(r.worker, {0x1111, 0x2222})}))
        << std::hex << r.body;
    EXPECT_EQ(Reg(19), r.results ? 0x33u : 7u) << std::hex << r.body;
    EXPECT_EQ(Reg(21), r.results ? 0x33u : 7u);
    steps_test::Results().erase(r.worker);
  }
}

TEST_F(StepFamilies, TheInlineWordsFollowTheOperands) {
  struct Case {
    uint32_t body, worker;
    std::initializer_list<int64_t> inline_args;
  };
  const Case cases[] = {
      {0xD5541, 0x6A860, {-2}}, {0xD5588, 0x6AA20, {-2}}, {0xD55CF, 0x6AC00, {-2, 5}}};
  img().MoveTo(0x8000);
  for (const Case& c : cases) {
    Calls().clear();
    SetReg(5, 0x1111);
    steps_test::Results()[c.worker] = 0x44;
    const Emitted e = img().Op(kObjectUpdateFamily, c.body, R(5), Imm(9));
    // The low half 0xFFFE is sign-extended to -2 and the high half is 5. The first two bodies pass
    // on just the low half, the third passes both.
    img().Word(0x0005FFFE);
    img().Finish();
    // The whole extra word is consumed, even by the bodies that leave its high half unused.
    EXPECT_EQ(CallCdecl(sub_000D52A0, {bare_.env, bank_, e.ip}), e.end + 4);
    std::vector<int64_t> args{0x1111, 9};
    args.insert(args.end(), c.inline_args.begin(), c.inline_args.end());
    // The empty call text ends in its closing bracket. That is taken off so the signed values can
    // be joined in; the third case ends in 4369,9,-2,5 and the bracket returns in the comparison.
    std::string line = Line(c.worker, {});
    line.pop_back();
    for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + std::to_string(args[i]);
    EXPECT_EQ(Calls(), (std::vector<std::string>{line + ")"})) << std::hex << c.body;
    EXPECT_EQ(Reg(21), 0x44u);
  }
}

TEST_F(StepFamilies, BOnlyBodiesIgnoreByteTwo) {
  // Byte 2 holds an inline operand code that the B-only resolver never reads.
  const uint32_t step = Emit(kActorStepFamily, 0xD3D17, tables().Special(kInline4Form), 6);
  SetReg(6, 0x6666);
  // Resolving byte 2 would have pulled in data from behind the instruction, so ending at step + 4
  // shows that it was passed over.
  EXPECT_EQ(CallCdecl(sub_000D3B70, {bare_.env, bank_, step}), step + 4);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x5A440, {0x6666})}));
  Calls().clear();
  const uint32_t ip = Emit(kObjectUpdateFamily, 0xD539F, 0xFF, 6);
  EXPECT_EQ(CallCdecl(sub_000D52A0, {bare_.env, bank_, ip}), ip + 4);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x5A1F0, {0x6666, 255})}));
  Calls().clear();
  const uint32_t release = Emit(kObjectUpdateFamily, 0xD52FD, 0, 6);
  EXPECT_EQ(CallCdecl(sub_000D52A0, {bare_.env, bank_, release}), release + 4);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x69EA0, {0x6666})}));
}

TEST_F(StepFamilies, TheStackBodiesTakeOrDropTheTopWord) {
  // The script stack grows downward: lowering the pointer by 4 makes 0xABCD the top word, and a
  // pop adds the 4 back.
  const uint32_t top = Reg(kStack) - 4;
  guest::Write32(top, 0xABCD);
  SetReg(kStack, top);
  SetReg(5, 1);
  SetReg(6, 2);
  const uint32_t take = Emit(kObjectUpdateFamily, 0xD53D4, 5, 6);
  EXPECT_EQ(CallCdecl(sub_000D52A0, {bare_.env, bank_, take}), take + 4);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x6A320, {1, 2, 0xABCD})}));
  EXPECT_EQ(Reg(kStack), top + 4);
  Calls().clear();
  // The earlier take left the pointer at top + 4. This body discards one more word without calling
  // a worker, which gives top + 8.
  const uint32_t drop = Emit(kObjectUpdateFamily, 0xD5457, 5, 6);
  CallCdecl(sub_000D52A0, {bare_.env, bank_, drop});
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Reg(kStack), top + 8);
}

TEST_F(StepFamilies, SubOpsPastTheTablesHoldTheThread) {
  for (uint32_t family : {kActorStepFamily, kObjectUpdateFamily}) {
    const uint32_t ip = code_;
    code_ += 8;
    // The tests here run 13 bodies of the first family and 15 of the second, so these are the
    // first sub-ops beyond 0..12 and 0..14.
    const uint32_t bound = family == kActorStepFamily ? 13 : 15;
    // Emit needs a body address and these sub-ops have none, so the word is packed by hand:
    // family, sub-op, then the two operand bytes from low to high.
    guest::Write32(ip, tables().Op(family) | bound << 8 | 5u << 16 | 6u << 24);
    const X86Function fn = family == kActorStepFamily ? sub_000D3B70 : sub_000D52A0;
    EXPECT_EQ(CallCdecl(fn, {bare_.env, bank_, ip}), 0u);
  }
  EXPECT_TRUE(Calls().empty());
}

class Nearest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // 50 is the reach the first port is held to; the 1 written next is added to the distance of
    // the status point.
    WriteFloats(0x141254, {50.0f});
    WriteFloats(0x1446F0, {1.0f});
    combatant_ = Scratch() + 0x9000;
    status_ = combatant_ + 0x100;
    guest::Write32(0x9C1F44, combatant_);
    // Both port slots start empty; a test fills the ones it needs.
    guest::Write32(0x9C1F48, 0);
    guest::Write32(0x9C1F4C, 0);
    SetNode3(actor_, 0, 0, 0);  // instance = the actor's model, node B = 3
    SetReg(5, Model(actor_));
    SetReg(6, 3);
  }
  uint32_t Run() {
    // The result is relative to the instruction, so 4 means the script went on behind a single
    // word.
    const uint32_t ip = Emit(kObjectUpdateFamily, 0xD561B, 5, 6);
    return CallCdecl(sub_000D52A0, {bare_.env, bank_, ip}) - ip;
  }
  void Place(uint32_t record, float x) { WriteFloats(record + 380, {x, 0, 0}); }
  uint32_t combatant_ = 0, status_ = 0;
};

TEST_F(Nearest, NobodyLeavesAThousand) {
  EXPECT_EQ(Run(), 4u);
  // Offset 76 is register 19 (19 x 4), read as a float because the distance is stored there; r21
  // receives the winner's record.
  EXPECT_EQ(guest::ReadF32(bank_ + 76), 1000.0f);
  EXPECT_EQ(Reg(21), 0u);
}

TEST_F(Nearest, TheStatusPointBeatsACombatantAndLeavesNoWinner) {
  guest::Write32(0x9C1F48, actor_);
  guest::Write32(0x9C1F4C, opponent_);
  Place(actor_, 10.0f);
  Place(opponent_, 8.0f);
  guest::Write32(combatant_ + 48, status_);
  WriteFloats(status_ + 176, {3.0f, 0.0f, 4.0f});  // distance 5, plus 1
  Run();
  EXPECT_EQ(guest::ReadF32(bank_ + 76), 6.0f);
  EXPECT_EQ(Reg(21), 0u);
  // This point is 50 away, 51 with the addition, so it loses to the opponent's 8, which also beats
  // the actor's 10.
  WriteFloats(status_ + 176, {30.0f, 0.0f, 40.0f});
  Run();
  EXPECT_EQ(guest::ReadF32(bank_ + 76), 8.0f);
  EXPECT_EQ(Reg(21), opponent_);
}

TEST_F(Nearest, TheFirstPortMustBeWithinReachAndNaNNeverWins) {
  guest::Write32(0x9C1F48, actor_);
  // 60 is still below the starting 1000, so it is the reach that rules this port out.
  Place(actor_, 60.0f);  // beyond the reach of 50
  Run();
  EXPECT_EQ(Reg(21), 0u);
  guest::Write32(0x9C1F4C, opponent_);
  // Comparisons with NaN are false, so the starting distance and the empty winner both survive.
  Place(opponent_, std::numeric_limits<float>::quiet_NaN());
  Run();
  EXPECT_EQ(guest::ReadF32(bank_ + 76), 1000.0f);
  EXPECT_EQ(Reg(21), 0u);
}

}  // namespace
}  // namespace actor_test
