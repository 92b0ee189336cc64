// Decisions of clears and copies between guest surfaces: rectangles at the
// render scale, clear values, how a copy is made and how finely a copy
// between render scales samples.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/gpu/d3d12/logic/draw_rules.h"
#include "runtime/gpu/state/state.h"

namespace gpu::d3d12 {

// A guest rectangle on a host target: times k = scaled width / width,
// truncated, then clamped to the target.
IntRect HostRect(const IntRect& guest, double k, uint32_t scaled_width, uint32_t scaled_height);

// The host rectangles of a clear: each guest rectangle, or the guest
// viewport when there are none. `rects` are host copies of the guest's
// {x1, y1, x2, y2} records.
std::vector<IntRect> ClearRects(const State& state, uint32_t count, const IntRect* rects, double k,
                                uint32_t scaled_width, uint32_t scaled_height);

// Depth is cleared within 0..1; the stencil takes the low byte.
float ClearDepth(float depth);

// What a copy is made from: a target the GPU has drawn is copied on the GPU;
// otherwise (an idle target, or no target) guest memory is the truth.
enum class CopyPath { kTarget, kIdleTarget, kMemory };
CopyPath ChooseCopy(bool source_target, bool drawn);
const char* CopyPathName(CopyPath path);

// Bilinear samples per axis of a blit from a target at one render scale
// into a target at another, so that shrinking averages what it drops.
uint32_t CopySamples(uint32_t src_scaled_width, uint32_t src_width, uint32_t dst_scaled_width,
                     uint32_t dst_width);

// One box of a same-format GPU copy: source box and destination point on
// the host targets; `copy` false when nothing of it lands in the destination.
struct CopyBox {
  bool copy;
  uint32_t left, top, right, bottom;
  uint32_t x, y;
};
// `rect` (left, top, right, bottom) and `point` as the guest stored them
// (taken as unsigned); `point` null keeps the rectangle's own position.
CopyBox SameFormatBox(const uint32_t rect[4], const uint32_t* point, double k,
                      uint32_t src_scaled_width, uint32_t src_scaled_height,
                      uint32_t dst_scaled_width, uint32_t dst_scaled_height);

}  // namespace gpu::d3d12
