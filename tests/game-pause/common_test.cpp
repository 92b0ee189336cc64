// What the three pause handlers share: pausing, the port lock, the frozen
// menu, the resume countdown and the end.
#include "tests/game-pause/pause_fixture.h"

GUEST_DECLARE(0007BAE0);  // frees the handler's block

namespace {

using namespace pause_test;

constexpr uint32_t kDown = 0x2, kStickDown = 0x20000;

class Common : public PauseTest {
 protected:
  // Installs the mode's handler, runs its first frame and pauses from
  // `port`; the handler's block.
  uint32_t Paused(int32_t mode, uint32_t port = 0) {
    const uint32_t block = Install(mode);
    Frame();
    if (port != 0) Port(0, 0);
    Port(port, 0x10);
    Frame(0x10);
    return block;
  }
};

TEST_F(Common, PortZeroKeepsTheLockWhenBothPressed) {
  const uint32_t block = Install(2);
  Frame();
  Port(0, 0x10);
  Port(1, 0x10);
  EXPECT_EQ(Frame(0x10), 15);
  EXPECT_EQ(guest::Read32(block + 40), 0u);
  EXPECT_EQ(Half(kPauseState), 15);
  // Port 1's presses no longer reach the menu; port 0's do.
  Port(0, 0);
  Port(1, 0, kDown, kDown);
  Frame(0, kDown, kDown);
  EXPECT_EQ(guest::Read8(block + 7), 1);
  Port(0, 0, kDown, kDown);
  Frame(0, kDown, kDown);
  EXPECT_EQ(guest::Read8(block + 7), 2);
}

TEST_F(Common, APauseFromAnUnnamedPortLocksNothing) {
  // Port 2 paused: no port record names it and the combined status word is
  // not negative, so every port drives the menu.
  const uint32_t block = Paused(3, 2);
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(block + 40)), -1);
  Port(1, 0, kDown, kDown);
  Frame(0, kDown, kDown);
  EXPECT_EQ(guest::Read8(block + 7), 2);
  // A negative status names the port by its complement.
  const uint32_t again = Install(2);
  Frame();
  guest::Write32(kPadRecord + 56, ~2u);
  Frame(0x10);
  guest::Write32(kPadRecord + 56, 0);
  EXPECT_EQ(guest::Read32(again + 40), 2u);
}

TEST_F(Common, AFrozenMenuReturnsThePauseWordAndKeepsItsCursor) {
  for (int32_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    const uint32_t block = Paused(mode);
    guest::Write8(block + 2, 248);
    guest::Write16(kPauseWord, 7);
    Port(0, 0x10, kStickDown | kDown, kStickDown | kDown);
    EXPECT_EQ(Frame(0x10, kStickDown | kDown, kStickDown | kDown), 7);
    EXPECT_EQ(guest::Read8(block + 7), 1);
    EXPECT_EQ(Half(kPauseState), 15);
    EXPECT_TRUE(Ops().empty() && Lines().empty());
    CallCdecl(sub_0007BAE0);
  }
}

TEST_F(Common, HeldFreezeButtonsSkipTheStepButNotThePresses) {
  const uint32_t block = Paused(2);
  g_trace.clear();
  Port(0, 0x200, 0x4000 | kDown, kDown);
  EXPECT_EQ(Frame(0x200, 0x4000 | kDown, kDown), 15);
  EXPECT_EQ(guest::Read8(block + 7), 1);
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(Sounds(), std::vector<uint32_t>{4});  // cancel resumed
  EXPECT_EQ(Half(kPauseState), -10);
}

TEST_F(Common, ResumeHoldsTheGameForTheModesFrames) {
  struct Case {
    int32_t mode;
    uint32_t resume;  // the press that resumes on item 1
    int frames;
  };
  for (const Case& c : {Case{1, 0x10, 4}, Case{2, 0x100, 10}, Case{3, 0x100, 10}}) {
    SCOPED_TRACE(c.mode);
    Paused(c.mode);
    EXPECT_EQ(Matching("preset 1").size(), c.mode == 1 ? 0u : 1u);
    g_trace.clear();
    Port(0, c.resume);
    EXPECT_EQ(Frame(c.resume), 15);
    for (int i = 1; i <= c.frames; ++i) {
      EXPECT_EQ(Frame(), 15);
      const bool last = i == c.frames;
      EXPECT_EQ(Matching("volume FFFFFFFF").size(), last && c.mode != 1 ? 1u : 0u) << i;
      EXPECT_EQ(Matching("preset 5E7").size(), last && c.mode != 1 ? 1u : 0u) << i;
    }
    EXPECT_EQ(Frame(), 0);
    CallCdecl(sub_0007BAE0);
  }
}

TEST_F(Common, TheEndFreesTheBlockAndLeaves) {
  const uint32_t before = FreeSize();
  const uint32_t block = Paused(1);
  guest::Write32(block + 32, 0x55);  // the result handed over
  Port(0, 0x10, 0x2000);
  Frame(0x10, 0x2000);
  EXPECT_EQ(Frame(), -1);
  EXPECT_EQ(FreeSize(), before);
  EXPECT_EQ(guest::Read32(kPageWord), 0x55u);
  EXPECT_EQ(guest::Read32(kHandler), 0u);
  EXPECT_EQ(guest::Read32(kBlock), 0u);
}

TEST_F(Common, AStateAboveTheTablesReturnsThePauseWord) {
  for (int32_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    const uint32_t block = Install(mode);
    guest::Write32(block + 28, 242);
    guest::Write16(kPauseWord, 9);
    Port(0, 0x10);
    EXPECT_EQ(Frame(0x10), 9);
    EXPECT_EQ(Half(kPauseState), 0);
    EXPECT_TRUE(g_trace.empty());
  }
}

}  // namespace
