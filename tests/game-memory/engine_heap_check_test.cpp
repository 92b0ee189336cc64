// EngineHeapCheck reports the first broken invariant through DebugPrintf with
// the game's message and line. Here DebugPrintf is a fake that records the
// call and returns, so the test sees exactly which fault stopped the check.
#include <functional>
#include <vector>

#include "game/debug/debug_print.h"
#include "tests/game-memory/engine_arena.h"

namespace {
// Lays out three used blocks and two free ones, damages one link, size or index at a time, and
// compares the reported line and message with the expected pair. The replaced print routine stores
// its arguments in s_reports, which all cases share, so SetUp must empty it before each one. Check
// answers the arena's free bytes, or 0 after a fault.
struct Report {
  uint32_t format, line;
};
std::vector<Report> s_reports;
}  // namespace

extern "C" void sub_000339C0(X86Context& ctx, uint8_t*) {
  s_reports.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

namespace {

using game::engine_heap::Block;

class EngineHeapCheckTest : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    s_reports.clear();
    a_ = CallCdecl(sub_0001A7F0, {64}) - 32;
    b_ = CallCdecl(sub_0001A7F0, {64}) - 32;
    c_ = CallCdecl(sub_0001A7F0, {64}) - 32;
    d_ = CallCdecl(sub_0001A7F0, {64}) - 32;
    CallCdecl(sub_0001A7D0, {b_ + 32});  // free list: b, then the tail
    tail_ = Block{b_}.next();
  }
  uint32_t Check(uint32_t index) { return CallCdecl(sub_00033D40, {index}); }
  // A block at `at` chained after `owner`.
  void ChainAfter(uint32_t owner, uint32_t at, uint32_t size = 64) {
    // The new block gets a right back link, an ended chain and a valid size, so only its address
    // is left to fault.
    Block{owner}.next() = at;
    Block{at}.prev() = owner;
    Block{at}.next() = 0;
    Block{at}.size() = size;
  }

  uint32_t a_ = 0, b_ = 0, c_ = 0, d_ = 0, tail_ = 0;  // used a, c, d; free b
};

TEST_F(EngineHeapCheckTest, SoundArenaReportsNothingAndAnswersItsFreeBytes) {
  // The free blocks are b with 96 - 32 = 64 usable bytes and the tail with 65536 - 384 - 32 =
  // 65120.
  EXPECT_EQ(Check(arena_), kArenaBytes - 3 * 96 - 2 * 32);
  EXPECT_TRUE(s_reports.empty());
}

TEST_F(EngineHeapCheckTest, EachFaultStopsAtItsOwnLine) {
  struct Case {
    uint32_t line, format;
    std::function<void()> breaks;
    uint32_t index = 0;
  };
  // The end of the area given to sub_00033C70. A block at 0x20004 is past the arena but inside
  // that area, so it fails on its alignment instead.
  constexpr uint32_t kOutside = 0x80000;
  // The used list runs d, c, a and the free list b, tail. Both share message texts, so the line
  // tells them apart, as 905 and 923 do. A size of tail_ - b_ = 288 makes two free blocks touch
  // unmerged.
  const std::vector<Case> cases = {
      {893, 0x1411C8, [] { guest::Write32(game::engine_heap::kTable, 0); }},
      {894, 0x140EC8, [] {}, 4},
      {894, 0x140EC8, [] {}, 0xFFFFFFFF},
      {897, 0x1411A0, [] {}, 1},
      {899, 0x141150, [this] { Block{d_}.prev() = c_; }},
      {902, 0x140F8C, [this] { ChainAfter(a_, table_ + kOutside); }},
      {903, 0x1410CC, [this] { ChainAfter(a_, table_ + 0x20004); }},
      {904, 0x141080, [this] { Block{a_}.prev() = d_; }},
      {905, 0x141048, [this] { Block{c_}.size() = 32; }},
      {906, 0x141008, [this] { Block{c_}.size() = 80; }},
      {909, 0x140FCC, [this] { Block{c_}.size() = 2 * kArenaBytes; }},
      {917, 0x141108, [this] { Block{b_}.prev() = a_; }},
      {920, 0x140F8C, [this] { ChainAfter(tail_, table_ + kOutside); }},
      {921, 0x1410CC, [this] { ChainAfter(tail_, table_ + 0x20004); }},
      {922, 0x141080, [this] { Block{tail_}.prev() = a_; }},
      {923, 0x141048, [this] { Block{tail_}.size() = 32; }},
      {924, 0x141008, [this] { Block{tail_}.size() = 0x1010; }},
      {925, 0x140F00, [this] { Block{b_}.size() = tail_ - b_; }},
      {929, 0x140FCC, [this] { Block{tail_}.size() = 2 * kArenaBytes; }},
      {936, 0x140F60, [this] { Block{tail_}.size() -= 64; }},
  };
  for (const Case& c : cases) {
    // The lambdas capture only this, so they read the block addresses this call has just set.
    SetUp();
    c.breaks();
    EXPECT_EQ(Check(c.index), 0u) << c.line;
    ASSERT_EQ(s_reports.size(), 1u) << c.line;
    EXPECT_EQ(s_reports[0].line, c.line);
    EXPECT_EQ(s_reports[0].format, c.format) << c.line;
  }
}

}  // namespace
