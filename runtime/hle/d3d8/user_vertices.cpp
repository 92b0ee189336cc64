// Vertices from the game's own memory: each draw copies them into a ring of
// guest memory, so the render thread reads them after the game has moved on.
// The ring's two halves alternate; the writer waits for the renderer before
// it enters the half it last left.
#include <algorithm>
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/draw_paths.h"
#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/frame_fields.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/threads/thread.h"

namespace d3d {

namespace {

uint32_t g_up_ring = 0;
uint32_t g_up_header = 0;
uint32_t g_up_pos = 0;
uint32_t g_up_fence[2] = {};

// Primitive types.
constexpr uint32_t kPoints = 1, kLines = 2, kLineLoop = 3, kLineStrip = 4, kTriangles = 5,
                   kTriangleStrip = 6, kTriangleFan = 7, kQuads = 8, kQuadStrip = 9, kPolygon = 10;

bool EnsureRing() {
  if (g_up_ring != 0) return true;
  g_up_ring = mem::AllocContiguous(kUpRingSize, 0, 0xFFFFFFFF, 4096);
  g_up_header = mem::AllocSystem(20, 16);
  if (g_up_ring == 0 || g_up_header == 0) {
    X86Context* ctx = kernel::Current() != nullptr ? kernel::Current()->ctx : nullptr;
    if (ctx != nullptr) Need(*ctx, 0, "the ring of vertices from user memory");
    return false;
  }
  guest::Fill(g_up_header, 0, 20);
  guest::Write32(g_up_header, 1);  // a vertex buffer
  return true;
}

// Copies the pieces (at most 4 MB together) into the ring and draws them.
struct Piece {
  const uint8_t* bytes;
  uint32_t length;
};
void UploadAndDraw(uint32_t type, uint32_t count, uint32_t stride, const Piece* pieces,
                   size_t piece_count) {
  uint32_t length = 0;
  for (size_t i = 0; i < piece_count; ++i) length += pieces[i].length;
  const uint32_t aligned = (length + 63) & ~63u;
  const uint32_t previous_half = g_up_pos >= 1 ? (g_up_pos - 1) >> kUpHalfShift : 1;
  const uint32_t start = g_up_pos + aligned <= kUpRingSize ? g_up_pos : 0;
  const uint32_t next_half = (start + aligned - 1) >> kUpHalfShift;
  if (next_half != previous_half) {
    g_up_fence[previous_half] = g_backend->Fence();
    g_backend->WaitFence(g_up_fence[next_half]);
  }
  uint32_t at = g_up_ring + start;
  for (size_t i = 0; i < piece_count; ++i) {
    std::memcpy(guest::Host(at), pieces[i].bytes, pieces[i].length);
    at += pieces[i].length;
  }
  g_up_pos = start + aligned;
  guest::Write32(g_up_header + 4, mem::PhysicalFromVirtual(g_up_ring + start));

  const gpu::StreamBinding saved = g_state.streams[0];
  g_state.streams[0] = {g_up_header, stride};
  g_backend->Draw(g_state, type, 0, count, nullptr);
  g_state.streams[0] = saved;
}

// Data over 4 MB: draws of whole primitives, each at most 4 MB. Lists are
// cut at primitive boundaries; strips overlap the previous piece (by two
// vertices from an even start, so triangles keep their winding); fans and
// polygons repeat their first vertex; a line loop becomes line strips, the
// last one closed with the first vertex.
void DrawInPieces(uint32_t type, uint32_t count, const uint8_t* v, uint32_t stride) {
  if (kUpMaxDraw / stride < 8) return;            // vertices too large to split
  const uint32_t most = kUpMaxDraw / stride - 1;  // room for one repeated vertex
  uint32_t unit = 1, overlap = 0;
  bool fan = false, loop = false;
  switch (type) {
    case kPoints:
      break;
    case kLines:
      unit = 2;
      break;
    case kTriangles:
      unit = 3;
      break;
    case kQuads:
      unit = 4;
      break;
    case kLineStrip:
      overlap = 1;
      break;
    case kLineLoop:
      overlap = 1;
      loop = true;
      break;
    case kTriangleStrip:
    case kQuadStrip:
      unit = 2;
      overlap = 2;
      break;
    case kTriangleFan:
    case kPolygon:
      fan = true;
      overlap = 1;
      break;
    default:
      return;
  }
  const uint32_t per = most / unit * unit;
  for (uint32_t first = 0;;) {
    const bool repeat = fan && first != 0;
    const uint32_t take = std::min(per - (repeat ? 1 : 0), count - first);
    const bool last = first + take >= count;
    Piece pieces[3];
    size_t n = 0;
    if (repeat) pieces[n++] = {v, stride};
    pieces[n++] = {v + static_cast<size_t>(first) * stride, take * stride};
    if (loop && last) pieces[n++] = {v, stride};
    const uint32_t vertices = take + (repeat ? 1 : 0) + (loop && last ? 1 : 0);
    UploadAndDraw(loop ? kLineStrip : type, vertices, stride, pieces, n);
    if (last) break;
    first += take - overlap;
  }
}

}  // namespace

uint32_t UpRing() {
  return g_up_ring;
}
uint32_t UpRingPosition() {
  return g_up_pos;
}
void ResetUpRing() {
  g_up_pos = 0;
  g_up_fence[0] = g_up_fence[1] = 0;
}

void DrawUp(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
  if (stride == 0 || count == 0 || !g_backend) return;
  SyncDeferred();
  if (!EnsureRing()) return;
  const uint64_t length = static_cast<uint64_t>(count) * stride;
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  if (length > kUpMaxDraw) {
    DrawInPieces(type, count, bytes, stride);
    return;
  }
  const Piece piece{bytes, static_cast<uint32_t>(length)};
  UploadAndDraw(type, count, stride, &piece, 1);
}

void SyncDeferred() {
  for (uint32_t i = 0; i < 44; ++i) {
    g_state.render_states[92 + i] = guest::Read32(frame_fields::kRenderShadowDeferred + 4 * i);
  }
  for (uint32_t s = 0; s < gpu::kStages; ++s) {
    for (uint32_t i = 0; i < 22; ++i) {
      g_state.texture_states[s][i] = guest::Read32(guest_data::StageShadow(s, i));
    }
  }
}

}  // namespace d3d
