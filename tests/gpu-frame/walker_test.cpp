// The push-buffer walker, game-written push blocks, immediate mode and draws
// from the game's memory.
#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/hle/d3d8/draw_paths.h"
#include "tests/gpu-frame/frame_fixture.h"

D3D_HOOK(000EF990);  // begin push block
D3D_HOOK(000EF9B0);  // end push block
D3D_HOOK(000EC970);  // draw from user memory

namespace frametest {
namespace {

using namespace std::chrono_literals;
using d3d::guest_data::kPushLimit;
using d3d::guest_data::kPushPut;

constexpr uint32_t kXyz = 0x002;  // flexible vertex format: a position of three floats

uint32_t Header(uint32_t method, uint32_t count, bool same = false) {
  return (count << 18) | method | (same ? 0x40000000u : 0u);
}

uint32_t F(float f) {
  return guest::F(f);
}

// Writes words at `at` and returns the address after them.
uint32_t Put(uint32_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    guest::Write32(at, w);
    at += 4;
  }
  return at;
}

std::vector<rectest::Call> Draws(rectest::Journal& journal) {
  std::vector<rectest::Call> draws;
  for (auto& call : journal.Calls()) {
    if (call.name == "Draw") draws.push_back(std::move(call));
  }
  return draws;
}

class Walker : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    CreateDevice();
  }
  // Writes commands where the library would and walks them.
  void WalkCommands(std::initializer_list<uint32_t> words) {
    const uint32_t end = Put(guest::Read32(kPushPut), words);
    guest::Write32(kPushPut, end);
    std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
    d3d::WalkToPut();
  }
  uint32_t BeginPush(uint32_t words) { return CallStdcall(&sub_000EF990, {words}); }
  void EndPush(uint32_t end) { EXPECT_EQ(CallStdcall(&sub_000EF9B0, {end}), end); }
};

TEST_F(Walker, InlineVerticesOnlyInsideAnInlinePrimitive) {
  state().vs_handle = kXyz;
  uint32_t at = BeginPush(64);
  at = Put(at, {Header(0x1818, 1), 0xAAAAAAAA});  // no primitive open: dropped
  at = Put(at, {Header(0x17FC, 1), 5});
  at = Put(at, {Header(0x1818, 6, true), F(1), F(2), F(3), F(4), F(5), F(6)});
  at = Put(at, {Header(0x17FC, 1), 0});
  EndPush(at);
  Drain();
  const auto draws = Draws(*journal());
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].a, 5u);
  EXPECT_EQ(draws[0].c, 2u);
  EXPECT_EQ(draws[0].state->streams[0].stride, 12u);
  EXPECT_EQ(guest::ReadF32(d3d::UpRing()), 1.0f);
  EXPECT_EQ(guest::ReadF32(d3d::UpRing() + 20), 6.0f);
}

TEST_F(Walker, NonIncrementingCommandStoresEveryWordInTheGameBlockOnly) {
  uint32_t at = BeginPush(8);
  at = Put(at, {Header(0x180C, 2, true), 7, 9});
  EndPush(at);
  EXPECT_EQ(state().Method(0x180C), 9u);
  state().Method(0x180C) = 1;
  WalkCommands({Header(0x180C, 2, true), 7, 9});
  EXPECT_EQ(state().Method(0x180C), 1u);
}

TEST_F(Walker, AttributeWritesAndWhenTheyMakeAVertex) {
  WalkCommands({Header(0x17FC, 1), 5, Header(0x194C, 1), 0x80FF0040});
  EXPECT_EQ(d3d::g_im_attr[3], (std::array<float, 4>{64 / 255.0f, 0.0f, 1.0f, 128 / 255.0f}));
  EXPECT_EQ(d3d::g_im_mask, 1u << 3);
  EXPECT_TRUE(d3d::g_im_vertices.empty());
  WalkCommands({Header(0x1500, 2), F(1), F(2)});
  EXPECT_TRUE(d3d::g_im_vertices.empty());
  WalkCommands({Header(0x1508, 1), F(3)});
  EXPECT_EQ(d3d::g_im_vertices.size(), 64u);
  EXPECT_EQ(d3d::g_im_vertices[3], 1.0f);  // w
}

// Attributes 0, 3 and 9 pack into 48-byte vertices; a second primitive with
// the same attributes draws with the same shader object.
TEST_F(Walker, ImmediatePrimitivePacksItsAttributes) {
  for (int primitive = 0; primitive < 2; ++primitive) {
    WalkCommands({Header(0x17FC, 1), 5});
    for (int v = 0; v < 3; ++v) {
      WalkCommands({Header(0x194C, 1), 0xFFFFFFFF, Header(0x1A90, 4), F(9), F(9), F(9), F(9),
                    Header(0x1500, 3), F(static_cast<float>(v)), F(0), F(0)});
    }
    WalkCommands({Header(0x17FC, 1), 0});
  }
  Drain();
  const auto draws = Draws(*journal());
  ASSERT_EQ(draws.size(), 2u);
  const auto& vs = draws[0].state->vs;
  ASSERT_NE(vs, nullptr);
  EXPECT_EQ(draws[0].c, 3u);
  EXPECT_EQ(vs->strides[0], 48u);
  EXPECT_EQ(vs->inputs[0].offset, 0u);
  EXPECT_EQ(vs->inputs[3].offset, 16u);
  EXPECT_EQ(vs->inputs[9].offset, 32u);
  EXPECT_EQ(vs->inputs[9].type, 0x42u);
  EXPECT_EQ(vs->inputs[1].stream, gpu::kNoStream);
  EXPECT_EQ(draws[1].state->vs, vs);
  EXPECT_EQ(state().vs, nullptr);  // the game's own shader is back
}

TEST_F(Walker, UserMemoryDrawReservesWholeSixtyFourByteBlocks) {
  const uint32_t vertices = Data(1200);
  CallStdcall(&sub_000EC970, {5, 100, vertices, 12});
  EXPECT_EQ(d3d::UpRingPosition(), 1216u);
}

TEST_F(Walker, PushBlockGrowsForLargeBlocksOnly) {
  BeginPush(1000);
  EXPECT_EQ(d3d::g_scratch_size, 0x200000u);
  EndPush(d3d::g_scratch_push);
  const uint32_t at = BeginPush(600000);
  EXPECT_EQ(d3d::g_scratch_size, 2404352u);
  EXPECT_EQ(at, d3d::g_scratch_push);
  EXPECT_EQ(guest::Read32(kPushLimit), at + 2404352 - 0x10000);
}

TEST_F(Walker, CallFormStopsTheBlockAndTheBufferIsReArmed) {
  state().vs_handle = kXyz;
  uint32_t at = BeginPush(64);
  at = Put(at, {Header(0x180C, 1), 3, 0x00000002, Header(0x180C, 1), 4});
  EndPush(at);
  EXPECT_EQ(state().Method(0x180C), 3u);
  EXPECT_EQ(guest::Read32(kPushPut), d3d::g_scratch_push);
  EXPECT_EQ(guest::Read32(kPushLimit), d3d::g_scratch_push + d3d::g_scratch_size - 0x10000);
  EXPECT_EQ(d3d::g_walk, d3d::g_scratch_push);
}

TEST_F(Walker, BlockEndPastThePushBufferIsClipped) {
  uint32_t at = BeginPush(8);
  Put(at, {Header(0x180C, 1), 5});
  EndPush(d3d::g_scratch_push + d3d::g_scratch_size + 0x10000000);
  EXPECT_EQ(state().Method(0x180C), 5u);
}

// The writer never enters the half of the ring that a batch the renderer has
// not finished still reads.
TEST_F(Walker, RingWriteIntoTheOtherHalfWaitsForItsFence) {
  std::vector<uint8_t> vertices(0x400000, 1);
  journal()->HoldNext("Draw");
  {
    std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
    d3d::DrawUp(5, 0x400000 / 16, vertices.data(), 16);
  }
  std::atomic<bool> done{false};
  std::thread second([&] {
    std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
    d3d::DrawUp(5, 0x400000 / 16, vertices.data(), 16);
    done = true;
  });
  ASSERT_TRUE(journal()->WaitHeld());
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(done);
  journal()->Release();
  second.join();
  EXPECT_TRUE(done);
}

// More than 4 MB: whole primitives per draw; strips overlap two vertices from
// an even start, fans repeat their first vertex.
TEST_F(Walker, LargeUserDrawsSplitIntoWholePrimitives) {
  journal()->keep_states = false;
  const uint32_t count = 300000;
  std::vector<uint32_t> vertices(count * 4);
  for (uint32_t i = 0; i < count; ++i) vertices[4 * i] = i;
  const struct {
    uint32_t type;
    std::vector<uint32_t> counts;
    uint32_t second_starts_with;
  } cases[] = {
      {6, {262142, 300000 - 262140}, 262140},  // triangle strip
      {7, {262143, 1 + 300000 - 262142}, 0},   // fan: the first vertex again
      {5, {262143, 300000 - 262143}, 262143},  // triangle list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const size_t before = Draws(*journal()).size();
    {
      std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
      d3d::DrawUp(c.type, count, vertices.data(), 16);
    }
    Drain();
    const auto draws = Draws(*journal());
    ASSERT_EQ(draws.size() - before, c.counts.size());
    for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(draws[before + i].c, c.counts[i]);
    // The last piece sits at the ring position before the end.
    const uint32_t last_bytes = (c.counts.back() * 16 + 63) & ~63u;
    EXPECT_EQ(guest::Read32(d3d::UpRing() + d3d::UpRingPosition() - last_bytes),
              c.second_starts_with);
  }
}

}  // namespace
}  // namespace frametest
