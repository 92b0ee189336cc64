// The game's main over recording fakes of every module it starts and every
// handler its mode loop runs; a test image holds the mode and sub-mode
// tables, and the stop routine's fake ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "game/main/game_main.h"
#include "game/modes/modes.h"
#include "tests/game-modes/recorder.h"
#include "tests/harness/guest_test.h"

using modes_test::g_trace;
using modes_test::Hex;
using modes_test::Matching;
using namespace game::main;
using game::modes::kModeWord;
using game::modes::kSubMode;

namespace {

// Runs the whole main for each scenario and compares the calls it made, in order, with a list. The
// main looks up a code address in the mode table for the current mode; the handler fakes log
// themselves to g_trace and then store the next mode from g_next_modes in kModeWord, which steers
// the loop. Mode 10 leads to the stop fake, which throws Halted, the way out of a loop that
// otherwise does not return. Guest memory and g_next_modes must therefore be set before the run
// starts.
struct Halted {};
// Needs one entry for each handler run, with 10 last so that the loop reaches the stop.
std::deque<uint32_t> g_next_modes;  // the mode each mode handler chooses, in turn

// When the script runs out, the failure has to be recorded before the throw: RunMain expects
// Halted and would accept this one as a normal stop. Throwing also keeps the loop from repeating
// the same mode forever.
void ChooseNextMode() {
  if (g_next_modes.empty()) {
    ADD_FAILURE() << "more mode handlers ran than scripted";
    throw Halted{};
  }
  guest::Write32(kModeWord, g_next_modes.front());
  g_next_modes.pop_front();
}

// A mode handler: records its argument and the mode it ran in.
void Handler(X86Context& ctx, const char* name) {
  // The mode is logged before ChooseNextMode overwrites kModeWord, so the line shows the mode that
  // the main itself had stored by then.
  g_trace.push_back(std::string(name) + " " + Hex(guest::Arg(ctx, 0)) + " in mode " +
                    Hex(guest::Read32(kModeWord)));
  ChooseNextMode();
  guest::Return(ctx);
}

}  // namespace

// The third macro argument is the number of guest arguments logged: "text layout" with 3 gives
// "text layout 4 11 B", "state reset" with 0 just its name. Unlike Handler, these fakes choose no
// next mode, so a case that calls only them depends on the main to move on.
RECORDING_FAKE(0007C0E0, "state reset", 0, 0)
RECORDING_FAKE(0007C150, "options B", 1, 0)
RECORDING_FAKE(0007C2E0, "options A", 1, 0)
RECORDING_FAKE(0007DA60, "loader mode", 1, 0)
RECORDING_FAKE(0007B700, "display preset", 1, 0)
RECORDING_FAKE(000C3D80, "sound test", 1, 0)
RECORDING_FAKE(0004FFA0, "text layout", 3, 0)
RECORDING_FAKE(000C4950, "movie test", 1, 0)
RECORDING_FAKE(000728F0, "model instances", 0, 0)
RECORDING_FAKE(0006F570, "motion records", 2, 0)
RECORDING_FAKE(00050F10, "option words", 1, 0)
RECORDING_FAKE(0005C600, "slot data", 2, 0)
RECORDING_FAKE(00041B30, "game flow", 1, 0)
RECORDING_FAKE(00051B60, "setup screen", 1, 0)
RECORDING_FAKE(00051C00, "setup screen B", 1, 0)
RECORDING_FAKE(0009FFA0, "scene loop", 1, 0)
RECORDING_FAKE(0008CBD0, "camera program", 1, 0)
RECORDING_FAKE(0008F6E0, "camera init", 1, 0)
RECORDING_FAKE(00089580, "front end", 1, 0)

extern "C" void sub_00079520(X86Context&, uint8_t*) {
  // Logged before the throw, so that a complete run ends its trace with "stop".
  g_trace.push_back("stop");
  throw Halted{};
}
extern "C" void sub_0007C8B0(X86Context& ctx, uint8_t*) {
  Handler(ctx, "script mode");
}
extern "C" void sub_0007C9E0(X86Context& ctx, uint8_t*) {
  Handler(ctx, "match mode");
}

namespace {

// Both tables hold 32-bit code addresses and lie back to back: ten mode entries take 40 bytes,
// from 0x7D5A4 up to 0x7D5CC. Mode 10 has no entry of its own.
constexpr uint32_t kModeTable = 0x7D5A4, kSubModeTable = 0x7D5CC;
// An address that is none of the main's own case bodies. As a mode entry it is called as a
// function; as a sub-mode entry it ends in the trap.
constexpr uint32_t kOtherCode = 0x12345;

void OtherCode(X86Context& ctx, uint8_t*) {
  g_trace.push_back("other code in mode " + Hex(guest::Read32(kModeWord)));
  ChooseNextMode();
  guest::Return(ctx);
}

class MainTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // The trace and the scripted modes are globals that outlive a test, so leftovers would leak
    // into the next one.
    g_trace.clear();
    g_next_modes.clear();
    RegisterGuest(kOtherCode, OtherCode);
    // The main reads the seed through this pointer; the 0x1234 stored behind it comes back as
    // "seed 1234" in the trace.
    guest::Write32(0x13FDFC, 0x9A7000);  // the seed source's pointer
    guest::Write32(0x9A7000, 0x1234);
    guest::Write32(kMovieToggle, 0);  // which start-up movie is next, as a run leaves it
    // Every mode runs the script-program mode unless a test says otherwise,
    // and every sub-mode does nothing.
    for (uint32_t m = 0; m < 10; ++m) guest::Write32(kModeTable + 4 * m, 0x7D458);
    for (uint32_t s = 0; s < 11; ++s) guest::Write32(kSubModeTable + 4 * s, 0x7D596);
  }

  // Valid for modes 0 to 9; an index of 10 would overwrite the first sub-mode entry.
  void SetMode(uint32_t mode, uint32_t body) { guest::Write32(kModeTable + 4 * mode, body); }

  // Each call repeats the complete start-up before the first mode, and fails unless the run ends
  // by Halted.
  void RunMain() { EXPECT_THROW(CallCdecl(sub_0007D2B0, {0, 0, 0}), Halted); }

  // The trace after the start-up (from the first mode on).
  static std::vector<std::string> Modes() {
    // Start-up ends with "game flow 0" and "game flow 1", and flow + 2 skips both; a later "game
    // flow 1" belongs to a mode. If the marker is missing, flow is the end and the distance is 0,
    // so the result is empty and no iterator passes the end.
    const auto flow = std::find(g_trace.begin(), g_trace.end(), "game flow 0");
    return g_trace.end() - flow < 2 ? std::vector<std::string>{}
                                    : std::vector<std::string>(flow + 2, g_trace.end());
  }
};

TEST_F(MainTest, StartsEveryModuleInOrderThenRunsTheModeOfTheTableForModeTwo) {
  // The options fakes only log, so the 0 and 1 checked at the end are written by the main itself,
  // over these 7s.
  guest::Write16(kOptionsA + 0, 7);
  guest::Write16(kOptionsA + 12, 7);
  guest::Write32(kUserInterfacePage, 5);
  ctx().fpu_control = 0x27F;
  g_next_modes = {10};
  RunMain();
  // The run-time's precision call left the x87 in single precision.
  EXPECT_EQ(ctx().fpu_control, 0x07Fu);
  const std::vector<std::string> expected = {"system",
                                             "pads",
                                             "game heap 1200000",
                                             "engine",
                                             "seed 1234",
                                             "state reset",
                                             "angles",
                                             "task ring",
                                             "file service 0",
                                             "directory 0 0",
                                             "handles 8",
                                             "file cache C8",
                                             "load queue 10",
                                             "sound 1 64 64 0",
                                             "resource cache C8",
                                             "model instances",
                                             "motion records 9C12E0 8",
                                             "options B 9BFAE0",
                                             "options A 9BFA20",
                                             "option words 0",
                                             "text layout 4 11 B",
                                             "slot data 0 0",
                                             "sound mask 13",
                                             "field mode 0",
                                             "display flags 100",
                                             "loader mode 0",
                                             "movie 17 4 0",
                                             "movie 0 4 0",
                                             "game flow 0",
                                             "game flow 1",
                                             "script mode 0 in mode 2",
                                             "stop"};
  EXPECT_EQ(g_trace, expected);
  EXPECT_EQ(guest::Read16(kOptionsA + 0), 0u);
  EXPECT_EQ(guest::Read16(kOptionsA + 12), 1u);
  EXPECT_EQ(guest::Read16(kOptionsA + 14), 1u);
  EXPECT_EQ(guest::Read32(kUserInterfacePage), 0u);
}

TEST_F(MainTest, TheAlternatingMoviesGoEighteenNineteenEighteenAndLeaveModeThree) {
  SetMode(2, 0x7D42A);
  SetMode(3, 0x7D478);
  // Mode 2 plays a movie and moves to mode 3, whose handler takes the next entry here: back to 2
  // twice, then the stop. The toggle starts at 0 and flips with each movie, so 0x12, 0x13, 0x12
  // (18, 19, 18) leave it at 1.
  g_next_modes = {2, 2, 10};
  RunMain();
  EXPECT_EQ(Modes(), (std::vector<std::string>{"movie 12 1 0", "script mode 1 in mode 3",
                                               "movie 13 1 0", "script mode 1 in mode 3",
                                               "movie 12 1 0", "script mode 1 in mode 3", "stop"}));
  EXPECT_EQ(guest::Read32(kMovieToggle), 1u);
}

TEST_F(MainTest, EverySubModeLeavesModeZero) {
  const uint32_t bodies[] = {0x7D4BB, 0x7D4E2, 0x7D4F7, 0x7D50C, 0x7D527,
                             0x7D542, 0x7D55F, 0x7D587, 0x7D596};
  for (uint32_t s = 0; s < 9; ++s) guest::Write32(kSubModeTable + 4 * s, bodies[s]);
  const std::vector<std::vector<std::string>> work = {
      {"setup screen 0", "setup screen 1", "camera program 0", "display preset 0"},
      {"scene loop 0"},
      {"front end 0"},
      {"setup screen B 0", "camera init 0"},
      {"setup screen B 1", "camera init 1"},
      {"setup screen B 2", "camera init 3"},
      {"setup screen 0", "setup screen 1", "camera program 10", "display preset 0"},
      {"sound test 0", "movie test 0"},
      {},
      {},  // 9 and 10: the table's do-nothing entries
      {},
      {},  // above the table
      {},
  };
  SetMode(2, 0x7D49D);
  for (uint32_t s = 0; s < work.size(); ++s) {
    SCOPED_TRACE(s);
    // Modes() searches for the first "game flow 0", so without this it would find the previous
    // round's start-up.
    g_trace.clear();
    g_next_modes = {10};
    // Round 11 is just past the eleven entries, and round 12 uses 0xFFFFFFFF, which would be -1 if
    // the index were compared as signed. Both must do no work and still leave for mode 0.
    guest::Write32(kSubMode, s == 12 ? 0xFFFFFFFF : s);
    RunMain();
    std::vector<std::string> expected = {"game flow 1"};
    expected.insert(expected.end(), work[s].begin(), work[s].end());
    expected.insert(expected.end(), {"script mode 0 in mode 0", "stop"});
    EXPECT_EQ(Modes(), expected);
  }
}

TEST_F(MainTest, TheOtherModeCasesChooseTheirNextModes) {
  // The table lists only entries that differ from the default script mode. In the second case mode
  // 4 logs nothing and just returns to mode 2, hence two equal lines. In the fourth the match
  // handler chooses 7, but flag 0x20 replaces that with 3, so the next line says mode 3.
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> table;  // mode, body
    uint8_t loader_flags;
    std::deque<uint32_t> next;
    std::vector<std::string> expected;
  } cases[] = {
      {"flow step, then mode 1",
       {{2, 0x7D40C}},
       0,
       {10},
       {"game flow 1", "script mode 0 in mode 1", "stop"}},
      {"mode 2 again",
       {{2, 0x7D478}, {4, 0x7D41E}},
       0,
       {4, 10},
       {"script mode 1 in mode 2", "script mode 1 in mode 2", "stop"}},
      {"the match keeps its own choice",
       {{2, 0x7D47B}},
       0,
       {10},
       {"match mode FFFFFFFF in mode 2", "stop"}},
      {"the match sends loader flag 0x20 to mode 3",
       {{2, 0x7D47B}},
       0x20,
       {7, 10},
       {"match mode FFFFFFFF in mode 2", "script mode 0 in mode 3", "stop"}},
      {"an entry of other code is called",
       {{2, kOtherCode}},
       0,
       {10},
       {"other code in mode 2", "stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_trace.clear();
    for (uint32_t m = 0; m < 10; ++m) SetMode(m, 0x7D458);
    for (auto [mode, body] : c.table) SetMode(mode, body);
    // Written for every case, so that the 0x20 of one case does not carry over to the next.
    guest::Write8(kLoaderFlags, c.loader_flags);
    g_next_modes = c.next;
    RunMain();
    EXPECT_EQ(Modes(), c.expected);
  }
}

TEST_F(MainTest, AnUnknownSubModeEntryEndsInTheTrap) {
  SetMode(2, 0x7D49D);
  guest::Write32(kSubModeTable + 4 * 3, kOtherCode);
  guest::Write32(kSubMode, 3);
  // The trap ends the process instead of throwing, so the main is called directly inside a death
  // test, and the pattern must match the trap's message.
  EXPECT_DEATH(CallCdecl(sub_0007D2B0, {0, 0, 0}), "sub-mode cases");
}

}  // namespace
