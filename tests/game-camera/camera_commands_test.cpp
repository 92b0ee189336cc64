// The camera command family on a bare script program, and the per-frame
// update dispatcher.
#include <gtest/gtest.h>

#include "game/pads/pad_words.h"
#include "tests/game-camera/camera_fixture.h"
#include "tests/game-camera/scripted_neighbours.h"
#include "tests/game-script/families_fixture.h"

// Builds camera instructions for a script program, runs them through the family's entry and checks
// the returned instruction pointer, the register bank and the camera record. A test encodes an
// instruction, appends its inline words and only then calls Run, which finishes the image; an
// answer of 0 means the script thread is held. The second fixture calls the per-frame dispatcher
// on a record and varies its mode, flags and update count, the pause word, the debug options and
// the pads. Both fixtures start from a record made by the game's own initialiser and a status
// height of zero.
GUEST_DECLARE(000D4C90);
GUEST_DECLARE(0003F0D0);
GUEST_DECLARE(00079E00);

namespace {

using namespace camera;
using camera_test::Point;
using scriptbuild::Emitted;
using scriptbuild::Operand;

constexpr uint32_t kCameraFamily = 0xD4C90;
constexpr uint32_t kSceneView = 0x5A5A0;  // what the view entry's stand-in answers

class CameraCommands : public camera_test::CameraTestOn<script_test::FamilyTest> {
 protected:
  void SetUp() override {
    CameraTestOn::SetUp();
    camera_test::g_status_height = 0.0f;
    r_ = NewRecord();
  }
  // Register k holding `value`, as an operand.
  Operand At(uint32_t k, uint32_t value) const {
    // The value goes into the bank at once, not when the instruction runs, so a second operand
    // built on the same register replaces the first.
    guest::Write32(bank_ + 4 * k, value);
    return scriptbuild::R(k);
  }
  uint32_t Reg(uint32_t k) const { return guest::Read32(bank_ + 4 * k); }
  uint32_t Run(const Emitted& e) {
    img().Finish();
    return CallCdecl(sub_000D4C90, {bare_.env, bank_, e.ip});
  }
  // The instruction for `body` with operands A = record (or value) and B.
  Emitted OpAB(uint32_t body, uint32_t a, uint32_t b) {
    return img().Op(kCameraFamily, body, At(1, a), At(2, b));
  }
  Emitted OpB(uint32_t body, uint32_t b) { return img().Op(kCameraFamily, body, At(2, b)); }
  // Going through uint16_t stops a negative low half from sign-extending over the high one:
  // Halves(10, -1) is 0xFFFF000A.
  static uint32_t Halves(int16_t low, int16_t high) {
    return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
  }
  uint32_t r_ = 0;
};

TEST_F(CameraCommands, RecordBodies) {
  // Take hands out zeroed memory, so the field of view of 17294 checked below must have been
  // written by the instruction.
  const uint32_t fresh = Take(512);
  Emitted e = OpAB(0xD4CB0, fresh, 7);
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Reg(19), fresh);
  EXPECT_EQ(Reg(21), fresh);
  EXPECT_EQ(Word(fresh + kFov), 17294);
  e = OpAB(0xD4D1C, r_, 3);
  // A non-zero count makes the reset to 0 visible.
  guest::Write32(r_ + kUpdateCount, 5);
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Word(r_ + kMode), 3);
  EXPECT_EQ(Word(r_ + kUpdateCount), 0);
  // Discarding two words of the script stack leaves the operands alone.
  const uint32_t sp = Reg(23);
  e = OpAB(0xD4F4B, 0x1111, 0x2222);
  EXPECT_EQ(Run(e), e.end);
  // Register 23 is the script stack pointer; two discarded words of 4 bytes move it up by 8.
  EXPECT_EQ(Reg(23), sp + 8);
  EXPECT_EQ(Reg(1), 0x1111u);
  EXPECT_EQ(Reg(2), 0x2222u);
  e = OpB(0xD5210, 0);
  EXPECT_EQ(Run(e), e.end);
  // The answer comes from the sub_0003E210 defined at the end of the file and lands in both result
  // registers.
  EXPECT_EQ(Reg(19), kSceneView);
  EXPECT_EQ(Reg(21), kSceneView);
}

TEST_F(CameraCommands, InlineValues) {
  // Both angles are stored negated and the distance is scaled by this factor: 40 x 0.5 = 20. One
  // half is exact in binary, so the points can be compared for equality.
  WriteFloats(kDistanceUnits, {0.5f});
  struct Case {
    uint32_t body, polar;
  } polars[] = {{0xD4FE4, kEyeToPolar},
                {0xD503A, kTargetToPolar},
                {0xD5164, kEyeFromPolar},
                {0xD51BA, kTargetFromPolar}};
  for (const Case& c : polars) {
    const Emitted e = OpB(c.body, r_);
    img().Word(guest::F(1.5f));
    img().Word(guest::F(-2.0f));
    img().Word(guest::F(40.0f));
    EXPECT_EQ(Run(e), e.end + 12) << std::hex << c.body;
    EXPECT_EQ(Get(r_ + c.polar), (Point{-1.5f, 2.0f, 20.0f})) << std::hex << c.body;
  }
  struct Timing {
    uint32_t body, first;
  } timings[] = {{0xD5090, kEyePathStart}, {0xD50DF, kTargetPathStart}};
  for (const Timing& t : timings) {
    const Emitted e = OpB(t.body, r_);
    // Two inline words carry four signed halves, low half first. Each is widened to 32 bits and
    // stored 8 bytes after the one before.
    img().Word(Halves(10, -1));
    img().Word(Halves(4, 300));
    EXPECT_EQ(Run(e), e.end + 8) << std::hex << t.body;
    EXPECT_EQ(Word(r_ + t.first), 10);
    EXPECT_EQ(Word(r_ + t.first + 8), -1);  // 0xFFFF
    EXPECT_EQ(Word(r_ + t.first + 16), 4);
    EXPECT_EQ(Word(r_ + t.first + 24), 300);
  }
}

TEST_F(CameraCommands, TheWaitHoldsWhileAMaskedBitIsSet) {
  guest::Write32(r_ + kPathFlags, kEyeRunning);
  struct Case {
    uint32_t mask;
    bool waits;
  } cases[] = {{0, false}, {kTargetRunning, false}, {kEyeRunning, true}, {0xFFFFFFFF, true}};
  for (const Case& c : cases) {
    const Emitted e = OpB(0xD512E, r_);
    img().Word(c.mask);
    // The wait tests the path flags against the inline mask. A common bit answers 0; otherwise the
    // script goes on past the 4-byte mask. A mask of 0 therefore never waits.
    EXPECT_EQ(Run(e), c.waits ? 0 : e.end + 4) << c.mask;
  }
}

TEST_F(CameraCommands, PointsArePlacedByTheAttachMatrix) {
  // Three rows of four with the translation last: a full transform takes (x, y, z) to (z + 5, y +
  // 6, -x + 7).
  WriteFloats(r_ + kAttachMatrix, {0, 0, 1, 5, 0, 1, 0, 6, -1, 0, 0, 7});
  WriteFloats(r_ + kEyeToPolar, {0, 0, 10});
  const uint32_t dir = Put({});
  // The expected offset for angles 0, 0 and distance 10 is taken from the game's own polar
  // routine, so the comparisons can be exact.
  CallCdecl(sub_00079E00, {dir, 0, 0, guest::F(10)});
  const Point d = Get(dir);
  Emitted e = OpB(0xD4E39, r_);
  EXPECT_EQ(Run(e), e.end);
  EXPECT_EQ(Get(r_ + kScratchPoint), (Point{d.x + 5, d.y + 6, d.z + 7}));
  // Without this bit only the translation was added; with it the offset is also turned by the
  // matrix.
  guest::Write32(r_ + kPathFlags, kEyeRelative);
  e = OpB(0xD4E39, r_);
  Run(e);
  EXPECT_EQ(Get(r_ + kScratchPoint), (Point{d.z + 5, d.y + 6, -d.x + 7}));
  // The target's point follows its own bit.
  WriteFloats(r_ + kTargetToPolar, {0, 0, 10});
  e = OpB(0xD4EE4, r_);
  Run(e);
  EXPECT_EQ(Get(r_ + kScratchPoint), (Point{d.x + 5, d.y + 6, d.z + 7}));
}

TEST_F(CameraCommands, AttachingTakesTheNodesInline) {
  camera_test::g_status_height = 4.0f;
  const uint32_t actor = Take(0x200);
  const Emitted e = OpAB(0xD4F7A, r_, actor);
  img().Word(Halves(-1, -1));
  EXPECT_EQ(Run(e), e.end + 4);
  EXPECT_EQ(guest::Read32(r_ + kAttachActor), actor);
  EXPECT_EQ(Word(r_ + kAttachNodeA), -1);
  EXPECT_EQ(Word(r_ + kAttachNodeB), -1);
  // Byte 28 is element 7, the y translation, which holds the scripted height of 4; byte 20 is
  // element 5, on the diagonal.
  EXPECT_EQ(guest::ReadF32(r_ + kAttachMatrix + 28), 4.0f);
  EXPECT_EQ(guest::ReadF32(r_ + kAttachMatrix + 20), 1.0f);
}

TEST_F(CameraCommands, UnknownEntriesRunThatCodeAndHighSubOpsHoldTheThread) {
  // Static because a lambda with a capture could not be passed as a plain function; it is cleared
  // by hand since a static is initialised only once.
  static uint32_t s_seen;
  s_seen = 0;
  RegisterGuest(0x50010, [](X86Context& ctx, uint8_t*) {
    s_seen = guest::Arg(ctx, 2);
    ctx.eax = 0x1234;
    guest::Return(ctx);
  });
  const uint32_t ip = img().Raw(tables().Op(kCameraFamily), 19);
  guest::Write32(0xD5244 + 4 * 19, 0x50010);
  img().Finish();
  EXPECT_EQ(CallCdecl(sub_000D4C90, {bare_.env, bank_, ip}), 0x1234u);
  EXPECT_EQ(s_seen, ip);
  const uint32_t high = img().Raw(tables().Op(kCameraFamily), 20);
  img().Finish();
  EXPECT_EQ(CallCdecl(sub_000D4C90, {bare_.env, bank_, high}), 0u);
}

class CameraDispatcher : public camera_test::CameraTest {
 protected:
  void SetUp() override {
    camera_test::CameraTest::SetUp();
    camera_test::g_status_height = 0.0f;
    // Cases in code order: free camera, path, combatant, nothing; modes 0..3
    // pick the free camera, nothing, the path and the combatant camera.
    WriteTable(0x3F198, {0x3F100, 0x3F130, 0x3F110, 0x3F120});
    r_ = NewRecord();
  }
  void Update() { CallCdecl(sub_0003F0D0, {r_, 0}); }
  // Pad states are 64 bytes apart, so this reaches port 1 and leaves port 0 at rest.
  static void Port1Stick(float y) { WriteFloats(kPadStates + 64 + 16, {y}); }
  uint32_t r_ = 0;
};

TEST_F(CameraDispatcher, PausedOnlyThePadCameraRuns) {
  Port1Stick(1.0f);  // the free camera's port 1 widens the view
  guest::Write16(kPauseWord, 15);
  guest::Write16(kDebugOptions, 0);
  Update();
  EXPECT_EQ(Word(r_ + kFov), 17294);
  EXPECT_EQ(Word(r_ + kUpdateCount), 0);
  // A stick at 1 widens the view by 2 x 182 = 364 an update, so two updates give 17294 + 728 =
  // 18022.
  guest::Write16(kDebugOptions, 1);
  Update();
  Update();
  EXPECT_EQ(Word(r_ + kFov), 17294 + 4 * 182);
  guest::Write16(kPauseWord, 1);  // another pause: nothing
  Update();
  EXPECT_EQ(Word(r_ + kFov), 17294 + 4 * 182);
}

TEST_F(CameraDispatcher, TheToggleButtonFlipsThePadCamera) {
  guest::Write16(kDebugOptions, 1);
  guest::Write16(kPauseWord, 1);
  guest::Write32(pads::PlayerState(1) + pads::word::kPressed, 0x2000);
  Update();
  EXPECT_EQ(guest::Read32(r_ + kFlags) & kPadCamera, uint32_t{kPadCamera});
  // The pressed word is still set, so this update counts as another press and clears the flag
  // again.
  Update();
  EXPECT_EQ(guest::Read32(r_ + kFlags) & kPadCamera, 0u);
}

TEST_F(CameraDispatcher, FirstUpdateWorkRunsOncePerReset) {
  const uint32_t a0 = Take(0x200), a1 = Take(0x200);
  // The model only has to be non-zero here; with the state words clear the focus comes from the
  // actor's position.
  for (uint32_t a : {a0, a1}) guest::Write32(a + kActorModel, 1);
  Set(a0 + kActorPosition, {-10, 0, 0});
  Set(a1 + kActorPosition, {10, 0, 0});
  guest::Write32(r_ + kActors, a0);
  guest::Write32(r_ + kActors + 4, a1);
  guest::Write32(r_ + kMode, 3);
  guest::Write32(r_ + kFlags, kFovFollowsDistance);
  Update();  // the combatant set-up with 0 clears the distance flag
  EXPECT_EQ(guest::Read32(r_ + kFlags), 0u);
  EXPECT_EQ(Word(r_ + kUpdateCount), 1);
  EXPECT_EQ(Get(r_ + kTarget), (Point{0, 5, 0}));  // the combatant camera ran
  // The flag is put back as a marker: it survives an ordinary update and is cleared when the
  // set-up runs again.
  guest::Write32(r_ + kFlags, kFovFollowsDistance);
  Update();
  EXPECT_EQ(guest::Read32(r_ + kFlags), uint32_t{kFovFollowsDistance});
  guest::Write32(r_ + kFlags, kFovFollowsDistance | kReinitialise);
  Update();
  EXPECT_EQ(guest::Read32(r_ + kFlags), 0u);
  // The count is 2 after three updates, so it does not count every frame.
  EXPECT_EQ(Word(r_ + kUpdateCount), 2);
}

TEST_F(CameraDispatcher, ModesOfFourAndAboveDoNothing) {
  // The last mode is negative as a signed number, so a signed comparison with 4 would let it
  // through to the table.
  for (uint32_t mode : {4u, 100u, 0x80000000u}) {
    const uint32_t r = NewRecord();
    guest::Write32(r + kMode, mode);
    // A count of 1 keeps the first-update work from touching the record, and the stick would show
    // up in the field of view if the free camera ran.
    guest::Write32(r + kUpdateCount, 1);
    Port1Stick(1.0f);
    const auto before = Bytes(r, 512);
    CallCdecl(sub_0003F0D0, {r, 0});
    EXPECT_EQ(Bytes(r, 512), before) << mode;
  }
  // Mode 0 through the table is the free camera.
  guest::Write32(r_ + kUpdateCount, 1);
  Update();
  EXPECT_EQ(Word(r_ + kFov), 17294 + 2 * 182);
}

}  // namespace

// Takes the place of the scene view entry at link time, so it needs this exact name with C
// linkage, outside the unnamed namespace. The answer goes back in eax.
extern "C" void sub_0003E210(X86Context& ctx, uint8_t*) {
  ctx.eax = kSceneView;
  guest::Return(ctx);
}
