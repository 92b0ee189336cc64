// The two mode-nine programs: set-up, the three frame orders with their
// catch-up steps, the end of the loop and the tear-down.
#include "tests/game-mode-nine/program_fixture.h"

namespace mode_nine_test {
namespace {

using testing::ElementsAre;

// Runs both mode-nine programs from start to end against the traced fakes and compares slices of
// the trace with the expected order of calls. Between cuts the trace at marks: "empty()" to
// "stub()" covers set-up, "stub()" to "last message()" the frames, and the rest the tear-down. The
// fixture allows one frame unless a test changes that, so a slice normally holds a single pass.
// This constant is the part shared by the frame orders.
const std::vector<std::string> kLogicStep = {"pads()", "tasks(0,5)", "walk 0", "tasks(5,19)"};

// Each frame opens with the same two calls and contains one logic step; the arguments are what
// differs before and after that step.
std::vector<std::string> Frame(std::initializer_list<std::string> before,
                               std::initializer_list<std::string> after) {
  std::vector<std::string> out = {"stub()", "loader(0)"};
  out.insert(out.end(), before);
  out.insert(out.end(), kLogicStep.begin(), kLogicStep.end());
  out.insert(out.end(), after);
  return out;
}

TEST_F(ProgramTest, MatchProgramSetsUpFromTheOptions) {
  // Distinct values show where each option ends up: 0x6E holds 10 and appears as A in the first
  // port object, and 0x70 holds 0xFFFF and appears sign-extended as FFFFFFFF in the second.
  const uint16_t words[][2] = {{0x52, 9}, {0x56, 1},  {0x58, 2},     {0x5E, 3},
                               {0x60, 4}, {0x2C, 5},  {0x2E, 6},     {0x66, 7},
                               {0x68, 8}, {0x6E, 10}, {0x70, 0xFFFF}};
  for (const auto& w : words) guest::Write16(Option(w[0]), w[1]);
  // This is the value CountFrame stores in the loop result once the frames run out.
  EXPECT_EQ(CallCdecl(sub_0008CBD0, {1}), 0xFFFFFFFEu);
  EXPECT_EQ(guest::Read32(kViewerArgument), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(0x9C1924), 9u);
  EXPECT_THAT(Between("empty()", "stub()"),
              ElementsAre("empty()", "overlay start(100,0)", "pause install(2)", "layer start(0)",
                          "reset 2d()", "selection load(9,1,3,2,4,2)", "round program(0)",
                          "port object(0,A,1,3,5,7,0)", "port object(1,FFFFFFFF,2,4,6,8,0)",
                          "options b(9BFAE0)", "options a(9BFA20)"));
}

TEST_F(ProgramTest, TheThreeFrameOrders) {
  CallCdecl(sub_0008CBD0, {0});
  EXPECT_EQ(Between("stub()", "last message()"), Frame({"broadcast(8)", "begin()"}, {"present"}));
  // Between takes the first matching mark, so an uncleared trace would compare the previous run
  // again.
  Trace().clear();
  FramesLeft() = 1;
  CallCdecl(sub_0008CBD0, {16});
  EXPECT_EQ(Between("stub()", "last message()"), Frame({}, {"broadcast(8)", "frame"}));
  Trace().clear();
  FramesLeft() = 1;
  CallCdecl(sub_0008F6E0, {0});
  EXPECT_EQ(Between("stub()", "last message()"), Frame({}, {"frame"}));
}

TEST_F(ProgramTest, CatchUpStepsRunBeforeTheDrawnOne) {
  // The first frame gets 0 and walks once. The second gets 3 and walks with 3, 2, 1 and 0 before
  // its single drawing.
  StepBytes() = {0, 3};
  FramesLeft() = 2;
  CallCdecl(sub_0008F6E0, {1});
  std::vector<std::string> walks;
  for (const auto& t : Trace()) {
    if (t.rfind("walk", 0) == 0 || t == "frame") walks.push_back(t);
  }
  EXPECT_THAT(walks,
              ElementsAre("walk 0", "frame", "walk 3", "walk 2", "walk 1", "walk 0", "frame"));
}

TEST_F(ProgramTest, ALeaveDuringCatchUpEndsOnlyAfterTheFrameIsDrawn) {
  StepBytes() = {3};
  // Leaves frames to spare, so the pause result ends the loop and not the frame counter; hence the
  // return of FFFFFFFF and not FFFFFFFE.
  FramesLeft() = 5;
  PauseResults() = {0, 0xFFFFFFFF};
  EXPECT_EQ(CallCdecl(sub_0008F6E0, {0}), 0xFFFFFFFFu);
  std::vector<std::string> seen;
  for (const auto& t : Trace()) {
    if (t.rfind("walk", 0) == 0 || t == "frame" || t == "broadcast(1)") seen.push_back(t);
  }
  EXPECT_THAT(seen, ElementsAre("walk 3", "broadcast(1)", "walk 2", "walk 1", "walk 0", "frame"));
}

TEST_F(ProgramTest, ViewerSetUpAndTearDown) {
  guest::Write16(Option(0x76), 2);
  EXPECT_EQ(CallCdecl(sub_0008F6E0, {3}), 0xFFFFFFFEu);
  EXPECT_EQ(guest::Read32(kViewerArgument), 3u);
  EXPECT_THAT(
      Between("empty()", "stub()"),
      ElementsAre("empty()", testing::StartsWith("name("), testing::StartsWith("resource load("),
                  "camera", "state", "models", "relink(0)", "empty()", "overlay start(100,0)",
                  "pause install(1)", "layer start(0)", "reset 2d()",
                  "display(0,437F0000,0,41F00000)", "display(1,0,0,0)", "display set(0,4)"));
  EXPECT_THAT(
      Between("last message()", "no such mark"),
      ElementsAre("last message()", "empty()", "layer stop()", "pause free()", "reset overlay()",
                  "empty()", "release instances()", "delete lights", "release cached(FF,10000)"));
  EXPECT_EQ(CallCdecl(sub_000284C0, {kStateId}), 0u);
  EXPECT_EQ(CallCdecl(sub_000284C0, {kCameraId}), 0u);
}

// The scene's view entry another mode left live shares the camera's id and
// comes first; the tear-down destroys the viewer's camera, not it.
TEST_F(ProgramTest, TearDownKeepsAViewEntryLeftLive) {
  // Created before the program runs, so a lookup by id meets this entry ahead of the viewer's own
  // camera.
  const uint32_t view_entry = CallCdecl(sub_00027E60, {kCameraId, 0, 128});
  CallCdecl(sub_0008F6E0, {0});
  EXPECT_EQ(CallCdecl(sub_000284C0, {kCameraId}), view_entry);
  EXPECT_EQ(CameraEntry(), 0u);
}

TEST_F(ProgramTest, MissingEntriesAreSkippedAtTearDown) {
  MakeEntries() = false;
  CallCdecl(sub_0008F6E0, {0});
  EXPECT_EQ(CallCdecl(sub_000284C0, {kStateId}), 0u);
  // Reaching the last tear-down call shows that the absent camera entry did not cut the sequence
  // short.
  EXPECT_EQ(Trace().back(), "release cached(FF,10000)");
}

TEST_F(ProgramTest, MatchProgramTearsDownAndReleasesLast) {
  CallCdecl(sub_0008CBD0, {0});
  EXPECT_THAT(Between("last message()", "no such mark"),
              ElementsAre("last message()", "empty()", "layer stop()", "pause free()",
                          "reset overlay()", "empty()", "release cached(FF,10000)"));
}

}  // namespace
}  // namespace mode_nine_test
