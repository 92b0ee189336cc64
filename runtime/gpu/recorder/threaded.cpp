#include "runtime/gpu/recorder/threaded.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/recorder/perf_counters.h"
#include "runtime/kernel/memory.h"

namespace gpu {

std::unique_ptr<Backend> CreateThreadedBackend(std::unique_ptr<Backend> inner) {
  return std::make_unique<recorder::Threaded>(std::move(inner));
}

}  // namespace gpu

namespace gpu::recorder {

namespace {

constexpr auto kStopGrace = std::chrono::milliseconds(500);

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Adds the time from construction to the recording counter.
class RecordTimer {
 public:
  RecordTimer() : start_(Now()) {}
  ~RecordTimer() { Stop(); }
  // Called before a wait, so that only recording is counted.
  void Stop() {
    if (start_ == 0) return;
    g_perf_capture_ns.fetch_add(static_cast<uint64_t>(Now() - start_), std::memory_order_relaxed);
    start_ = 0;
  }

 private:
  int64_t start_;
};

// A batch with room for a full run of draws, so that a batch taken from the
// pool for a busier part of the frame than before does not grow.
std::unique_ptr<Batch> NewBatch() {
  auto batch = std::make_unique<Batch>();
  batch->commands.reserve(2 * (kBatchCommandLimit + 1));
  batch->data.reserve(16384);
  return batch;
}

}  // namespace

Threaded::Threaded(std::unique_ptr<Backend> inner)
    : shared_(std::make_shared<Shared>()), ranges_(StateRanges()) {
  shared_->inner = std::move(inner);
  headers_.max_load_factor(1.0f);
  ring_base_ = mem::AllocSystem(kRingSize, 64);
  current_ = NewBatch();
  current_->number = batch_counter_ = 1;
  try {
    std::thread(RenderLoop, shared_).detach();
  } catch (const std::system_error& e) {
    throw std::system_error(e.code(), "thread constructor failed");
  }
}

Threaded::~Threaded() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->stop = true;
  shared_->work.notify_one();
  // A render thread stuck beyond the grace period keeps the shared block
  // (and with it the wrapped renderer) alive until it ends.
  shared_->done.wait_for(lock, kStopGrace, [&] { return shared_->exited; });
}

Cmd& Threaded::Add(CmdKind kind) {
  Cmd& cmd = current_->commands.emplace_back();
  cmd.kind = kind;
  return cmd;
}

uint64_t* Threaded::UseEntry(uint32_t resource) {
  auto& cached = use_cache_[(resource >> 3) & 63];
  if (cached.second != nullptr && cached.first == resource) return cached.second;
  uint64_t* entry = &use_[resource];
  cached = {resource, entry};
  return entry;
}

void Threaded::Use(uint32_t resource) {
  if (resource != 0) *UseEntry(resource) = current_->number;
}

void Threaded::MarkWritten(const Surface& surface) {
  written_[mem::VirtualFromPhysical(surface.data)] = true;
}

bool Threaded::Init(uint32_t width, uint32_t height) {
  return shared_->inner->Init(width, height);
}

void Threaded::Clear(const State& state, uint32_t count, const void* rects, uint32_t flags,
                     uint32_t color, float depth, uint32_t stencil) {
  RecordTimer timer;
  op_parts_ = 0;
  SendState(state);
  // The rectangles are copied now: the game may reuse their memory at once.
  uint32_t offset = 0, length = 0;
  if (count != 0 && rects != nullptr) {
    length = count * 16;  // the hooks checked count x 16 bytes of guest memory
    offset = Put(rects, length);
  }
  Cmd& cmd = Add(CmdKind::kClear);
  cmd.a = count;
  cmd.b = flags;
  cmd.c = color;
  cmd.d = stencil;
  cmd.e = std::bit_cast<uint32_t>(depth);
  cmd.data_offset = offset;
  cmd.data_length = length;
  Use(state.render_target.resource);
  Use(state.depth_surface.resource);
  if ((flags & 0xF0) != 0 && state.render_target.resource != 0) MarkWritten(state.render_target);
  // The depth buffer is read back too: the game reads depth values through a
  // lock (a light's visibility test).
  if ((flags & 0x03) != 0 && state.depth_surface.resource != 0) MarkWritten(state.depth_surface);
  op_parts_ = 0;
}

void Threaded::Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
                    const uint16_t* indices) {
  RecordTimer timer;
  op_parts_ = 0;
  SendState(state);
  uint32_t offset = 0;
  if (indices != nullptr) offset = Put(indices, size_t{count} * 2);
  Cmd& cmd = Add(CmdKind::kDraw);
  cmd.a = primitive;
  cmd.b = start;
  cmd.c = count;
  cmd.d = indices != nullptr ? 1 : 0;
  cmd.data_offset = offset;
  for (unsigned i = 0; i < kStages; ++i) {
    Use(state.textures[i]);
    Use(state.palettes[i]);
  }
  for (const StreamBinding& stream : state.streams) Use(stream.buffer);
  Use(state.render_target.resource);
  Use(state.depth_surface.resource);
  if (state.render_target.resource != 0) MarkWritten(state.render_target);
  if (state.depth_surface.resource != 0) MarkWritten(state.depth_surface);
  op_parts_ = 0;
  if (current_->commands.size() > kBatchCommandLimit) Submit();
}

void Threaded::CopyPart(const Surface& source, const Surface& destination, uint32_t count,
                        uint32_t rects, uint32_t points) {
  op_parts_ = 0;
  // Ring space first: taking it may submit the batch, and the command must
  // land in the batch that follows.
  uint32_t rect_copy = 0, point_copy = 0;
  if (count != 0 && rects != 0) {
    rect_copy = TakeRing((count * 16 + 31) & ~31u);
    std::memcpy(guest::Host(rect_copy), guest::Host(rects), count * 16);
  }
  if (count != 0 && points != 0) {
    point_copy = TakeRing((count * 8 + 31) & ~31u);
    std::memcpy(guest::Host(point_copy), guest::Host(points), count * 8);
  }
  Surface first = source, second = destination;
  first.resource = Header(source.resource);
  second.resource = Header(destination.resource);
  Cmd& cmd = Add(CmdKind::kCopy);
  cmd.a = count;
  cmd.b = rect_copy != 0 ? rect_copy : rects;
  cmd.c = point_copy != 0 ? point_copy : points;
  cmd.first = first;
  cmd.second = second;
  Use(source.resource);
  Use(destination.resource);
  if (destination.resource != 0) MarkWritten(destination);
  op_parts_ = 0;
}

void Threaded::Copy(const Surface& source, const Surface& destination, uint32_t count,
                    uint32_t rects, uint32_t points) {
  RecordTimer timer;
  const uint64_t n = (rects != 0 || points != 0) ? count : 0;
  if (rects != 0 && !guest::CheckRange(rects, n * 16, "recorder: copy rectangles")) return;
  if (points != 0 && !guest::CheckRange(points, n * 8, "recorder: copy points")) return;
  if (ring_base_ == 0 || n <= kCopyRectsPerCommand) {
    if (ring_base_ == 0) {
      // Without a ring the game's own arrays travel.
      Cmd& cmd = Add(CmdKind::kCopy);
      cmd.a = count;
      cmd.b = rects;
      cmd.c = points;
      cmd.first = source;
      cmd.second = destination;
      Use(source.resource);
      Use(destination.resource);
      if (destination.resource != 0) MarkWritten(destination);
      return;
    }
    CopyPart(source, destination, count, rects, points);
    return;
  }
  // Large arrays travel in pieces that each fit one part of the ring.
  for (uint64_t done = 0; done < n; done += kCopyRectsPerCommand) {
    const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(n - done, kCopyRectsPerCommand));
    CopyPart(source, destination, part, rects != 0 ? static_cast<uint32_t>(rects + done * 16) : 0,
             points != 0 ? static_cast<uint32_t>(points + done * 8) : 0);
  }
}

void Threaded::Present(const Surface& front) {
  RecordTimer timer;
  op_parts_ = 0;
  Surface surface = front;
  surface.resource = Header(front.resource);
  Add(CmdKind::kPresent).first = surface;
  Use(front.resource);
  op_parts_ = 0;
  const uint64_t number = Submit();
  timer.Stop();
  // The game runs at most one frame ahead of the screen.
  Wait(previous_present_, WaitFor::kNextFrame, nullptr);
  previous_present_ = number;
}

void Threaded::Sync(uint32_t address, uint32_t) {
  ReadBack(address, false);
}

void Threaded::SyncLate(uint32_t address) {
  if (!shared_->inner->DeliverLate(address)) {
    written_[address] = true;
    ReadBack(address, true);
  }
  Add(CmdKind::kRecordLate).a = address;
}

void Threaded::Flush() {
  Add(CmdKind::kFlush);
  Wait(Submit(), WaitFor::kFlush, "flush");
}

void Threaded::CaptureNextPresent() {
  Flush();
  shared_->inner->CaptureNextPresent();
}

bool Threaded::ReadCapture(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) {
  Flush();
  return shared_->inner->ReadCapture(pixels, width, height);
}

void Threaded::SetGamma(const uint8_t* ramp) {
  const uint32_t offset = Put(ramp, 768);
  Add(CmdKind::kGamma).data_offset = offset;
}

void Threaded::ClearReport() {
  Add(CmdKind::kClearReport);
}

void Threaded::GetReport(uint32_t address) {
  Add(CmdKind::kGetReport).a = address;
}

uint32_t Threaded::Fence() {
  return static_cast<uint32_t>(current_->number);
}

bool Threaded::FencePending(uint32_t fence) {
  return shared_->completed.load() < fence;
}

void Threaded::WaitFence(uint32_t fence) {
  Wait(fence, WaitFor::kFence, "fence");
}

bool Threaded::Busy(uint32_t resource) {
  const auto it = use_.find(resource);
  return it != use_.end() && shared_->completed.load() < it->second;
}

void Threaded::WaitResource(uint32_t resource) {
  const auto it = use_.find(resource);
  if (it != use_.end()) Wait(it->second, WaitFor::kResource, "resource");
}

uint64_t Threaded::Submit() {
  const uint64_t number = current_->number;
  largest_data_ = std::max(largest_data_, current_->data.size());
  largest_commands_ = std::max(largest_commands_, current_->commands.size());
  largest_shaders_ =
      std::max({largest_shaders_, current_->vertex_shaders.size(), current_->pixel_shaders.size()});
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->queue.push_back(std::move(current_));
  }
  shared_->work.notify_one();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->pool.empty()) {
      current_ = std::move(shared_->pool.back());
      shared_->pool.pop_back();
    }
  }
  if (!current_) current_ = NewBatch();
  // A batch that so far only took the quiet part of a frame gets room for the
  // busiest batch seen, so it does not grow later in a steady frame.
  current_->data.reserve(largest_data_);
  current_->commands.reserve(largest_commands_);
  current_->vertex_shaders.reserve(largest_shaders_);
  current_->pixel_shaders.reserve(largest_shaders_);
  current_->number = ++batch_counter_;
  // The operation being recorded now puts its command into this batch.
  for (uint32_t parts = op_parts_; parts != 0; parts &= parts - 1) {
    part_batch_[std::countr_zero(parts)] = current_->number;
  }
  return number;
}

void Threaded::Wait(uint64_t number, WaitFor kind, const char* label) {
  if (number == 0 || shared_->completed.load() >= number) return;
  if (number >= current_->number) number = Submit();
  const int64_t start = Now();
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->done.wait(lock, [&] { return shared_->completed.load() >= number; });
  }
  const uint64_t waited = static_cast<uint64_t>(Now() - start);
  g_perf_wait_ns.fetch_add(waited, std::memory_order_relaxed);
  g_perf_wait_kind_ns[static_cast<unsigned>(kind)].fetch_add(waited, std::memory_order_relaxed);
  if (label != nullptr) g_perf_waits.fetch_add(1, std::memory_order_relaxed);
}

void Threaded::ReadBack(uint32_t address, bool late) {
  const auto it = written_.find(address);
  if (it == written_.end() || !it->second) return;
  it->second = false;
  (late ? g_perf_sync_late : g_perf_sync_block).fetch_add(1, std::memory_order_relaxed);
  Add(CmdKind::kReadBack).a = address;
  Wait(Submit(), WaitFor::kReadBack, "read-back");
}

}  // namespace gpu::recorder
