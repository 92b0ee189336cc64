// A steady frame allocates nothing on the recording thread: batches, their
// arrays and the maps are all reused.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "tests/gpu-recorder/recorder_fixture.h"

namespace {
thread_local bool t_counting = false;
std::atomic<uint64_t> g_allocations{0};
}  // namespace

void* operator new(size_t size) {
  if (t_counting) g_allocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers come from this form; every form that the
// replaced deletes free must come from malloc too.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (t_counting) g_allocations.fetch_add(1);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace rectest {
namespace {

using SteadyFrame = RecorderTest;

TEST_F(SteadyFrame, AllocatesNothingOnTheRecordingThread) {
  journal_->keep_states = false;
  Start();
  const uint32_t tex = Resource(0x80100000), vb = Resource(0x80200000);
  const gpu::Surface back{Resource(0x00300000), 0x00300000};
  uint16_t indices[36] = {};
  auto shader = std::make_shared<gpu::VertexShader>();
  auto frame = [&] {
    gpu::State s;
    s.render_target = back;
    s.streams[0] = {vb, 32};
    rec().Clear(s, 0, nullptr, 0xF3, 0, 1.0f, 0);
    for (int i = 0; i < 600; ++i) {
      s.textures[0] = i % 2 ? tex : 0;
      s.render_states[i % 50] = i;
      s.vs = i % 3 ? shader : nullptr;
      rec().Draw(s, 5, 0, 36, indices);
    }
    rec().Sync(0x80300000, 0);
    rec().Present(back);
  };
  for (int i = 0; i < 3; ++i) frame();
  // The renderer is held on one frame's present while the next frame is
  // recorded up to its read-back: the most batches a steady frame can have in
  // flight are in flight at once, so the pool reaches that size whatever the
  // machine's speed.
  journal_->HoldNext("Present");
  std::thread release([&] {
    journal_->WaitHeld();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    journal_->Release();
  });
  frame();
  frame();
  release.join();
  for (int i = 0; i < 3; ++i) frame();
  t_counting = true;
  const uint64_t before = g_allocations.load();
  for (int i = 0; i < 3; ++i) frame();
  const uint64_t after = g_allocations.load();
  t_counting = false;
  EXPECT_EQ(after - before, 0u);
}

}  // namespace
}  // namespace rectest
