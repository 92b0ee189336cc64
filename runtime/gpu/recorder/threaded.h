// The recorder: the renderer the Direct3D replacements hold. Every call on the
// guest thread becomes a compact command in the current batch; whole batches
// go to the render thread, which replays them in order on the wrapped
// renderer. Batch numbers are the fences.
//
// Threads and ownership:
//  - The guest thread (one at a time, under the Direct3D replacements' lock)
//    owns the current batch, the shadow state, the header snapshots, the
//    snapshot ring's cursor, the resource-use map and the GPU-written set.
//  - The render thread owns the replay state and is the only caller of the
//    wrapped renderer, except for DeliverLate (guest thread, by contract).
//  - Everything the render thread touches (the wrapped renderer, the replay
//    state, the queue, the pool, the lock) sits in one shared block that
//    lives until both sides have let go, so a recorder destroyed while the
//    render thread is stuck never frees what that thread still uses. The
//    render thread destroys the wrapped renderer as it ends; the destructor
//    waits up to 500 ms for that.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/gpu/backend/backend.h"
#include "runtime/gpu/recorder/batch.h"
#include "runtime/gpu/recorder/state_ranges.h"

namespace gpu {

// Wraps an initialised renderer and starts the render thread.
std::unique_ptr<Backend> CreateThreadedBackend(std::unique_ptr<Backend> inner);

}  // namespace gpu

namespace gpu::recorder {

// The snapshot ring: guest system memory that holds copies of resource
// headers and of copy rectangles as they were when a command was recorded.
constexpr uint32_t kRingSize = 0x100000;
// A snapshot is re-written once the cursor has moved this far past it.
constexpr uint64_t kSnapshotReuse = 0x7FFFF;
// The ring is watched in parts: before the cursor enters a part it waits for
// the newest batch that used a slot there.
constexpr uint32_t kRingPart = 0x10000;
constexpr uint32_t kRingParts = kRingSize / kRingPart;
// Copy arrays larger than one part travel as several copy commands.
constexpr uint32_t kCopyRectsPerCommand = kRingPart / 16;
// A draw that leaves more commands than this in the batch submits it.
constexpr size_t kBatchCommandLimit = 255;

// What the render thread shares with the guest thread.
struct Shared {
  std::unique_ptr<Backend> inner;
  State replay;  // the render thread's state, rebuilt from state commands
  std::mutex mutex;
  std::condition_variable work;  // a batch was queued, or stop was set
  std::condition_variable done;  // a batch was replayed, or the thread ended
  // Submitted batches, oldest at `head` (a vector so that a steady frame
  // allocates nothing).
  std::vector<std::unique_ptr<Batch>> queue;
  size_t head = 0;
  std::vector<std::unique_ptr<Batch>> pool;  // replayed, ready for reuse
  std::atomic<uint64_t> completed{0};        // number of the last replayed batch
  bool stop = false;
  bool exited = false;
};

// The render thread's loop: replays batches until stopped with an empty queue.
void RenderLoop(std::shared_ptr<Shared> shared);
// Replays one batch on the wrapped renderer.
void Replay(Shared& shared, const Batch& batch);

class Threaded final : public Backend {
 public:
  explicit Threaded(std::unique_ptr<Backend> inner);
  ~Threaded() override;
  Threaded(const Threaded&) = delete;
  Threaded& operator=(const Threaded&) = delete;

  bool Init(uint32_t width, uint32_t height) override;
  void Clear(const State& state, uint32_t count, const void* rects, uint32_t flags, uint32_t color,
             float depth, uint32_t stencil) override;
  void Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
            const uint16_t* indices) override;
  void Copy(const Surface& source, const Surface& destination, uint32_t count, uint32_t rects,
            uint32_t points) override;
  void Present(const Surface& front) override;
  void Sync(uint32_t address, uint32_t size) override;
  void SyncLate(uint32_t address) override;
  void Flush() override;
  void SetGamma(const uint8_t* ramp) override;
  void ClearReport() override;
  void GetReport(uint32_t address) override;
  uint32_t Fence() override;
  bool FencePending(uint32_t fence) override;
  void WaitFence(uint32_t fence) override;
  bool Busy(uint32_t resource) override;
  void WaitResource(uint32_t resource) override;
  // Both wait until the render thread has replayed everything recorded, so
  // the wrapped renderer is touched while that thread is idle.
  void CaptureNextPresent() override;
  bool ReadCapture(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) override;

  // For inspection: the batch being recorded, the ring and the written set.
  const Batch& current() const { return *current_; }
  uint32_t ring_base() const { return ring_base_; }
  uint64_t ring_position() const { return ring_pos_; }
  bool GpuWritten(uint32_t address) const {
    const auto it = written_.find(address);
    return it != written_.end() && it->second;
  }

  // The machinery under the operations (public for the tests of its rules).
  uint32_t Header(uint32_t resource);
  uint32_t Put(const void* bytes, size_t length);
  void SendState(const State& state);
  uint64_t Submit();
  void Wait(uint64_t number, WaitFor kind, const char* label);
  void ReadBack(uint32_t address, bool late);

 private:
  struct HeaderCopy {
    uint32_t address = 0;
    uint64_t position = 0;  // ring position just after the copy; 0 = never written
    std::array<uint8_t, 20> bytes{};
  };
  struct Translated {
    std::array<uint32_t, kStages> textures, palettes;
    std::array<StreamBinding, kStreams> streams;
    Surface render_target, depth_surface;
  };

  void Delta(void* shadow, const void* current, size_t length);
  Cmd& Add(CmdKind kind);
  // Takes `size` bytes of the ring (not crossing its end) after waiting for
  // every batch that still uses the parts entered; returns the guest address.
  uint32_t TakeRing(uint32_t size);
  void NoteRingUse(uint32_t address, uint32_t size);
  void Use(uint32_t resource);
  uint64_t* UseEntry(uint32_t resource);
  void MarkWritten(const Surface& surface);
  void Translate(const State& state, Translated& out);
  void CopyPart(const Surface& source, const Surface& destination, uint32_t count, uint32_t rects,
                uint32_t points);

  std::shared_ptr<Shared> shared_;
  std::vector<StateRange> ranges_;
  std::unordered_map<uint32_t, HeaderCopy> headers_;
  std::array<std::pair<uint32_t, HeaderCopy*>, 64> header_cache_{};
  std::array<std::pair<uint32_t, uint64_t*>, 64> use_cache_{};
  uint32_t ring_base_ = 0;
  uint64_t ring_pos_ = 0;
  std::array<uint64_t, kRingParts> part_batch_{};  // newest batch using each part
  uint32_t part_entered_ = 0;
  // Parts used by the operation being recorded: when taking ring space
  // submits the batch midway, its command lands in the next batch, so those
  // parts then belong to that batch.
  uint32_t op_parts_ = 0;
  std::unique_ptr<Batch> current_;
  State shadow_;
  std::unordered_map<uint32_t, uint64_t> use_;  // resource -> last batch using it
  // Surface data the GPU renders into, true until read back. Entries stay
  // once made, so a frame that reads back a surface allocates nothing.
  std::unordered_map<uint32_t, bool> written_;
  // The most data, commands and shader switches a batch has held.
  size_t largest_data_ = 0;
  size_t largest_commands_ = 0;
  size_t largest_shaders_ = 0;
  uint64_t batch_counter_ = 0;
  uint64_t previous_present_ = 0;
};

}  // namespace gpu::recorder
