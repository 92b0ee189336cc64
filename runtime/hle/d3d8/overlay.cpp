/*
 * Converts packed YUV movie frames to 32-bit colour in guest memory and holds the calling thread
 * to a 30 Hz schedule. DrawOverlay clips the two surfaces to their common size, skips a frame
 * whose signature matches the last, and otherwise converts row by row. It remembers that frame in
 * unlocked statics, so calls must not overlap; the hooks in present.cpp hold g_lock.
 */
#include "runtime/hle/d3d8/overlay.h"

#include <algorithm>
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/kernel/memory.h"
#include "runtime/platform/threads.h"

namespace d3d {

bool g_overlay_enabled = false;
uint32_t g_overlay_surface = 0;

namespace {

constexpr int64_t kMoviePeriodNs = 33'333'333;

uint8_t Clamp(int32_t v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Studio-range BT.601 in integers.
void Pixel(int32_t y, int32_t u, int32_t v, uint8_t out[4]) {
  // The constant folds in the 16 and 128 offsets and 128 for rounding: y 16, u 128 gives (4768 +
  // 66048 - 70688) >> 8 = 0.
  out[0] = Clamp((298 * y + 516 * u - 70688) >> 8);
  out[1] = Clamp((298 * y - 100 * u - 208 * v + 34784) >> 8);
  out[2] = Clamp((298 * y + 409 * v - 56992) >> 8);
  out[3] = 255;
}

struct Plane {
  uint32_t memory, width, height, pitch;
};

Plane Describe(uint32_t surface, uint32_t pitch_default) {
  gpu::TextureDesc desc;
  if (!gpu::Describe(surface, desc)) {
    return {mem::VirtualFromPhysical(guest::Read32(surface + 4)), 640, 480, pitch_default};
  }
  return {mem::VirtualFromPhysical(guest::Read32(surface + 4)), desc.width, desc.height,
          desc.pitch};
}

}  // namespace

void ConvertPair(const uint8_t yuyv[4], uint8_t out[8]) {
  Pixel(yuyv[0], yuyv[1], yuyv[3], out);
  Pixel(yuyv[2], yuyv[1], yuyv[3], out + 4);
}

void DrawOverlay(uint32_t source, uint32_t destination) {
  static uint32_t s_last_s = 0, s_last_dst = 0;
  static uint64_t s_last_sig = 0;
  if (source == 0 || destination == 0) return;
  if (!guest::CheckRange(source, 20, "d3d: overlay surface") ||
      !guest::CheckRange(destination, 20, "d3d: overlay target")) {
    return;
  }
  const Plane src = Describe(source, 1280), dst = Describe(destination, 2560);
  const uint32_t rows = std::min(src.height, dst.height);
  const uint32_t columns = std::min(src.width, dst.width);
  if (rows == 0 || columns == 0) return;
  // Source pairs are read whole, so 639 columns need 1280 source bytes per row but 2556
  // destination bytes.
  if (!guest::CheckRange(src.memory, uint64_t{src.pitch} * rows, "d3d: overlay frame") ||
      !guest::CheckRange(dst.memory, uint64_t{dst.pitch} * rows, "d3d: overlay target memory") ||
      uint64_t{(columns + 1) & ~1u} * 2 > src.pitch || uint64_t{columns} * 4 > dst.pitch) {
    return;
  }
  // A cheap signature: the movie player updates the overlay more often than
  // the video changes.
  uint64_t signature = guest::Read64(src.memory);
  if (rows >= 11) {
    signature ^= guest::Read64(src.memory + src.pitch * (rows / 2) + (columns & ~7u));
  }
  if (source == s_last_s && destination == s_last_dst && signature == s_last_sig) return;
  // Stored only after the checks above, so a rejected frame is tried again on the next call.
  s_last_s = source;
  s_last_dst = destination;
  s_last_sig = signature;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = guest::Host(src.memory + src.pitch * y);
    uint8_t* out = guest::Host(dst.memory + dst.pitch * y);
    for (uint32_t x = 0; x < columns; x += 2) {
      uint8_t pair[8];
      ConvertPair(in + 2 * x, pair);
      std::memcpy(out + 4 * x, pair, x + 1 < columns ? 8 : 4);
    }
  }
}

int64_t NextMovieDeadline(int64_t next, int64_t now) {
  // A slightly late deadline keeps the cadence: at now 100 ms, next 90 gives 123.3. With next 30,
  // even 63.3 is over a period old, so the schedule restarts at 100.
  if (next > now + kMoviePeriodNs || next + kMoviePeriodNs < now - kMoviePeriodNs) return now;
  return next + kMoviePeriodNs;
}

void PaceMovie30() {
  static int64_t s_next = platform::MonotonicNs();
  s_next = NextMovieDeadline(s_next, platform::MonotonicNs());
  // Sleeps in 1 ms steps until about 2 ms remain, then yields, since a sleep may wake late.
  while (platform::MonotonicNs() + 2'000'000 < s_next) {
    platform::SleepUntilNs(platform::MonotonicNs() + 1'000'000);
  }
  while (platform::MonotonicNs() < s_next) platform::YieldThread();
}

}  // namespace d3d
