// The spawn layer: effect events with their words and sends, contact
// flashes with their emitters and light slot, and node effects on model
// parts. Sends, emitters, lights, part matrices and the trail creators are
// recording fakes; the light slot is the real one of the match record.
#include <bit>
#include <cstdio>
#include <functional>

#include "game/actors/light_fade_slots.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_events.h"
#include "game/effects/node_effects.h"
#include "game/effects/node_trail.h"
#include "game/match_setup/setup_block.h"
#include "game/tasks/broadcast.h"
#include "tests/game-body-effects/body_fixture.h"

namespace {

using body_test::Calls;
using body_test::Hex;

// Called from inside the send and broadcast fakes, so the text is a snapshot of the event words at
// the moment of the call. A routine that wrote a word after sending would fail the string
// comparison, even if memory ended up right.
std::string Words() {
  char text[160];
  std::snprintf(text, sizeof text, "target %u code %u value %X matrix %X parameter %d strength %g",
                guest::Read32(0x9BFB94), guest::Read32(0x9BFB98), guest::Read32(0x9C03A0),
                guest::Read32(0x9C03A4),
                static_cast<int32_t>(guest::Read32(tasks::broadcast::kParameter)),
                guest::ReadF32(0x9BFFA0));
  return text;
}

// The list header sits at r + 8 and gets one node per point, each node holding the address of a
// fresh 64-byte block. The streak test depends on this shape: it reads the node at r + 16 and then
// the point from the node's first word.
uint32_t NewRecord(uint32_t points) {
  const uint32_t r = body_test::BodyTest::Alloc(300);
  game::effects::object::EmptyList(r + 8);
  for (uint32_t i = 0; i < points; ++i)
    game::effects::object::AppendNode(r + 8, body_test::BodyTest::Alloc(64));
  return r;
}

// Set by the streak and trail fakes but not by the blade fake, so read it straight after the call
// under test.
uint32_t g_last = 0;  // the record a creator fake made last

// While true, the emitter fake returns 0 in place of a block. The flag is static and outlives a
// single test, which is why SetUp puts it back to false.
bool& NoEmitters() {
  static bool s_none = false;
  return s_none;
}

}  // namespace

// The second argument is recorded in hex and the other two in decimal. The result 7 is a marker: a
// caller that hands the send's result back must return 7, and the broadcast fake uses 8 so the two
// can't be confused.
extern "C" void sub_0007BFF0(X86Context& ctx, uint8_t*) {
  Calls().push_back("send(" + std::to_string(guest::Arg(ctx, 0)) + "," + Hex(guest::Arg(ctx, 1)) +
                    "," + std::to_string(guest::Arg(ctx, 2)) + ") " + Words());
  ctx.eax = 7;
  guest::Return(ctx);
}
extern "C" void sub_0007BF50(X86Context& ctx, uint8_t*) {
  Calls().push_back("broadcast(" + Hex(guest::Arg(ctx, 0)) + ") " + Words());
  ctx.eax = 8;
  guest::Return(ctx);
}
// The emitter block is allocated first and its 8-byte program second. The hit emitter test finds
// emitters by address, 176 bytes apart, so changing either size, the order or adding an allocation
// here breaks that arithmetic.
extern "C" void sub_0002AC00(X86Context& ctx, uint8_t*) {
  Calls().push_back("emitter(" + std::to_string(guest::Arg(ctx, 0)) + "," +
                    std::to_string(guest::Arg(ctx, 1)) + "," + std::to_string(guest::Arg(ctx, 2)) +
                    ")");
  ctx.eax = 0;
  if (!NoEmitters()) {
    ctx.eax = body_test::BodyTest::Alloc(160);
    guest::Write32(ctx.eax + game::effects::emitter::kProgram, body_test::BodyTest::Alloc(8));
  }
  guest::Return(ctx);
}
// 0xA77 is an arbitrary handle that the trail test expects to find again in the trail's head
// attachment field.
extern "C" void sub_0002BCF0(X86Context& ctx, uint8_t*) {
  Calls().push_back("attach(" + Hex(guest::Arg(ctx, 0)) + ")");
  ctx.eax = 0xA77;
  guest::Return(ctx);
}
extern "C" void sub_00072480(X86Context& ctx, uint8_t*) {
  Calls().push_back("light");
  ctx.eax = 0x4440;
  guest::Return(ctx);
}
extern "C" void sub_00019630(X86Context& ctx, uint8_t*) {
  Calls().push_back("position(" + Hex(guest::Arg(ctx, 1)) + ")");
  guest::Return(ctx);
}
extern "C" void sub_000195B0(X86Context& ctx, uint8_t*) {
  char text[64];
  std::snprintf(text, sizeof text, "values(%g,%g,%g)", guest::ArgF32(ctx, 1), guest::ArgF32(ctx, 2),
                guest::ArgF32(ctx, 3));
  Calls().push_back(text);
  guest::Return(ctx);
}
// Writes a fixed unit vector along y through the first argument, whatever the angles are. The
// angles are checked through the log, and the vector through the emitter velocity, whose y must be
// 1.
extern "C" void sub_0009D7C0(X86Context& ctx, uint8_t*) {
  Calls().push_back("direction(" + Hex(guest::Arg(ctx, 1)) + "," + Hex(guest::Arg(ctx, 2)) + ")");
  const float d[3] = {0.0f, 1.0f, 0.0f};
  guest::WriteBytes(guest::Arg(ctx, 0), d, sizeof d);
  guest::Return(ctx);
}
// Encodes the part number in the matrix address, so part 5 gives 0x1005 and part 11 gives 0x100B.
// It logs nothing, so matrix lookups never count in the tests' call lists.
extern "C" void sub_0009DA70(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x1000 + guest::Arg(ctx, 2);
  guest::Return(ctx);
}
extern "C" void sub_000759B0(X86Context& ctx, uint8_t*) {
  Calls().push_back("texture(" + Hex(guest::Arg(ctx, 0)) + ")");
  ctx.eax = 0x7E0;
  guest::Return(ctx);
}
extern "C" void sub_000A79E0(X86Context& ctx, uint8_t*) {
  Calls().push_back("blade");
  ctx.eax = NewRecord(0);
  guest::Return(ctx);
}
// The third argument is the point count, and the record gets that many real point blocks because
// the caller fills them in after the creator returns.
extern "C" void sub_000A7B10(X86Context& ctx, uint8_t*) {
  Calls().push_back("streak(" + std::to_string(guest::Arg(ctx, 2)) + ")");
  ctx.eax = g_last = NewRecord(guest::Arg(ctx, 2));
  guest::Return(ctx);
}
extern "C" void sub_000A82B0(X86Context& ctx, uint8_t*) {
  Calls().push_back("trail(" + std::to_string(guest::Arg(ctx, 1)) + "," +
                    std::to_string(guest::Arg(ctx, 2)) + "," + std::to_string(guest::Arg(ctx, 3)) +
                    ")");
  ctx.eax = g_last = NewRecord(0);
  guest::Return(ctx);
}

namespace body_test {
namespace {

namespace fs = game::actors::fade_slots;
namespace nt = game::effects::node_trail;
namespace ac = game::actors;

// Builds an actor and an opponent linked one way, from actor to opponent, plus the match record
// and the guest constants the spawn routines read. Tests then change single fields, such as the
// options or the opponent's attack, to choose a path.
class SpawnTest : public BodyTest {
 protected:
  void SetUp() override {
    BodyTest::SetUp();
    NoEmitters() = false;
    // The event's parameter and strength words, as a test may leave them.
    guest::Write32(tasks::broadcast::kParameter, 0);
    guest::Write32(0x9BFFA0, 0);
    actor_ = Owner(3, 0x5000);
    opponent_ = Owner(4, 0x6000);
    guest::Write32(actor_ + ac::kActorOpponent, opponent_);
    guest::Write32(actor_ + ac::kActorCharacter, 1);
    match_ = Alloc(400);
    guest::Write32(0x9C1F44, match_);
    position_ = Alloc(12);
    WriteFloats(position_, {1, 2, 3});
    // With the base of 5 below, a hit of amount 10 has the strength -(10 * 2 + 5) = -25, the
    // figure expected for a plain hit in the contact and emitter tests.
    WriteFloats(0x142688, {2.0f});  // hit strength per amount
    WriteFloats(0x140DA4, {5.0f});  // and its base
    WriteFloats(0x142690, {0.5f});
    WriteFloats(0x141800, {100.0f});
    WriteFloats(0x14268C, {0.0f});
    WriteFloats(0x141AB8, {3.0f});
    // Bit 0x10 lets contacts start emitters. The contact test clears it to leave just the light in
    // the call list.
    guest::Write8(match_setup::kOptionsAFlags, 0x10);
    guest::Write8(fs::kEntryTagByte, 0xFF);
    // Per-character offsets: row c of the first set is (c, 1, 2), (c, 3, 4),
    // (c, 5, 6).
    for (uint32_t c = 0; c < 3; ++c) {
      // A row is nine floats, hence the stride of 36 bytes. The leading c shows which character's
      // row was used: character 1's first vector is (1, 1, 2), while row 0's second vector is (0,
      // 3, 4).
      const float row[9] = {float(c), 1, 2, float(c), 3, 4, float(c), 5, 6};
      guest::WriteBytes(0x95FDF0 + 36 * c, row, sizeof row);
    }
  }
  uint32_t actor_ = 0, opponent_ = 0, match_ = 0, position_ = 0;
};

TEST_F(SpawnTest, EventsWriteTheirWordsAndSendToPriority16) {
  // Part 7 is marked for its event, part 8 is not.
  WriteTable(0x45878, {0x4582A, 0x45876});
  // These bytes index the two-entry table above: 0 picks its first target, which sends the event,
  // and 1 picks the second, which sends nothing. The table's two words end at 0x4587F, so the
  // first index byte, at 0x45880, belongs to part 3.
  guest::Write8(0x4587D + 7, 0);
  guest::Write8(0x4587D + 8, 1);
  struct Case {
    std::function<void()> call;
    std::string sent;
  };
  const Case cases[] = {
      {[&] { CallCdecl(sub_000452D0, {actor_}); }, "send(16,800,1) target 0 code 16 value " +
                                                       Hex(actor_) +
                                                       " matrix 1005 parameter 0 strength 0"},
      {[&] {
         CallCdecl(sub_00045810, {actor_, 7});
       },
       "send(16,800,1) target 0 code 3 value 0 matrix 1007 parameter 0 strength 0"},
      {[&] {
         EXPECT_EQ(CallCdecl(sub_000452A0, {5, 44, 0x123, 2}), 7u);
       },
       "send(16,123,2) target 5 code 44 value 0 matrix 0 parameter 0 strength 0"},
      {[&] { EXPECT_EQ(CallCdecl(sub_00045280), 8u); },
       "broadcast(800) target 0 code 1001 value 0 matrix 0 parameter 0 strength 0"},
  };
  for (const Case& c : cases) {
    // A routine may leave some words alone, so what an earlier case wrote must go first. Without
    // this the matrix 1005 of the first case would still show in the later expectations.
    for (const uint32_t w : {0x9BFB94u, 0x9BFB98u, 0x9C03A0u, 0x9C03A4u}) guest::Write32(w, 0);
    Calls().clear();
    c.call();
    // An assert rather than an expect, because the next line reads element 0 and must not run on
    // an empty list.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0], c.sent);
  }
  Calls().clear();
  // Part 8 is inside the table but marked for no event, while 2 and 21 lie outside its range; all
  // three must stay silent.
  for (const uint32_t part : {2u, 8u, 21u}) CallCdecl(sub_00045810, {actor_, part});
  EXPECT_TRUE(Calls().empty());
}

// Checks the full call order of a contact: direction, event, light, then the light's position and
// values. The attack word is the opponent's, and 0x20000 in it turns event code 0 into code 5 for
// sub_00045410.
TEST_F(SpawnTest, ContactsPostTheirEventAndFlashALight) {
  struct Case {
    X86Function routine;
    uint32_t attack;
    std::string send, direction;
    float colour[3];
  };
  const Case cases[] = {
      {sub_00045320,
       0,
       "code 2 value 0 matrix 0 parameter 0 strength -60",
       "direction(C000,4100)",
       {0.8f, 0.2f, 0.8f}},
      {sub_00045410,
       0,
       "code 0 value 0 matrix 0 parameter 10 strength -25",
       "direction(C000,4100)",
       {1.0f, 0.4f, 0.2f}},
      {sub_00045410,
       0x20000,
       "code 5 value 0 matrix 0 parameter 5 strength -56",
       "direction(C000,4100)",
       {1.0f, 0.4f, 0.2f}},
      {sub_000456A0,
       0x20000,
       "code 6 value 0 matrix 0 parameter 0 strength 0",
       "direction(4000,4100)",
       {0.2f, 0.4f, 1.0f}},
  };
  guest::Write8(match_setup::kOptionsAFlags, 0);
  for (const Case& c : cases) {
    // The second and third cases leave a parameter and a strength behind, and the last one expects
    // both to be 0.
    guest::Write32(tasks::broadcast::kParameter, 0);
    guest::WriteF32(0x9BFFA0, 0.0f);
    guest::Write32(opponent_ + ac::kActorAttack, c.attack);
    Calls().clear();
    CallCdecl(c.routine, {actor_, position_, 0x100, 0, 10});
    EXPECT_EQ(Calls(), (std::vector<std::string>{c.direction, "send(16,800,1) target 0 " + c.send,
                                                 "light", "position(9C0AA0)", "values(20,0.1,3)"}));
    // The contact position is copied to the global at 0x9C0AA0, and it is that address, not the
    // caller's, which the position call receives.
    EXPECT_EQ((std::vector<float>{F(0x9C0AA0), F(0x9C0AA4), F(0x9C0AA8)}),
              (std::vector<float>{1, 2, 3}));
    // The slot is still in use from the previous case, yet slot 0 is expected again each time, so
    // a new contact takes it over and the colour below must be the new one.
    const uint32_t slot = fs::Slot(match_, 0);
    EXPECT_EQ(guest::Read32(slot + fs::kFlags), 1u);
    EXPECT_EQ(guest::Read32(slot + fs::kLight), 0x4440u);
    // A fade of 1 with a speed of -0.05 reaches 0 after 20 steps. Offsets 28 to 36 hold the
    // colour, and the three floats after it must be 0.
    EXPECT_EQ(
        (std::vector<float>{F(slot + fs::kFade), F(slot + fs::kSpeed), F(slot + 28), F(slot + 32),
                            F(slot + 36), F(slot + 40), F(slot + 44), F(slot + 48)}),
        (std::vector<float>{1.0f, -0.05f, c.colour[0], c.colour[1], c.colour[2], 0, 0, 0}));
  }
}

TEST_F(SpawnTest, HiddenOrMissingOpponentStopsAContactBeforeAnyWrite) {
  guest::Write8(opponent_ + ac::kActorLocks, 0x40);
  const uint32_t lone = Owner();
  // Both ways of having no usable opponent are tried on the three contact routines. The position
  // global and the slot flags are checked as well as the calls, since the early exit has to come
  // before those writes too.
  for (const X86Function routine : {sub_00045320, sub_00045410, sub_000456A0}) {
    for (const uint32_t who : {actor_, lone}) {
      Calls().clear();
      CallCdecl(routine, {who, position_, 0, 0, 10});
      EXPECT_TRUE(Calls().empty());
      EXPECT_EQ(F(0x9C0AA0), 0.0f);
      EXPECT_EQ(guest::Read32(fs::Slot(match_, 0) + fs::kFlags), 0u);
    }
  }
}

// Without option bit 0x10 there are no emitters. With it, kind 12 and a nonzero spark word give
// two emitters from bank 0, while a zero spark word, or kind 3, gives the single one from bank 5.
TEST_F(SpawnTest, HitEmittersFollowTheOptions) {
  struct Case {
    uint8_t options;
    uint16_t spark;
    uint32_t kind;
    std::vector<std::string> emitters;
    std::vector<float> rates;
  };
  // Strength -25: m1 at x3, m2 at x0.5; bank 5 at the strength itself.
  for (const Case& c : {Case{0, 1, 2, {}, {}}, Case{0x10, 0, 2, {"emitter(0,5,0)"}, {-25}},
                        Case{0x10, 1, 3, {"emitter(0,5,0)"}, {-25}},
                        Case{0x10, 1, 12, {"emitter(0,0,2)", "emitter(0,0,3)"}, {-75, -12.5f}}}) {
    guest::Write8(match_setup::kOptionsAFlags, c.options);
    guest::Write16(0x9BFB1C, c.spark);
    guest::Write32(opponent_ + ac::kActorKind, c.kind);
    Calls().clear();
    // A zero-size allocation yields the address the next one will get, which is how the test
    // learns where the emitter fake will place its first block. It has to be taken just before the
    // call.
    const uint32_t before = Alloc(0);
    CallCdecl(sub_00045410, {actor_, position_, 0, 0, 10});
    std::vector<std::string> emitters;
    for (const std::string& line : Calls())
      if (line.rfind("emitter", 0) == 0) emitters.push_back(line);
    EXPECT_EQ(emitters, c.emitters);
    std::vector<float> rates;
    for (size_t i = 0; i < c.emitters.size(); ++i) {
      // 176 is the 160-byte emitter plus its 8-byte program rounded up to 16. For kind 12 the
      // second emitter is therefore at before + 176, with a rate of -25 * 0.5 = -12.5 against the
      // first one's -25 * 3 = -75.
      const uint32_t m = before + 176 * static_cast<uint32_t>(i);
      rates.push_back(F(m + game::effects::emitter::kRate));
      EXPECT_EQ(F(m + game::effects::emitter::kPosition + 8), 3.0f);
      EXPECT_EQ(F(m + game::effects::emitter::kVelocity + 4), 1.0f);
    }
    EXPECT_EQ(rates, c.rates);
  }
}

TEST_F(SpawnTest, FallingActorsBlockStartsTheBankFiveEmitterWithoutALight) {
  // The top bit of the move flags selects the falling path, which ends with an emitter where the
  // other contacts go on to set up a light.
  guest::Write32(actor_ + ac::kActorMoveFlags, 0x80000000);
  for (int i = 0; i < 2; ++i) {
    Calls().clear();
    const uint32_t m = Alloc(0);
    CallCdecl(sub_000456A0, {actor_, position_, 0, 0, 0});
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[2], "emitter(0,5,8)");
    // The emitter fake never fills the program it allocates, so these two bytes have to come from
    // the routine. The second pass gets a fresh program and must see the same bytes in it.
    const uint32_t program = guest::Read32(m + game::effects::emitter::kProgram);
    EXPECT_EQ(guest::Read8(program), 0xE1);
    EXPECT_EQ(guest::Read8(program + 1), 0x01);
  }
  EXPECT_EQ(guest::Read32(fs::Slot(match_, 0) + fs::kFlags), 0u);
}

TEST_F(SpawnTest, NodeEffectsPickTheirOffsetsByPart) {
  // Blade: part 5 is outside its table; parts 10 and up pick by the table.
  WriteTable(0x45C5C, {0x45AE1, 0x45B7F, 0x45C1A});
  // Index 2 picks the third target for part 12. Part 5 bypasses the table, and both calls must
  // still ask for the same texture.
  guest::Write8(0x45C5E + 12, 2);
  CallCdecl(sub_00045A90, {actor_, 5, 1, 2, 3});
  CallCdecl(sub_00045A90, {actor_, 12, 1, 2, 3});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"texture(95FB00)", "texture(95FB00)"}));

  // Streak: part 11 picks row c of the first set; its point gets part 11's
  // matrix and the row's first vector.
  WriteTable(0x45FB4, {0x45F5D, 0x45F6C, 0x45F7B});
  guest::Write8(0x45FB6 + 11, 0);
  Calls().clear();
  CallCdecl(sub_00045ED0, {actor_, 11, 4, 5, 6});
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1], "streak(1)");
  // Follows the list from the record to its first node, then from the node to the point block the
  // streak fake allocated.
  const uint32_t point = guest::Read32(guest::Read32(g_last + 16));
  EXPECT_EQ(guest::Read32(point + 16), 0x100Bu);
  EXPECT_EQ((std::vector<float>{F(point + 20), F(point + 24), F(point + 28)}),
            (std::vector<float>{1, 1, 2}));
  // The last three arguments land in the record as two 16-bit values at 48 and 50 and one 32-bit
  // value at 56.
  EXPECT_EQ(S16(g_last + 48), 4);
  EXPECT_EQ(S16(g_last + 50), 5);
  EXPECT_EQ(guest::Read32(g_last + 56), 6u);
}

TEST_F(SpawnTest, EffectTrailTakesItsSetUpRowAndAHeadOnlyWithABank) {
  WriteTable(0x46114, {0x460A1, 0x460B0, 0x460BF});
  // Character 1: mode 1, bank 6, template 7, head bank 0 / 2, template 9.
  for (const uint16_t head : {uint16_t{0}, uint16_t{2}}) {
    const uint16_t row[5] = {1, 6, 7, head, 9};
    // A set-up row is five 16-bit values, 10 bytes, so character 1's row starts 10 bytes into the
    // table.
    guest::WriteBytes(0x95FC80 + 10, row, sizeof row);
    Calls().clear();
    CallCdecl(sub_00045FF0, {actor_, 3, 4, 5, 99});
    ASSERT_GE(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0], "trail(0,6,7)");
    const uint32_t t = g_last;
    EXPECT_EQ(guest::Read32(t + nt::kMatrix), 0x1003u);
    // A nonzero head bank adds flag 0x40000 to the 0x20008 that the trail has either way.
    EXPECT_EQ(guest::Read32(t + nt::kFlags), head == 0 ? 0x20008u : 0x60008u);
    EXPECT_EQ((std::vector<int16_t>{S16(t + nt::kWarmUp), S16(t + nt::kFramesLeft)}),
              (std::vector<int16_t>{4, 5}));
    // The sub-steps are 5 although the call passes 99 as its last argument.
    EXPECT_EQ(guest::Read32(t + nt::kSubSteps), 5u);
    EXPECT_EQ(F(t + nt::kSpacing), 1.4f);
    // Part 3 is outside the table: row 0 of the first set, its second vector.
    EXPECT_EQ((std::vector<float>{F(t + nt::kLocal), F(t + nt::kLocal + 4)}),
              (std::vector<float>{0, 3}));
    EXPECT_EQ(guest::Read32(t + nt::kHeadAttachment), head == 0 ? 0u : 0xA77u);
    // Without a head bank the trail creator is the one logged call. A head adds two more,
    // including the attachment whose handle is checked above.
    EXPECT_EQ(Calls().size(), head == 0 ? 1u : 3u);
  }
}

}  // namespace
}  // namespace body_test
