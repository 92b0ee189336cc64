// The step chains with every step recorded: which steps each handler runs,
// in which order and with which arguments, and what the handlers do
// themselves (reset bookkeeping, the pair mark, release, visibility, the
// actor-table queries and the debug page choice).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/actor_steps.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/harness/guest_test.h"

// This binary's own steps of the chains, recorded.
STEPS_RECORD(00053120, 2)
STEPS_RECORD(0003F1B0, 2)  // the camera's debug display
STEPS_RECORD(00069960, 2)
STEPS_RECORD(00052800, 2)
STEPS_RECORD(00052AA0, 2)
STEPS_RECORD(000534C0, 2)
STEPS_RECORD(00053270, 2)
STEPS_RECORD(000533A0, 2)
STEPS_RECORD(00069A00, 2)
STEPS_RECORD(0006CFB0, 2)
STEPS_RECORD(00051D30, 2)
STEPS_RECORD(00052360, 2)
STEPS_RECORD(00051F70, 2)
STEPS_RECORD(00051CA0, 2)
STEPS_RECORD(000528A0, 2)
STEPS_RECORD(00052210, 2)
STEPS_RECORD(00052D80, 2)
STEPS_RECORD(00052910, 2)
STEPS_RECORD(0005A1F0, 1)
STEPS_RECORD(00079FA0, 2)
STEPS_RECORD(000525E0, 2)
STEPS_RECORD(000526C0, 2)
STEPS_RECORD(00052EB0, 2)
STEPS_RECORD(00053630, 2)
STEPS_RECORD(00053680, 2)
STEPS_RECORD(00069970, 2)
STEPS_RECORD(000699A0, 2)
STEPS_RECORD(000699D0, 2)
STEPS_RECORD(00075ED0, 2)
// The neighbours the chains call by name, recorded.
STEPS_RECORD(00038F60, 3)
STEPS_RECORD(00038CA0, 2)
STEPS_RECORD(000379F0, 2)
STEPS_RECORD(0004ED70, 2)
STEPS_RECORD(0004C7B0, 2)
STEPS_RECORD(0003F9A0, 2)
STEPS_RECORD(0003F390, 2)
STEPS_RECORD(0003FA30, 1)
STEPS_RECORD(00036350, 2)
STEPS_RECORD(0003F450, 2)
STEPS_RECORD(00037B20, 2)
STEPS_RECORD(00036460, 2)
STEPS_RECORD(0004F220, 2)
STEPS_RECORD(000364F0, 2)
STEPS_RECORD(00036580, 2)
STEPS_RECORD(00037200, 3)
STEPS_RECORD(000367B0, 2)
STEPS_RECORD(0004EE30, 2)
STEPS_RECORD(0004D460, 2)
STEPS_RECORD(0004D7B0, 2)
STEPS_RECORD(0004E7B0, 2)
STEPS_RECORD(000389C0, 1)
STEPS_RECORD(0004C810, 2)
STEPS_RECORD(0006E900, 1)
STEPS_RECORD(00072B00, 1)
STEPS_RECORD(0006F710, 2)
STEPS_RECORD(000ABE90, 1)
STEPS_RECORD(00049FF0, 2)
STEPS_RECORD(0003F3A0, 2)
STEPS_RECORD(00037470, 2)
STEPS_RECORD(000374B0, 2)
STEPS_RECORD(00037540, 2)
STEPS_RECORD(000375C0, 2)
STEPS_RECORD(00038230, 2)
STEPS_RECORD(0004C930, 2)
STEPS_RECORD(0004EFD0, 2)
STEPS_RECORD(00072FD0, 1)
STEPS_RECORD(00073BC0, 1)

namespace {

using steps_test::Calls;
using steps_test::Line;

// Four guest pointers, one for each actor slot; an actor's number at offset 4 picks its slot.
constexpr uint32_t kTable = 0x9C1F48;

// Runs the guest handlers on two blank actors in scratch memory, 0x1000 bytes apart, with the
// steps replaced by recorders. A test sets the few fields a handler looks at, calls it and
// compares the log or the changed fields.
class ChainsTest : public harness::GuestTest {
 protected:
  // The image is mapped before the jump tables are written, because they lie at image addresses.
  // The log and the chosen results belong to the whole process, so they are emptied here or one
  // test's calls would show up in the next.
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    Calls().clear();
    steps_test::Results().clear();
    // The pages' and the visibility's jump tables in their code order.
    WriteTable(0x5A3FC, {0x5A2A2, 0x5A2DA, 0x5A2E7, 0x5A2FC, 0x5A309, 0x5A326, 0x5A333, 0x5A381,
                         0x5A39D, 0x5A3AA, 0x5A3B7, 0x5A3C4, 0x5A3D1, 0x5A3E2, 0x5A3EF});
    // Four entries, one for each actor number from 0 to 3.
    WriteTable(0x5A0D4, {0x5A060, 0x5A070, 0x5A080, 0x5A090});
    actor_ = Scratch();
    opponent_ = actor_ + 0x1000;
    guest::Fill(actor_, 0, 0x2000);
    for (uint32_t i = 0; i < 4; ++i) guest::Write32(kTable + 4 * i, 0);
  }

  uint32_t actor_ = 0, opponent_ = 0;
};

std::string L(uint32_t address, std::initializer_list<int64_t> args) {
  return Line(address, args);
}

// Most handlers get 9 as their second argument, yet their steps are logged with 0. A handler that
// simply passed its argument on would show up as a 9 in the log.
TEST_F(ChainsTest, EachHandlerRunsItsStepsInOrder) {
  const int64_t a = actor_;
  // The recorders' answers travel between steps: 0x1234 comes back from 0x3FA30 and must arrive as
  // the second argument of 0x534C0. In the same way 5 goes from 0x4F220 to 0x37200, together with
  // the 0x77 read from offset 292.
  steps_test::Results()[0x3FA30] = 0x1234;  // the pad word
  steps_test::Results()[0x4F220] = 5;       // the hit test's result
  guest::Write32(actor_ + 292, 0x77);
  // The model's address; the visibility handler passes it to 0x6E900 as the only argument.
  guest::Write32(actor_ + 264, 0x400000);
  struct Case {
    X86Function handler;
    uint32_t second;
    std::vector<std::string> steps;
  } cases[] = {
      {sub_00059F10,
       9,
       {L(0x52AA0, {a, 0}), L(0x3FA30, {a}), L(0x534C0, {a, 0x1234}), L(0x53270, {a, 0}),
        L(0x533A0, {a, 0}), L(0x36350, {a, 0}), L(0x3F450, {a, 0}), L(0x69A00, {a, 0}),
        L(0x37B20, {a, 0})}},
      {sub_00059FA0,
       9,
       {L(0x36460, {a, 0}), L(0x6CFB0, {a, 0}), L(0x4F220, {a, 0}), L(0x51D30, {a, 0}),
        L(0x364F0, {a, 0}), L(0x36580, {a, 0}), L(0x37200, {a, 0x77, 5})}},
      {sub_00059FF0,
       9,
       {L(0x367B0, {a, 0}), L(0x4EE30, {a, 0}), L(0x52360, {a, 0}), L(0x51F70, {a, 0}),
        L(0x51CA0, {a, 0})}},
      {sub_0005A030, 0, {L(0x6E900, {0x400000}), L(0x528A0, {a, 0}), L(0x4C810, {a, 0})}},
      {sub_0005A0F0, 9, {L(0x52910, {a, 0}), L(0x389C0, {a})}},  // no opponent: no pair step
  };
  for (const Case& c : cases) {
    Calls().clear();
    CallCdecl(c.handler, {actor_, c.second});
    EXPECT_EQ(Calls(), c.steps);
  }

  Calls().clear();
  // Bit 0x4 of the actor's first word is clear in the blank actor, so this counts as a first reset
  // and includes the step 0x69960. The last step gets -1 where the others get 0.
  CallCdecl(sub_00059DC0, {actor_, 0});
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         L(0x53120, {a, 0}), L(0x379F0, {a, 0}), L(0x4ED70, {a, 0}),
                         L(0x4C7B0, {a, 0}), L(0x3F9A0, {a, 0}), L(0x3F390, {a, 0}),
                         L(0x69960, {a, 0}), L(0x52800, {a, 0}), L(0x38CA0, {a, -1})}));
}

TEST_F(ChainsTest, TheFirstResetClearsTheTableAndWinsAndLaterResetsKeepThem) {
  // Every bit but 0x4 is set, which makes this a first reset and also shows which other bits the
  // reset lets through: 0x206003 of them stay.
  guest::Write32(actor_ + 0, 0xFFFFFFFF & ~0x4u);
  guest::Write32(actor_ + 36, 7);
  guest::Write32(0x9C1938, 3);  // wins threshold
  // 0x3F800000 is 1.0 as a float; any nonzero value would do to make the clearing visible.
  for (uint32_t offset : {272u, 276u, 280u, 2068u}) guest::Write32(actor_ + offset, 0x3F800000);
  CallCdecl(sub_00059DC0, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 0), 0x206007u & ~0u);  // kept bits, 0x4 set, wins 0 < 2
  EXPECT_EQ(guest::Read32(actor_ + 36), 0u);
  // Eight words from 2036 to 2067 are set to all ones, and the word at 2068 right after them is
  // cleared to 0, so an off-by-one in the table's length shows in one check or the other.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(guest::Read32(actor_ + 2036 + 4 * i), 0xFFFFFFFFu);
  for (uint32_t offset : {272u, 276u, 280u, 2068u}) EXPECT_EQ(guest::Read32(actor_ + offset), 0u);

  // Later resets neither clear the table nor the wins; two wins reach the
  // threshold with the next one.
  guest::Write32(actor_ + 36, 2);
  Calls().clear();
  CallCdecl(sub_00059DC0, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 36), 2u);
  EXPECT_EQ(guest::Read32(actor_ + 0), 0x206007u | 0x4000u);
  // Searching backwards from position 0 can only match at the start of the line, so this checks
  // that no call of 0x69960 was logged.
  for (const std::string& call : Calls()) EXPECT_EQ(call.rfind("69960(", 0), std::string::npos);
}

TEST_F(ChainsTest, InTheRecordModesTheFirstResetLoadsThePortsWins) {
  // Modes 8 and 9 load the stored wins. Mode 7 is the counterexample: the same 5 lies in memory,
  // but the wins must come out as 0.
  for (uint32_t mode : {8u, 9u, 7u}) {
    // Clearing the first word makes each round a first reset again; otherwise the second and third
    // mode would keep the wins of the round before.
    guest::Write32(actor_ + 0, 0);
    guest::Write32(actor_ + 4, 2);
    guest::Write32(0x9C18F0, mode);
    // The records are 368 bytes long and indexed by the actor's number, 2 here, with the wins at
    // offset 96 of the record.
    guest::Write32(0x9C1984 + 368 * 2 + 96, 5);
    CallCdecl(sub_00059DC0, {actor_, 1});
    EXPECT_EQ(guest::Read32(actor_ + 36), mode == 7 ? 0u : 5u) << mode;
  }
}

TEST_F(ChainsTest, KeepingTheStateThroughAReset) {
  const int64_t a = actor_;
  // Phase 3 restarts the state (and the set-up step asks again).
  guest::Write32(actor_ + 308, 0x8000);
  guest::Write32(actor_ + 32, 3 * 16 + 5);
  CallCdecl(sub_00059DC0, {actor_, 1});
  // The state is asked for with 51 as the first and again as the last call of the chain. The word
  // itself stays 53, because 0x38F60 is only recorded here and changes nothing.
  EXPECT_EQ(Calls().front(), L(0x38F60, {a, 51, 0}));
  EXPECT_EQ(Calls().back(), L(0x38F60, {a, 51, 0}));
  EXPECT_EQ(guest::Read32(actor_ + 32), 53u);

  // Another phase clears the gauge, its companion and the state.
  guest::Write32(actor_ + 32, 2 * 16);
  guest::Write32(actor_ + 608, 100);
  guest::Write32(actor_ + 612, 200);
  CallCdecl(sub_00059DC0, {actor_, 1});
  EXPECT_EQ(guest::Read32(actor_ + 32), 0u);
  EXPECT_EQ(guest::Read32(actor_ + 608), 0u);
  EXPECT_EQ(guest::Read32(actor_ + 612), 0u);

  // Without the keep bit a kept reset leaves the state alone.
  guest::Write32(actor_ + 308, 0);
  guest::Write32(actor_ + 32, 2 * 16 + 1);
  guest::Write32(actor_ + 608, 100);
  CallCdecl(sub_00059DC0, {actor_, 1});
  EXPECT_EQ(guest::Read32(actor_ + 32), 33u);
  EXPECT_EQ(guest::Read32(actor_ + 608), 100u);
}

TEST_F(ChainsTest, TheOpposingPairRunsItsPairStepOnceAFrame) {
  const int64_t a = actor_, o = opponent_;
  // Offset 56 holds an actor's opponent. Both directions are set, because the pair step runs on
  // both sides and either actor may start it.
  guest::Write32(actor_ + 56, opponent_);
  guest::Write32(opponent_ + 56, actor_);
  guest::Write32(opponent_ + 264, 0x500000);
  guest::Write32(actor_ + 264, 0x400000);
  guest::Write32(actor_ + 288, 0x100);
  // The top bit at offset 304 moves across in the call: it starts on the opponent and ends on the
  // actor alone, as the two reads after the log show.
  guest::Write32(opponent_ + 304, 0x80000000u);
  CallCdecl(sub_0005A0F0, {opponent_, 0});
  // The first two steps run for both sides, the calling actor before its opponent. The next three
  // run for the caller only, and the last two are those an actor without an opponent also gets.
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{L(0x52210, {o, 0}), L(0x52210, {a, 0}), L(0x52D80, {o, 0}),
                                      L(0x52D80, {a, 0}), L(0x4D460, {o, 0}), L(0x4D7B0, {o, 0}),
                                      L(0x4E7B0, {o, 0}), L(0x52910, {o, 0}), L(0x389C0, {o})}));
  EXPECT_EQ(guest::Read32(actor_ + 304), 0x80000000u);
  EXPECT_EQ(guest::Read32(opponent_ + 304), 0u);

  // The second chain of the frame runs only the situation step.
  Calls().clear();
  CallCdecl(sub_0005A0F0, {actor_, 0});
  EXPECT_EQ(Calls(), (std::vector<std::string>{L(0x52910, {a, 0}), L(0x389C0, {a})}));

  // The motion chain clears the mark: the next frame pairs again.
  CallCdecl(sub_00059FF0, {actor_, 0});
  CallCdecl(sub_00059FF0, {opponent_, 0});
  Calls().clear();
  CallCdecl(sub_0005A0F0, {actor_, 0});
  // Nine calls are the full set: four for the two sides, three for the caller and the two closing
  // ones.
  EXPECT_EQ(Calls().size(), 9u);
}

TEST_F(ChainsTest, ReleaseFreesEachPartOnceAndClearsItsTraces) {
  // Four parts of 48 bytes each start at offset 72, so they end at 264. The constants added below,
  // 48, 96 and 144, are the starts of the second, third and fourth part.
  const uint32_t parts = actor_ + 72;
  const uint32_t model = 0x600000, record = actor_ + 0x800;
  // Parts 0 and 3 share a model; part 1 has only a block, part 2 only sets.
  guest::Write32(parts + 0, model);
  guest::Write32(parts + 12, 0x610000);
  guest::Write32(parts + 48 + 8, 0x620000);
  guest::Write32(parts + 96 + 16, 0x630000);
  guest::Write32(parts + 96 + 20, 0x640000);
  guest::Write32(parts + 144 + 0, model);
  guest::Write32(parts + 144 + 8, 0x650000);
  guest::Write32(actor_ + 328, 0x660000);
  // The record is reached through the pointer at offset 44, and the 99 in it is there to be
  // cleared.
  guest::Write32(actor_ + 44, record);
  guest::Write32(record + 40, 99);
  // Number 2 means the slot 2 * 4 = 8 bytes into the table.
  guest::Write32(actor_ + 4, 2);
  guest::Write32(kTable + 8, actor_);
  CallCdecl(sub_0005A440, {actor_});
  // The shared model is released once, though two parts hold it. The fourth part's 0x650000
  // doesn't appear at all: a part whose model is already gone is cleared without releasing its
  // other fields. The second argument of 0x6F710 also matters, as it is 0x9C12E0 for the field at
  // 20 and 0x9C1310 for the rest.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         L(0xABE90, {model}), L(0x72B00, {model}), L(0x6F710, {0x610000, 0x9C1310}),
                         L(0x79FA0, {0x9C1240, 0x620000}), L(0x6F710, {0x630000, 0x9C1310}),
                         L(0x6F710, {0x640000, 0x9C12E0}), L(0x5A1F0, {actor_}),
                         L(0x6F710, {0x660000, 0x9C1310})}));
  EXPECT_EQ(guest::Read32(parts + 144 + 8), 0u);  // the fourth part's fields are dropped
  EXPECT_EQ(guest::Read32(record + 40), 0u);
  // The slot must be emptied, or the table queries would still hand out a released actor.
  EXPECT_EQ(guest::Read32(kTable + 8), 0u);
}

TEST_F(ChainsTest, TheOtherActorsOfTheTable) {
  // Four actors fill the table's slots. The absent one sits between the asking actor and b, so the
  // queries have to skip over a filled slot and not stop at it.
  const uint32_t b = actor_ + 0x400, c = actor_ + 0x800, absent = actor_ + 0xC00;
  // Nothing but the asking actor: no other.
  guest::Write32(kTable, actor_);
  guest::Write32(actor_, 1);
  EXPECT_EQ(CallCdecl(sub_0005A540, {actor_, 1}), 0u);
  EXPECT_EQ(CallCdecl(sub_0005A590, {actor_, 1}), 0u);
  EXPECT_EQ(CallCdecl(sub_0005A600), 1u);

  guest::Write32(kTable + 4, absent);  // not present: bit 0 clear
  guest::Write32(kTable + 8, b);
  guest::Write32(kTable + 12, c);
  guest::Write32(b, 1);
  guest::Write32(c, 1);
  guest::Write32(c + 56, actor_);
  // The second argument counts the other present actors from 1, with 0 treated as 1. There are two
  // of them, b and c, so 3 finds nothing and gives 0.
  EXPECT_EQ(CallCdecl(sub_0005A540, {actor_, 0}), b);
  EXPECT_EQ(CallCdecl(sub_0005A540, {actor_, 1}), b);
  EXPECT_EQ(CallCdecl(sub_0005A540, {actor_, 2}), c);
  EXPECT_EQ(CallCdecl(sub_0005A540, {actor_, 3}), 0u);
  // This query counts only actors whose opponent at offset 56 is the asking one. That leaves c as
  // the first and no second.
  EXPECT_EQ(CallCdecl(sub_0005A590, {actor_, 1}), c);
  EXPECT_EQ(CallCdecl(sub_0005A590, {actor_, 2}), 0u);
  // The asking actor counts as well, so b, c and the actor itself make three.
  EXPECT_EQ(CallCdecl(sub_0005A600), 3u);

  guest::Write32(b + 48, 0x1230);
  // Setting an opponent also copies the word at its offset 48 to the actor's offset 52. With 0 as
  // the opponent the copy is set to 0.
  CallCdecl(sub_0005A5E0, {actor_, b});
  EXPECT_EQ(guest::Read32(actor_ + 56), b);
  EXPECT_EQ(guest::Read32(actor_ + 52), 0x1230u);
  CallCdecl(sub_0005A5E0, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 52), 0u);
}

TEST_F(ChainsTest, EachCauseOfHidingSetsTheModelBit) {
  const uint32_t model = actor_ + 0x1800;
  guest::Write32(actor_ + 264, model);
  guest::Write16(match_setup::kOptionsAPortVisibility + 4, 1);  // port 2 shown
  // The first case is the shown one, and each other case changes a single thing from it: a number
  // past the four ports, the port's option off, bit 0x2 at offset 296, or bit 0x400 at offset 308.
  struct Case {
    uint32_t id, option, flags296, result;
    bool hidden;
  } cases[] = {
      {2, 1, 0, 0, false},  {5, 1, 0, 0, true},     {2, 0, 0, 0, true},
      {2, 1, 0x2, 0, true}, {2, 1, 0, 0x400, true},
  };
  for (const Case& c : cases) {
    // The model's word starts with the opposite of the expected bit: 0 must become 1 when hidden,
    // and 0xFF must become 0xFE when shown. That also shows that the other bits are left alone.
    guest::Write32(model, c.hidden ? 0 : 0xFF);
    guest::Write32(actor_ + 4, c.id);
    guest::Write16(match_setup::kOptionsAPortVisibility + 4, static_cast<uint16_t>(c.option));
    guest::Write32(actor_ + 296, c.flags296);
    guest::Write32(actor_ + 308, c.result);
    CallCdecl(sub_0005A030, {actor_, 1});
    EXPECT_EQ(guest::Read32(model), c.hidden ? 1u : 0xFEu) << c.id << " " << c.option;
  }
  // With 1 as the second argument only the bit is set and no step runs; the first test calls the
  // same handler with 0 and gets three steps.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ChainsTest, DebugPagesPrintOnlyForTheirActors) {
  const int64_t a = actor_;
  // Pages 0 and 16 lie just outside the fifteen entries of the jump table and print nothing.
  // Actors 2 and 3 print nothing even with a valid page, since only the first two have one.
  struct Case {
    uint32_t id;
    uint16_t page;
    std::vector<std::string> prints;
  } cases[] = {
      {0, 0, {}},
      {0, 16, {}},
      {2, 2, {}},
      {3, 2, {}},
      {0, 2, {L(0x525E0, {a, 0})}},
      {1, 3, {L(0x53630, {a, 0}), L(0x53680, {a, 0})}},
      {0, 5, {L(0x69970, {a, 0}), L(0x699D0, {a, 0}), L(0x699A0, {a, 0})}},
      {1, 15, {L(0x52EB0, {a, 0})}},
  };
  for (const Case& c : cases) {
    guest::Write32(actor_ + 4, c.id);
    // Both ports get the same page, so the difference between the cases comes from the actor's
    // number and not from which option was read.
    guest::Write16(match_setup::kOptionsAPortPages, c.page);
    guest::Write16(match_setup::kOptionsAPortPages + 2, c.page);
    Calls().clear();
    CallCdecl(sub_0005A270, {actor_, 0});
    EXPECT_EQ(Calls(), c.prints) << "id " << c.id << " page " << c.page;
  }
}

TEST_F(ChainsTest, TheFirstPageShowsTheMatchRecordOrTheCameraItPointsTo) {
  // The camera's address is stored at offset 48 of the match record. It is only logged, so nothing
  // has to exist at 0x9A7000.
  const uint32_t match = actor_ + 0x1800, camera = 0x9A7000;
  guest::Write32(match + 48, camera);
  struct Case {
    uint32_t id, record;
    // Actor 0 prints the record itself and actor 1 the camera behind it. With no record neither
    // prints, so the handler must check for 0 before it reads offset 48.
    std::vector<std::string> prints;
  } cases[] = {
      {0, match, {L(0x49FF0, {match, 0})}},
      {1, match, {L(0x3F1B0, {camera, 0})}},
      {0, 0, {}},
      {1, 0, {}},
  };
  guest::Write16(match_setup::kOptionsAPortPages, 1);
  guest::Write16(match_setup::kOptionsAPortPages + 2, 1);
  for (const Case& c : cases) {
    guest::Write32(actor_ + 4, c.id);
    guest::Write32(match_setup::kMatchRecord, c.record);
    Calls().clear();
    CallCdecl(sub_0005A270, {actor_, 0});
    EXPECT_EQ(Calls(), c.prints) << "id " << c.id << " record " << c.record;
  }
}

}  // namespace
