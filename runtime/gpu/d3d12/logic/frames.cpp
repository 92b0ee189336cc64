/*
 * Makes the CPU wait on fence values before a frame context is reused, and places uploads by
 * advancing an offset.
 */
#include "runtime/gpu/d3d12/logic/frames.h"

namespace gpu::d3d12 {

bool FrameContexts::Advance(FenceClock& fence) {
  ++counter_;
  const uint64_t wanted = fence_[Current()];
  if (wanted == 0 || fence.Completed() >= wanted) return false;
  fence.WaitFor(wanted);
  return true;
}

void FrameContexts::WaitAll(FenceClock& fence) {
  for (uint64_t value : fence_) {
    if (value != 0 && fence.Completed() < value) fence.WaitFor(value);
  }
}

UploadPlace PlaceUpload(uint64_t& used, uint64_t length, uint64_t alignment) {
  // The mask needs a power-of-two alignment: `used` 10 at alignment 256 gives offset 256.
  const uint64_t offset = (used + alignment - 1) & ~(alignment - 1);
  if (offset + length <= kUploadBytes) {
    used = offset + length;
    return {false, offset, 0};
  }
  const uint64_t own = (length + kOwnUploadGranule - 1) & ~(kOwnUploadGranule - 1);
  return {true, 0, own};
}

}  // namespace gpu::d3d12
