// Light fade slots: the fade and its ends, the colour, the view-following
// position, pause, the task's states and re-creating a slot. The light
// routines and the camera's view are recording fakes; a slot's entry
// reports its release through its tagged release callback.
#include "game/actors/light_fade_slots.h"
#include "game/entries/entry_lists.h"
#include "tests/game-body-effects/body_fixture.h"

// Runs the light fade routines on slots in guest memory and checks the floats, flags and fake
// calls they leave. SetUp lays down the constants, the handler's switch tables and a release
// callback before a test touches a slot. Slot makes a slot and then sets its fade and colours,
// Fade steps one slot directly, and Tick runs the whole task. The fakes and the release callback
// append to one Calls() list, so the expectations check order as well as content.
GUEST_DECLARE(0004FBB0);  // (record, x) -> task
GUEST_DECLARE(0004FA30);  // task handler
GUEST_DECLARE(0004F600);  // (record, slot, x) -> 0, 1, -1
GUEST_DECLARE(0004F980);  // (record, light, n) -> slot

namespace {
// SetUp points this at a new matrix; the sub_000144A0 fake hands it back in eax.
uint32_t g_view_matrix = 0;
}

extern "C" void sub_00019580(X86Context& ctx, uint8_t*) {
  body_test::Calls().push_back("colour(" + body_test::Hex(guest::Arg(ctx, 0)) + "," +
                               body_test::Hex(guest::Arg(ctx, 1)) + ")");
  guest::Return(ctx);
}
extern "C" void sub_00019630(X86Context& ctx, uint8_t*) {
  // Argument 1 is a pointer to three floats. They are logged by value, so a later reuse of the
  // buffer can't change the record.
  const uint32_t v = guest::Arg(ctx, 1);
  char text[96];
  std::snprintf(text, sizeof text, "position(%g,%g,%g)", guest::ReadF32(v), guest::ReadF32(v + 4),
                guest::ReadF32(v + 8));
  body_test::Calls().push_back(text);
  guest::Return(ctx);
}
extern "C" void sub_0003E210(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x5150;
  guest::Return(ctx);
}
extern "C" void sub_000144A0(X86Context& ctx, uint8_t*) {
  ctx.eax = g_view_matrix;
  guest::Return(ctx);
}

namespace body_test {
namespace {

namespace fs = game::actors::fade_slots;
constexpr uint32_t kReleased = 0x13F100;
constexpr uint8_t kTag = 7;

class FadeSlotsTest : public BodyTest {
 protected:
  void SetUp() override {
    BodyTest::SetUp();
    WriteFloats(0x1409C4, {255.0f});
    WriteFloats(0x1419DC, {2.0f});
    // Five 4-byte entries end at 0x4FAA0 + 20 = 0x4FAB4, where the state bytes begin. The bytes
    // turn a state into an entry index: 0 gives 0, 1 to 239 give 1, 240 gives 2 and anything above
    // gives 3.
    WriteTable(0x4FAA0, {0x4FA68, 0x4FA6E, 0x4FA8B, 0x4FA91, 0x4FA9A});
    StateBytes(0x4FAB4, [](uint32_t s) { return s == 0 ? 0 : s < 240 ? 1 : s == 240 ? 2 : 3; });
    guest::Write8(fs::kEntryTagByte, kTag);
    // A release table that is already there is kept; otherwise 256 words give each possible tag
    // byte an entry.
    if (guest::Read32(game::entries::kReleaseTable) == 0)
      guest::Write32(game::entries::kReleaseTable, Alloc(4 * 256));
    guest::Write32(guest::Read32(game::entries::kReleaseTable) + 4 * kTag, kReleased);
    RegisterGuest(kReleased, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("released(" + Hex(guest::Arg(ctx, 0)) + ")");
      guest::Return(ctx);
    });
    g_view_matrix = Matrix(10, 20, 30);
    record_ = Alloc(400);
  }
  // Slot n made for `light` with the fade parameters, colours A (1, 0.5, 0)
  // and B (0, 0, 1).
  uint32_t Slot(uint32_t n, uint32_t light, uint32_t flags, float t, float speed) {
    // The creator zeroes the flags, as the re-creating test checks, so flags, fade and colours
    // must be written after this call.
    const uint32_t slot = CallCdecl(sub_0004F980, {record_, light, n});
    EXPECT_EQ(slot, fs::Slot(record_, n));
    guest::Write32(slot + fs::kFlags, flags);
    WriteFloats(slot + fs::kFade, {t, speed});
    WriteFloats(slot + fs::kColourA, {1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f});
    return slot;
  }
  int32_t Fade(uint32_t slot) {
    // The result is signed: -1 comes back in eax as 0xFFFFFFFF.
    return static_cast<int32_t>(CallCdecl(sub_0004F600, {record_, slot, 0}));
  }
  uint32_t record_ = 0;
};

TEST_F(FadeSlotsTest, FadeDownFinishesAtExactlyZero) {
  const uint32_t slot = Slot(0, 0x4440, fs::kActive, 0.5f, -0.3f);
  EXPECT_EQ(Fade(slot), 1);
  EXPECT_FLOAT_EQ(F(slot + fs::kFade), 0.2f);
  Calls().clear();
  // 0.2 - 0.3 would be below zero, so the fade is set to exactly 0 and the speed cleared.
  // kFinished replaces kActive, which is why the next call returns 0.
  EXPECT_EQ(Fade(slot), -1);
  EXPECT_EQ(F(slot + fs::kFade), 0.0f);
  EXPECT_EQ(F(slot + fs::kSpeed), 0.0f);
  EXPECT_EQ(guest::Read32(slot + fs::kFlags), fs::kFinished);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"released(4440)"}));
  EXPECT_EQ(Fade(slot), 0);
}

TEST_F(FadeSlotsTest, EndsBounceOrWrap) {
  struct Case {
    uint32_t flags;
    float t, speed, t_after, speed_after;
  };
  // An overshoot is dropped, not carried over: 0.9 + 0.25 = 1.15 bounces to 1.0 with the speed
  // negated, or wraps to 0.0, not 0.15. Speed 0 leaves t alone and still returns 1.
  for (const Case& c : {Case{fs::kActive | fs::kPingPong, 0.9f, 0.25f, 1.0f, -0.25f},
                        Case{fs::kActive | fs::kPingPong, 0.1f, -0.25f, 0.0f, 0.25f},
                        Case{fs::kActive | fs::kLoop, 0.9f, 0.25f, 0.0f, 0.25f},
                        Case{fs::kActive | fs::kLoop, 0.1f, -0.25f, 1.0f, -0.25f},
                        Case{fs::kActive, 0.5f, 0.0f, 0.5f, 0.0f}}) {
    const uint32_t slot = Slot(1, 0x4441, c.flags, c.t, c.speed);
    EXPECT_EQ(Fade(slot), 1);
    EXPECT_EQ(F(slot + fs::kFade), c.t_after) << c.flags << " " << c.t;
    EXPECT_EQ(F(slot + fs::kSpeed), c.speed_after);
    EXPECT_EQ(guest::Read32(slot + fs::kFlags), c.flags);
  }
}

TEST_F(FadeSlotsTest, TaskStepsColoursAndPositionsUnlessPaused) {
  const uint32_t task = CallCdecl(sub_0004FBB0, {record_, 9});
  ASSERT_NE(task, 0u);
  EXPECT_EQ(guest::Read32(task + fs::kTaskArgument), 9u);
  Slot(0, 0x4440, fs::kActive, 0.5f, 0.0f);  // speed 0: colour A
  const uint32_t moving = Slot(2, 0x4442, fs::kActive | fs::kFollowsView, 0.5f, 0.25f);
  WriteFloats(moving + fs::kOffset, {1, 2, 3});
  Calls().clear();
  Tick();
  // A (1, 0.5, 0) × 255 -> bytes FF, 7F, 00; at t 0.75 B + t (A - B) =
  // (0.75, 0.375, 0.25) -> BF, 5F, 3F.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"colour(4440,7FFF)", "position(12,24,36)",
                                               "colour(4442,3F5FBF)"}));
  Pause(true);
  Calls().clear();
  Tick();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(F(moving + fs::kFade), 0.75f);
  Pause(false);
  const uint32_t tasks = Tasks();
  // Message 1 makes the task leave, seen in the count after the next Tick; message 2 is answered
  // with 0.
  EXPECT_EQ(CallCdecl(sub_0004FA30, {task, 1}), 1u);
  EXPECT_EQ(CallCdecl(sub_0004FA30, {task, 2}), 0u);
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(FadeSlotsTest, RecreatingDropsTheOldEntryAndNoLightLeavesItInactive) {
  const uint32_t slot = Slot(3, 0x4443, fs::kActive, 0.5f, 0.1f);
  const uint32_t entry = guest::Read32(slot + fs::kEntry);
  EXPECT_EQ(guest::Read32(entry + 40), 0x4443u);
  EXPECT_EQ(guest::Read32(entry + 28), fs::kLightEntryHandler);
  Calls().clear();
  EXPECT_EQ(CallCdecl(sub_0004F980, {record_, 0x4444, 3}), slot);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"released(4443)"}));
  EXPECT_EQ(guest::Read32(slot + fs::kFlags), 0u);
  EXPECT_EQ(guest::Read32(slot + fs::kLight), 0x4444u);
  EXPECT_EQ(F(slot + fs::kColourA), 1.0f);  // colours are the caller's
  Calls().clear();
  // Made active again so that the zero flags below prove the call cleared them, even though it
  // returns no slot.
  guest::Write32(slot + fs::kFlags, fs::kActive);
  EXPECT_EQ(CallCdecl(sub_0004F980, {record_, 0, 3}), 0u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"released(4444)"}));
  EXPECT_EQ(guest::Read32(slot + fs::kFlags), 0u);
}

}  // namespace
}  // namespace body_test
