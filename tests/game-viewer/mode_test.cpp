// The viewer mode's frame loop with its catch-up steps, its start and
// tear-down, and the set-up of the viewer's scene.
#include "game/effects/effect_system.h"
#include "game/object_scripts/object_scripts.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/render_device/camera_view.h"
#include "game/resources/resource_cache.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "tests/game-viewer/viewer_fixture.h"
#include "tests/harness/stand_ins.h"

namespace viewer_test {
namespace {

using testing::ElementsAre;

// Guest words of the frame loop. A negative leave word ends it and becomes the return value; the
// suppress word holds how many catch-up steps remain, so it reads 2, 1, then 0 for the regular
// step.
constexpr uint32_t kLeaveWord = 0x9BFB8C, kLoopWord = 0x9BFB90, kSuppress = 0x9BFB7C;

struct Script {
  uint32_t catch_up = 0;
  // Counted from zero against steps; the default -1 matches no step, since steps starts at 0 and
  // rises.
  int32_t negative_at_step = -1;  // the recorder step that answers -1
  int steps = 0;
  // Lowered before the comparison with 0, so 1 leaves after the first frame.
  int frames_before_leaving = 1;
};
Script& Plan() {
  static Script s_plan;
  return s_plan;
}

// The frame services and tools, each recording "name(arguments)".
struct Fake {
  uint32_t routine;
  const char* name;
  int args;
};
// A row's position picks its Record instance, and its last number is how many stack arguments go
// into the recorded text: "tasks" with 2 gives "tasks(0,5)".
constexpr Fake kFakes[] = {
    {0x8FF80, "scripts start", 0}, {0x8FDF0, "scripts stop", 0}, {0x7BA80, "recorder start", 1},
    {0x7BAE0, "recorder stop", 0}, {0x79440, "layer start", 1},  {0x79480, "layer stop", 0},
    {0x791B0, "mode step", 0},     {0x7B7E0, "pads", 0},         {0x7BF50, "broadcast", 1},
    {0x7BE80, "tasks", 2},         {0x274B0, "walk", 0},         {0x7BE50, "final pass", 0},
    {0x5A1F0, "empty", 0},         {0x751D0, "resources", 2},    {0x9FF30, "setup", 0},
    {0x2B0B0, "hold", 1},
};
template <size_t I>
void Record(X86Context& ctx, uint8_t*) {
  Calls().push_back(Seen(ctx, kFakes[I].name, kFakes[I].args));
  guest::Return(ctx);
}
template <size_t... I>
void StandIns(std::index_sequence<I...>) {
  (harness::StandIn(kFakes[I].routine, &Record<I>), ...);
}

class Mode : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    Plan() = Script{};
    StandIns(std::make_index_sequence<std::size(kFakes)>());
    harness::StandIn(0x14620, [](X86Context& ctx, uint8_t*) {
      ctx.eax = Plan().catch_up;
      guest::Return(ctx);
    });
    harness::StandIn(0xC20E0, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("one");
      ctx.eax = 1;
      guest::Return(ctx);
    });
    // The text carries the suppress word as it is at the moment of the call, which is how the
    // tests see the countdown. The count rises after the comparison, so negative_at_step 0 means
    // the first step.
    harness::StandIn(0x7BB10, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("step(" + std::to_string(guest::Read32(kSuppress)) + ")");
      ctx.eax = Plan().steps++ == Plan().negative_at_step ? 0xFFFFFFFF : 0;
      guest::Return(ctx);
    });
    harness::StandIn(0x79220, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("frame");
      // 0xFFFFFFFB is -5 as a signed word, which ends the loop.
      if (--Plan().frames_before_leaving == 0) guest::Write32(kLeaveWord, 0xFFFFFFFB);
      guest::Return(ctx);
    });
  }

  // The calls of one logic step after the recorder's.
  static std::vector<std::string> StepTail() { return {"tasks(0,5)", "walk()", "tasks(5,19)"}; }
  static void AddStep(std::vector<std::string>& out, int suppress) {
    out.push_back("pads()");
    out.push_back("step(" + std::to_string(suppress) + ")");
    for (const std::string& s : StepTail()) out.push_back(s);
  }
  // Keeps what was recorded between setup and the final pass, both left out. Several frames would
  // come out as one run of calls.
  std::vector<std::string> FrameCalls() {
    std::vector<std::string> frame;
    bool in = false;
    for (const std::string& c : Calls()) {
      if (c == "setup()") {
        in = true;
        continue;
      }
      if (c == "final pass()") break;
      if (in) frame.push_back(c);
    }
    return frame;
  }
};

// With catch_up 2 a frame gives step(2), step(1), "one", step(0) and "frame", each step with its
// pads and tail calls; with 0 only "one", step(0) and "frame" remain.
TEST_F(Mode, CatchUpStepsRunWithTheSuppressWordCountingDown) {
  for (const uint32_t catch_up : {0u, 2u}) {
    Calls().clear();
    Plan() = Script{.catch_up = catch_up};
    guest::Write32(kLeaveWord, 0);
    EXPECT_EQ(CallCdecl(sub_0009FFA0, {0x1234}), 0xFFFFFFFBu);
    std::vector<std::string> expected;
    for (uint32_t c = catch_up; c > 0; --c) AddStep(expected, static_cast<int>(c));
    expected.push_back("one");
    AddStep(expected, 0);
    expected.push_back("frame");
    EXPECT_EQ(FrameCalls(), expected) << catch_up;
  }
}

TEST_F(Mode, LoopRunsUntilTheLeaveWordIsNegativeAndReturnsIt) {
  Plan().frames_before_leaving = 3;
  // A non-zero start makes the later check for 0 show that the run itself cleared the word.
  guest::Write32(kLoopWord, 7);
  EXPECT_EQ(CallCdecl(sub_0009FFA0, {0}), 0xFFFFFFFBu);
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "frame"), 3);
  EXPECT_EQ(guest::Read32(kLoopWord), 0u);
  EXPECT_EQ(guest::Read32(kSuppress), 0u);
}

// The first catch-up step answers -1. That adds broadcast(1) right after it, but the other steps
// and the frame still run, and only then does the loop return -1. The 99 frames keep the leave
// word out of it.
TEST_F(Mode, ANegativeRecorderStepLeavesAfterTheWholeFrame) {
  Plan() = Script{.catch_up = 2, .negative_at_step = 0, .frames_before_leaving = 99};
  EXPECT_EQ(CallCdecl(sub_0009FFA0, {0}), 0xFFFFFFFFu);
  std::vector<std::string> expected = {"pads()", "step(2)", "broadcast(1)"};
  for (const std::string& s : StepTail()) expected.push_back(s);
  AddStep(expected, 1);
  expected.push_back("one");
  AddStep(expected, 0);
  expected.push_back("frame");
  EXPECT_EQ(FrameCalls(), expected);
}

TEST_F(Mode, StartAndTearDownRunInOrder) {
  CallCdecl(sub_0009FFA0, {0});
  const std::vector<std::string>& c = Calls();
  ASSERT_GE(c.size(), 12u);
  EXPECT_THAT(std::vector<std::string>(c.begin(), c.begin() + 5),
              ElementsAre("scripts start()", "recorder start(0)", "layer start(0)", "mode step()",
                          "setup()"));
  EXPECT_THAT(std::vector<std::string>(c.end() - 6, c.end()),
              ElementsAre("final pass()", "empty()", "layer stop()", "recorder stop()",
                          "scripts stop()", "resources(FF,10000)"));
}

// Each list from 10 to 16 gets two entries whose tag 1 picks the second four-byte slot of the
// release table and whose value is the list number, so a recorded release names its list. List 11
// calls hold(0) per entry instead, and list 15 keeps both entries.
TEST_F(Mode, TearDownEmptiesTheViewersListsAndLeavesListFifteen) {
  const uint32_t release = Recorder("release");
  guest::Write32(game::entries::kReleaseTable, Alloc(16));
  guest::Write32(guest::Read32(game::entries::kReleaseTable) + 4, release);
  std::map<uint32_t, std::vector<uint32_t>> made;
  for (uint8_t list = 10; list <= 16; ++list) {
    for (int i = 0; i < 2; ++i) {
      const uint32_t e = Create(static_cast<uint16_t>(100 + list), list, 0);
      Entry{e}.release_tag() = 1;
      Entry{e}.release_value() = list;
      made[list].push_back(e);
    }
  }
  Calls().clear();
  CallCdecl(sub_0009E520);
  for (uint8_t list = 10; list <= 16; ++list) {
    EXPECT_EQ(List(list).size(), list == 15 ? 2u : 0u) << int(list);
  }
  // The camera list lets the view holder go first and skips the release tag.
  std::vector<std::string> expected;
  for (const uint32_t list : {10u, 10u}) expected.push_back("release(" + Hex(list) + ")");
  for (int i = 0; i < 2; ++i) expected.push_back("hold(0)");
  for (const uint32_t list : {12u, 12u, 13u, 13u, 14u, 14u, 16u, 16u}) {
    expected.push_back("release(" + Hex(list) + ")");
  }
  EXPECT_EQ(Calls(), expected);
}

// These addresses enter the tear-down part way and run on to its end: 0x9E57C empties 13, 14 and
// 16 but leaves 10 to 12. List 15 stays filled in each case.
TEST_F(Mode, TearDownEntryPointsStartAtTheirLoop) {
  struct Case {
    X86Function fn;
    uint8_t first_emptied;
  };
  for (const Case c : {Case{sub_0009E53A, 11}, Case{sub_0009E57C, 13}, Case{sub_0009E597, 14},
                       Case{sub_0009E599, 14}, Case{sub_0009E5B8, 16}, Case{sub_0009E5BA, 16}}) {
    // The case before left some lists filled, so each is drained and given exactly one entry. The
    // first entry is looked up anew because each call removes it.
    for (uint8_t list = 10; list <= 16; ++list) {
      while (!List(list).empty()) CallCdecl(sub_00028000, {List(list)[0]});
      Create(1, list, 0);
    }
    CallCdecl(c.fn);
    for (uint8_t list = 10; list <= 16; ++list) {
      const bool emptied = list >= c.first_emptied && list != 15;
      EXPECT_EQ(List(list).empty(), emptied) << int(c.first_emptied) << " list " << int(list);
    }
  }
}

}  // namespace
}  // namespace viewer_test
