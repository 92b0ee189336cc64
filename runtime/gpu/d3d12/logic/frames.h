// Frame bookkeeping of the Direct3D 12 renderer: three frame contexts in
// flight, each with its share of the descriptor ring and its upload buffer.
// Nothing a submitted frame may still read is handed out again: a frame
// context is reused only after its fence, and a full ring or a full upload
// buffer first submits the frame's commands and waits for them.
#pragma once

#include <cstdint>

namespace gpu::d3d12 {

constexpr unsigned kFrames = 3;
constexpr uint32_t kRingPerFrame = 32768;          // shader-visible descriptors per frame
constexpr uint64_t kUploadBytes = 0x4000000;       // each frame's upload buffer
constexpr uint64_t kUploadSubmitMark = 0x3800000;  // a draw starting above it submits first
constexpr uint64_t kOwnUploadGranule = 0x10000;  // a request that does not fit gets its own buffer

// The GPU's progress as the frame bookkeeping needs it: the renderer's
// fence, or a fake in tests.
class FenceClock {
 public:
  virtual uint64_t Completed() = 0;
  // Returns once the fence has reached `value`.
  virtual void WaitFor(uint64_t value) = 0;

 protected:
  ~FenceClock() = default;
};

class FrameContexts {
 public:
  unsigned Current() const { return static_cast<unsigned>(counter_ % kFrames); }
  uint64_t Counter() const { return counter_; }
  uint64_t FenceOf(unsigned frame) const { return fence_[frame]; }
  // The current frame's latest submission will be complete at `value`.
  void Submitted(uint64_t value) { fence_[Current()] = value; }
  // Moves to the next frame context, first waiting until the GPU has finished
  // the commands the context held the last time. True when it had to wait.
  bool Advance(FenceClock& fence);
  // Waits for every frame still in flight (before swap-chain buffers go).
  void WaitAll(FenceClock& fence);

 private:
  uint64_t counter_ = 0;
  uint64_t fence_[kFrames] = {};  // 0: never submitted
};

// One frame's share of the shader-visible descriptor heap: descriptors
// frame × 32,768 up to the next frame's first.
class DescriptorRing {
 public:
  // True when n more descriptors fit into this frame's share.
  bool Fits(uint32_t n) const { return used_ + static_cast<uint64_t>(n) <= kRingPerFrame; }
  // The heap index of n consecutive descriptors. `submit_and_wait` runs first
  // when they do not fit: once the frame's commands have executed, its share
  // starts again at its first descriptor.
  template <class SubmitAndWait>
  uint32_t Take(unsigned frame, uint32_t n, SubmitAndWait&& submit_and_wait) {
    if (!Fits(n)) {
      submit_and_wait();
      used_ = 0;
    }
    const uint32_t first = frame * kRingPerFrame + used_;
    used_ += n;
    return first;
  }
  void Reset() { used_ = 0; }
  uint32_t Used() const { return used_; }

 private:
  uint32_t used_ = 0;
};

// Where an upload of `length` bytes goes in the frame's buffer.
struct UploadPlace {
  bool own_buffer;    // too large for what is left: a buffer of its own
  uint64_t offset;    // in the frame's buffer (0 for an own buffer)
  uint64_t own_size;  // the own buffer's size, rounded up to 64 KB
};

// `used` advances only for uploads placed in the frame's buffer.
UploadPlace PlaceUpload(uint64_t& used, uint64_t length, uint64_t alignment);
// Checked at the start of each draw: above the mark, the frame submits and
// waits so that the whole buffer is free again.
inline bool UploadNearlyFull(uint64_t used) {
  return used > kUploadSubmitMark;
}

}  // namespace gpu::d3d12
