// What the recorder hands from the guest thread to the render thread: batches
// of compact commands whose payloads (state deltas, rectangles, indices, the
// gamma ramp) live in the batch's own byte array.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/gpu/state/state.h"

namespace gpu::recorder {

enum class CmdKind : uint8_t {
  kState = 0,       // delta records and shader switches
  kDraw = 1,        // a primitive, b start, c count, d 1 when indexed (indices in data)
  kClear = 2,       // a rectangle count, b flags, c colour, d stencil, e depth
  kCopy = 3,        // a count, b rectangle copy, c point copy; first -> second
  kPresent = 4,     // first surface
  kReadBack = 5,    // a guest address
  kRecordLate = 6,  // a guest address
  kFlush = 7,
  kGamma = 8,  // 768 ramp bytes in data
  kClearReport = 9,
  kGetReport = 10,  // a guest address
};

struct Cmd {
  CmdKind kind = CmdKind::kState;
  uint32_t a = 0, b = 0, c = 0, d = 0;
  uint32_t e = 0;  // also read as a float (the clear depth)
  uint32_t data_offset = 0;
  uint32_t data_length = 0;
  int32_t vertex_shader = -1;  // index into the batch's vertex shaders
  int32_t pixel_shader = -1;
  Surface first{};
  Surface second{};
};

// A state command's payload is a run of these, packed back to back: the
// header, then `length` bytes that replace the state's bytes at `offset`.
struct DeltaHeader {
  uint32_t offset;
  uint32_t length;
};

struct Batch {
  uint64_t number = 0;  // the fence that completes once this batch is replayed
  std::vector<Cmd> commands;
  std::vector<uint8_t> data;
  std::vector<std::shared_ptr<VertexShader>> vertex_shaders;
  std::vector<std::shared_ptr<PixelShader>> pixel_shaders;

  // Empties the batch for reuse, keeping its storage.
  void Recycle();
};

// What a wait of the guest thread was for; also the index of its time counter.
enum class WaitFor : uint8_t {
  kReadBack = 0,
  kResource = 1,
  kFence = 2,
  kFlush = 3,
  kCopy = 4,
  kNextFrame = 5,
};
constexpr unsigned kWaitKinds = 6;

}  // namespace gpu::recorder
