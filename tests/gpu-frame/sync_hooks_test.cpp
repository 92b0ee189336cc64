// Locks, fences, flushes and push-buffer space. In the binary that defines
// the translated bodies the hooks continue into.
#include "runtime/cpu/routine_bodies.h"
#include "runtime/kernel/memory.h"
#include "tests/gpu-frame/frame_fixture.h"

D3D_HOOK(000F09E0);  // lock a resource's data
D3D_HOOK(000EFB10);  // insert a fence
D3D_HOOK(000EFEE0);  // kick off the push buffer
D3D_HOOK(000EFE80);  // make space

namespace {
int g_lock_bodies = 0;
}  // namespace

// A stand-in for the library's own lock body: six arguments, stdcall.
GUEST_BODY(000F09E0) {
  ++g_lock_bodies;
  ctx.eax = 0;
  ctx.esp += 4 + 24;
}

namespace frametest {
namespace {

using SyncHooks = FrameTest;

TEST_F(SyncHooks, LateLockReadsBackADrawnSurfaceThenRunsTheLibraryBody) {
  g_lock_bodies = 0;
  CreateDevice();
  CallStdcall(&sub_000ECAD0, {5, 0, 3});
  const uint32_t back = d3d::g_buffers[1];
  const int bodies_before = g_lock_bodies;
  CallStdcall(&sub_000F09E0, {back, 0, 0, 0, 0, 0});     // a plain lock: body only
  CallStdcall(&sub_000F09E0, {back, 0, 0, 0, 0, 0x20});  // a late lock
  EXPECT_EQ(g_lock_bodies - bodies_before, 2);
  Drain();
  // DeliverLate runs on the game's thread at once; the rest in order on the
  // render thread.
  std::vector<std::string> replayed;
  for (const auto& name : journal()->Names()) {
    if (name != "DeliverLate") replayed.push_back(name);
  }
  EXPECT_EQ(replayed, (std::vector<std::string>{"Init", "Draw", "Sync", "RecordLate"}));
  EXPECT_EQ(journal()->Count("DeliverLate"), 1u);
}

TEST_F(SyncHooks, FencesAndFlushesReachTheRecorder) {
  EXPECT_EQ(CallStdcall(&sub_000EFB10, {0}), 0u);  // no renderer yet
  CreateDevice();
  CallStdcall(&sub_000ECAD0, {5, 0, 3});
  const uint32_t fence = CallStdcall(&sub_000EFB10, {0});
  EXPECT_NE(fence, 0u);
  CallStdcall(&sub_000EFEE0, {});
  EXPECT_FALSE(d3d::g_backend->FencePending(fence));
  EXPECT_EQ(journal()->Count("Flush"), 1u);
}

TEST_F(SyncHooks, MakeSpaceWalksAndStartsThePushBufferAgain) {
  CreateDevice();
  const uint32_t start = d3d::g_scratch_push;
  // A begin, three position writes and an end in the library's push buffer.
  uint32_t at = start + 0x1000;
  guest::Write32(d3d::guest_data::kPushPut, start);
  const uint32_t words[] = {(1u << 18) | 0x17FC, 5, (3u << 18) | 0x1500, 0, 0, 0,
                            (1u << 18) | 0x17FC, 0};
  at = start;
  for (uint32_t w : words) {
    guest::Write32(at, w);
    at += 4;
  }
  guest::Write32(d3d::guest_data::kPushPut, at);
  EXPECT_EQ(CallStdcall(&sub_000EFE80, {}), start);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kPushPut), start);
  EXPECT_EQ(d3d::g_walk, start);
  Drain();
  EXPECT_EQ(journal()->Count("Draw"), 1u);
}

}  // namespace
}  // namespace frametest
