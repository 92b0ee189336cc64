// Vertex and index assembly: one guest draw turned into vertex streams and an
// index list a host input assembler accepts. Guest data is read where it lies
// when its layout allows; otherwise the used vertices are converted on the CPU
// into four floats per register. Primitive types the host has no topology for
// (line loops, fans, quads, quad strips, polygons) become 32-bit index lists.
//
// Both renderers call Assemble on the render thread with the state the draw
// was recorded with; it keeps no state of its own, and reads guest memory as
// the console's graphics chip did, while the game runs on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/gpu/state/state.h"

namespace gpu {

// Guest primitive types.
enum Primitive : unsigned {
  kPoints = 1,
  kLines = 2,
  kLineLoop = 3,
  kLineStrip = 4,
  kTriangles = 5,
  kTriangleStrip = 6,
  kTriangleFan = 7,
  kQuads = 8,
  kQuadStrip = 9,
  kPolygon = 10,
};

// Host topologies.
enum Topology : uint8_t { kTopologyPoints = 0, kTopologyLines = 1, kTopologyTriangles = 2 };

// DXGI format of the CPU path's four floats per register.
constexpr uint8_t kFormatFloat4 = 2;

struct HostElement {
  uint8_t format;   // DXGI_FORMAT
  uint8_t stream;   // index of the host stream
  uint16_t offset;  // bytes inside the stream's vertex
};

struct HostStream {
  const uint8_t* data;  // guest memory, `gathered` or `converted`
  uint32_t size;        // bytes
  uint32_t stride;
};

// One draw's host-ready data. The caller owns it and reuses it from draw to
// draw, so its vectors keep their capacity in steady state.
struct Assembled {
  std::vector<float> converted;     // CPU path: four floats per fed register per vertex
  std::vector<uint32_t> indices32;  // rebuilt index list
  uint16_t input_mask = 0;          // bit r: vertex register r is fed
  uint32_t vertices = 0;            // vertices the vertex data holds
  uint8_t topology = kTopologyTriangles;
  uint8_t strip = 0;           // a line or triangle strip passed through as such
  uint8_t pretransformed = 0;  // the format code's positions are already transformed
  uint64_t conversions = 0;    // conversion code of register r in bits 4r..4r+3
  std::array<HostElement, 16> elements{};
  std::array<HostStream, 16> streams{};
  uint32_t stream_count = 0;
  const void* indices = nullptr;  // what to draw with, or null
  uint8_t indices16 = 0;          // `indices` are the guest's 16-bit ones (else `indices32`)
  uint32_t index_count = 0;
  uint32_t vertex_count = 0;                      // vertices to draw without indices
  int32_t index_bias = 0;                         // added by the renderer to every 16-bit index
  std::array<std::vector<uint8_t>, 16> gathered;  // per host stream, vertices in index order
  // The layout of the last flexible-vertex-format code assembled (an odd
  // code: none yet), worked out again only when the code changes.
  uint32_t fvf_code = 1;
  VertexShader fvf_layout;
};

// `indices`: `count` little-endian 16-bit guest indices, or null for `count`
// vertices from `start`. False when there is nothing to draw; `out` is then in
// its reset form.
bool Assemble(const State& state, unsigned type, unsigned start, unsigned count,
              const unsigned char* indices, Assembled& out);

// The vertex layout of a flexible-vertex-format code (every register on
// stream 0); returns the vertex size.
unsigned FvfInputs(unsigned fvf, VertexShader& shader);

}  // namespace gpu
