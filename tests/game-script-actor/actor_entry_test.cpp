// The actor family's entry and dispatch, its conversions, branches and small
// stores.
#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

using ActorEntry = ActorTest;

// The first three cases overwrite f[A]; the last three read its old 1.5, two adding to it and one
// multiplying by it. The distance case gives 3 * 2 * 0.25 = 1.5, and its adding form 3.0. The
// seeded constants are powers of two, so the products are exact and need no tolerance.
TEST_F(ActorEntry, ConversionsScaleTheIntegerAndTwoOfThemUseTheOldFloat) {
  struct Case {
    uint32_t body;
    float expected;  // B = 3, old f[A] = 1.5
  };
  const Case cases[] = {
      {0xD57F7, 3 * kDistanceUnitValue * kWorldScaleValue},
      {0xD5838, 3 * kAngleUnitValue * kWorldScaleValue},
      {0xD5875, 3 * kPercentValue},
      {0xD58B0, 3 * kDistanceUnitValue * kWorldScaleValue + 1.5f},
      {0xD58F3, 3 * kAngleUnitValue * kWorldScaleValue + 1.5f},
      {0xD5936, 3 * 1.5f * kPercentValue},  // multiplies, not accumulates
  };
  img().MoveTo(0x8000);
  for (const Case& c : cases) {
    // Register 5 is both input and result, so it is set again for each case; otherwise the adding
    // bodies would start from the previous answer.
    SetReg(5, U(1.5f));
    const Emitted e = img().Op(kActorFamily, c.body, R(5), Imm(3));
    img().Finish();
    EXPECT_EQ(RunActor(e.ip), e.end) << std::hex << c.body;
    EXPECT_EQ(guest::ReadF32(bank_ + 4 * 5), c.expected) << std::hex << c.body;
  }
}

// The branch is taken when b2 is not above bits 8 to 15 of the random number: 0x80 fails against
// 0x7FFF and passes against 0x80FF. The halves {0x40, 0} form a 32-bit offset from the image base.
TEST_F(ActorEntry, TheRandomBranchComparesB2WithBits8To15) {
  struct Case {
    uint8_t b2;
    uint32_t random;
    bool branches;
  };
  const Case cases[] = {{0, 0, true},
                        {255, 0xFE00, false},
                        {255, 0xFF00, true},
                        {0x80, 0x7FFF, false},
                        {0x80, 0x80FF, true}};
  for (const Case& c : cases) {
    steps_test::Results()[0x1D8D0] = c.random;
    const uint32_t ip = Actor(0xD6C52, c.b2, 0, {0x40, 0});
    EXPECT_EQ(RunActor(ip), c.branches ? image() + 0x40 : ip + 8) << int(c.b2) << " " << c.random;
  }
}

// At actor + 32, 16 has a bit above the low four and branches without a call; 3 has none, so the
// answer of 0x4EDA0 decides.
TEST_F(ActorEntry, ThePhaseBranchAsksTheGaugeOnlyInPhaseZero) {
  guest::Write32(actor_ + 32, 16);
  uint32_t ip = Actor(0xD6C7D, 0, 0, {0x80, 0});
  EXPECT_EQ(RunActor(ip), image() + 0x80);
  EXPECT_TRUE(Calls().empty());
  guest::Write32(actor_ + 32, 3);
  ip = Actor(0xD6C7D, 0, 0, {0x80, 0});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x4EDA0, {actor_, 0})}));
  steps_test::Results()[0x4EDA0] = 1;
  EXPECT_EQ(RunActor(ip), image() + 0x80);
}

TEST_F(ActorEntry, TrackFlagsAreTakenFromTheOpponentOnlyFor0xFD) {
  const uint32_t mine = Track(actor_), theirs = Track(opponent_);
  guest::Write32(mine, 0x12345A0F);
  guest::Write32(theirs, 0xFFFFFFFB);  // 0x200 set, 0x4 clear
  uint32_t ip = Actor(0xD6411, 0x00, 0);
  EXPECT_EQ(RunActor(ip), ip + 4);
  EXPECT_EQ(guest::Read32(mine), 0x12345A0Fu);
  EXPECT_TRUE(Calls().empty());
  ip = Actor(0xD6411, 0xFD, 0);
  EXPECT_EQ(RunActor(ip), ip + 4);
  // Just bits 0x200 and 0x4 are copied, giving 0x12345A0B. The opponent's other bits are all set,
  // so a wider copy would show.
  EXPECT_EQ(guest::Read32(mine), (0x12345A0Fu & ~0x204u) | 0x200u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x741E0, {mine})}));
}

TEST_F(ActorEntry, ParameterWordsCallTheTraceHookAndStoreBySelector) {
  constexpr uint32_t kTable = 0xD7F90;
  const std::initializer_list<uint16_t> values = {0xFFFF, 2, 3, 4};
  uint32_t ip = Selected(0xD729D, kTable, 1, 0xD72F1, 0, values);
  EXPECT_EQ(RunActor(ip), ip + 12);
  EXPECT_EQ(S(actor_, 2040), -1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x448A0, {bare_.env, bank_, ip})}));
  ip = Selected(0xD729D, kTable, 4, 0xD7327, 0, values);
  RunActor(ip);
  EXPECT_EQ(S(actor_, 2036), -1);
  EXPECT_EQ(S(actor_, 2040), 2);
  EXPECT_EQ(S(actor_, 2044), 3);
  EXPECT_EQ(S(actor_, 2048), 4);
  // These selectors store nothing, yet the hook is still called once and all 12 bytes are passed.
  for (uint8_t b2 : {uint8_t{5}, uint8_t{0xFF}}) {
    guest::Fill(actor_ + 2036, 0, 16);
    Calls().clear();
    ip = Actor(0xD729D, b2, 0, values);
    EXPECT_EQ(RunActor(ip), ip + 12);
    EXPECT_EQ(Calls().size(), 1u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(S(actor_, 2036 + 4 * i), 0);
  }
}

// Index 3 addresses the halfword at 1936 + 2 * 3; sign extension would have stored 0xFFF0.
TEST_F(ActorEntry, TheSlotStoreWritesB2ZeroExtendedAtTheWriteIndex) {
  guest::Write16(actor_ + 2004, 3);
  const uint32_t ip = Actor(0xD6CBA, 0xF0, 0);
  EXPECT_EQ(RunActor(ip), ip + 4);
  EXPECT_EQ(guest::Read16(actor_ + 1936 + 6), 0xF0);
}

TEST_F(ActorEntry, ASubOpPastTheTableHoldsTheThreadAndAnUnknownEntryRunsAsCode) {
  const uint32_t ip = code_;
  // The word is built by hand because Emit finds a sub-op through its body; byte 1 holds 27.
  guest::Write32(ip, tables().Op(kActorFamily) | 27u << 8);
  EXPECT_EQ(RunActor(ip), 0u);
  EXPECT_TRUE(Calls().empty());

  // A nested entry that names none of the cases runs with the family's
  // arguments and its answer is the next instruction.
  RegisterGuest(0x123450, [](X86Context& ctx, uint8_t*) { steps_test::Log(0x123450, 3, ctx); });
  steps_test::Results()[0x123450] = 0x4242;
  const uint32_t odd = Selected(0xD729D, 0xD7F90, 2, 0x123450, 0);
  EXPECT_EQ(RunActor(odd), 0x4242u);
  EXPECT_EQ(Calls().back(), Line(0x123450, {bare_.env, bank_, odd}));
}

}  // namespace
}  // namespace actor_test
