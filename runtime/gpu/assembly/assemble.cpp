/*
 * Turns one guest draw into host vertex streams, register elements and an index list. Assemble
 * resets the output, picks the vertex layout, works out the vertex range the draw reads and
 * collects the registers whose stream has a buffer. If the host can read all of them as they lie,
 * streams are used in place or gathered in index order; a single unsuitable register sends the
 * whole draw through conversion to four floats. Both paths check the guest range before they read
 * vertices.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/assembly/element_convert.h"
#include "runtime/gpu/assembly/primitives.h"
#include "runtime/gpu/declarations/declaration.h"
#include "runtime/kernel/memory.h"

namespace gpu {

namespace {

// How a host input assembler reads a guest data type: the DXGI format (0 =
// it cannot), the conversion code the vertex program applies afterwards, and
// the bytes one element occupies in that format.
struct HostFormatInfo {
  uint8_t format, conversion, size;
};

struct HostFormatRow {
  uint8_t type;
  HostFormatInfo info;
};
constexpr HostFormatRow kHostFormats[] = {
    {0x11, {58, 0, 2}},  // R16_SNORM
    {0x12, {41, 0, 4}},  // R32_FLOAT
    {0x14, {61, 0, 1}},  // R8_UNORM
    {0x15, {59, 2, 2}},  // R16_SINT
    {0x16, {42, 4, 4}},  // R32_UINT
    {0x21, {37, 0, 4}},  // R16G16_SNORM
    {0x22, {16, 0, 8}},  // R32G32_FLOAT
    {0x24, {49, 0, 2}},  // R8G8_UNORM
    {0x25, {38, 2, 4}},  // R16G16_SINT
    {0x31, {13, 1, 8}},  // R16G16B16A16_SNORM
    {0x32, {6, 0, 12}},  // R32G32B32_FLOAT
    {0x34, {28, 1, 4}},  // R8G8B8A8_UNORM
    {0x35, {14, 3, 8}},  // R16G16B16A16_SINT
    {0x40, {87, 0, 4}},  // B8G8R8A8_UNORM
    {0x41, {13, 0, 8}},  // R16G16B16A16_SNORM
    {0x42, {2, 0, 16}},  // R32G32B32A32_FLOAT
    {0x44, {28, 0, 4}},  // R8G8B8A8_UNORM
    {0x45, {14, 2, 8}},  // R16G16B16A16_SINT
    {0x72, {6, 5, 12}},  // R32G32B32_FLOAT
};

// The rows by type byte, for one look-up per element.
constexpr std::array<HostFormatInfo, 256> kHostFormatByType = [] {
  // Types without a row keep format 0, which makes ReadsDirectly turn them down.
  std::array<HostFormatInfo, 256> by_type{};
  for (const HostFormatRow& row : kHostFormats) by_type[row.type] = row.info;
  return by_type;
}();

HostFormatInfo HostFormat(unsigned type) {
  // Types are wider than a byte, so the bound keeps larger values from indexing past the table.
  return type < kHostFormatByType.size() ? kHostFormatByType[type] : HostFormatInfo{0, 0, 0};
}

// A fed vertex register.
struct Feed {
  unsigned reg;
  uint32_t stream;  // guest stream
  uint32_t type;
  uint32_t offset;
  uint32_t stride;
  uint32_t data;  // guest virtual address of the stream's vertex 0
};

// With this bit set the handle means a program and state.vs holds its layout; with it clear the
// handle itself is the format code.
constexpr uint32_t kProgramHandleBit = 1;
constexpr unsigned kPretransformed = 4;
// HostElement::offset has 16 bits, so a larger offset could not be stored there.
constexpr uint32_t kMaxOffset = 0xFFFF;
constexpr uint32_t kCpuLines = 32;
std::atomic<uint32_t> g_cpu_lines{0};

// a × b, saturated above 4 GB (anything there is refused anyway).
uint64_t Span(uint64_t a, uint64_t b) {
  constexpr uint64_t kPast = guest::kSpaceSize + 1;
  // A full-width product instead of a division: this runs for every stream
  // of every draw.
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return product > kPast ? kPast : static_cast<uint64_t>(product);
}

// Keeps fvf_code and fvf_layout, which form a cache across draws. Old entries in elements, streams
// and gathered also stay; input_mask and stream_count tell which ones count.
void Reset(Assembled& out) {
  out.converted.clear();
  out.indices32.clear();
  out.input_mask = 0;
  out.vertices = 0;
  out.topology = kTopologyTriangles;
  out.strip = 0;
  out.pretransformed = 0;
  out.conversions = 0;
  out.stream_count = 0;
  out.indices = nullptr;
  out.indices16 = 0;
  out.index_count = 0;
  out.vertex_count = 0;
  out.index_bias = 0;
}

// Wipes what a half-finished path has already written, so that a false result comes with the reset
// form.
bool Fail(Assembled& out) {
  Reset(out);
  return false;
}

// The offset must be a multiple of the element size, capped at 4: an 8-byte element at offset 6
// fails (6 & 3 = 2), a 2-byte one passes (6 & 1 = 0). A stride of 0, where every vertex reads the
// same bytes, also goes to the CPU path.
bool ReadsDirectly(const Feed& f) {
  const HostFormatInfo host = HostFormat(f.type);
  // Element sizes up to 4 are 1, 2 or 4 bytes: the alignment is a mask.
  return f.stride != 0 && f.stride % 4 == 0 && host.format != 0 && f.offset <= kMaxOffset &&
         (f.offset & (std::min<uint32_t>(host.size, 4) - 1)) == 0;
}

// One draw: its indices, their smallest and largest value, and the vertex
// range [first, first + range) it reads.
struct Draw {
  unsigned type, start, count;
  const unsigned char* indices;
  uint32_t lo, hi;
  // 64 bits wide because base vertex plus index can exceed 32 bits.
  uint64_t range, first;
  uint32_t base_vertex;
};

// Call this only once indices32 is complete, since growing the vector afterwards could move the
// storage that out.indices points to. An empty list counts as nothing to draw.
bool Finish(Assembled& out) {
  out.indices = out.indices32.data();
  out.index_count = static_cast<uint32_t>(out.indices32.size());
  out.indices16 = 0;
  return out.index_count != 0 || Fail(out);
}

bool AssembleDirect(const Draw& d, const Feed* feeds, unsigned fed, Assembled& out) {
  // Sparse indices are cheaper to copy vertex by vertex: with 100 indices, gathering starts once
  // the range exceeds 1424 vertices.
  const bool gather = d.indices != nullptr && 4 * uint64_t{d.count} + 1024 < d.range;
  // Maps a guest stream to its host stream, -1 while unassigned, so registers on the same guest
  // stream share one host stream and one copy.
  int host_of[kStreams];
  std::fill(std::begin(host_of), std::end(host_of), -1);
  for (unsigned j = 0; j < fed; ++j) {
    const Feed& f = feeds[j];
    // Covers vertex 0 up to the last one used: first 10, range 5 and stride 24 check 360 bytes.
    if (!guest::CheckRange(f.data, Span(f.stride, d.first + d.range), "vertex: stream")) {
      return Fail(out);
    }
    int& host = host_of[f.stream];
    if (host < 0) {
      host = static_cast<int>(out.stream_count++);
      HostStream& s = out.streams[host];
      if (gather) {
        std::vector<uint8_t>& copy = out.gathered[host];
        copy.resize(size_t{d.count} * f.stride);
        // Copy i holds the vertex of index i, so repeated indices are duplicated and the draw then
        // needs no index list.
        for (unsigned i = 0; i < d.count; ++i) {
          const uint64_t vertex = uint64_t{IndexAt(d.indices, i)} + d.base_vertex;
          std::memcpy(copy.data() + size_t{f.stride} * i,
                      guest::Host(static_cast<uint32_t>(f.data + f.stride * vertex)), f.stride);
        }
        s = {copy.data(), static_cast<uint32_t>(copy.size()), f.stride};
      } else {
        s = {guest::Host(static_cast<uint32_t>(f.data + f.stride * d.first)),
             static_cast<uint32_t>(d.range * f.stride), f.stride};
      }
    }
    const HostFormatInfo format = HostFormat(f.type);
    out.elements[f.reg] = {format.format, static_cast<uint8_t>(host),
                           static_cast<uint16_t>(f.offset)};
    // Four bits per register: code 2 on register 3 adds 0x2000.
    out.conversions |= uint64_t{format.conversion} << (4 * f.reg);
  }
  out.vertices = gather ? d.count : static_cast<uint32_t>(d.range);

  unsigned least = 0;
  switch (d.type) {
    case kPoints:
      out.topology = kTopologyPoints;
      least = 1;
      break;
    case kLines:
    case kLineStrip:
      out.topology = kTopologyLines;
      least = 2;
      break;
    case kTriangles:
    case kTriangleStrip:
      out.topology = kTopologyTriangles;
      least = 3;
      break;
    default: {
      // Gathered vertices already lie in index order, so their positions are simply 0, 1, 2 and so
      // on. Otherwise lo is subtracted, because the host stream starts at the smallest index used.
      const VertexPositions x{gather ? nullptr : d.indices, gather ? 0 : d.lo};
      out.topology = RebuildIndices(d.type, d.count, x, out.indices32);
      return Finish(out);
    }
  }
  out.strip = (d.type == kLineStrip || d.type == kTriangleStrip) ? 1 : 0;
  if (d.indices != nullptr && !gather) {
    out.indices = d.indices;
    out.indices16 = 1;
    out.index_count = d.count;
    // The stream starts at vertex base_vertex + lo, so with lo 100 the guest index 105 must fetch
    // host vertex 5.
    out.index_bias = -static_cast<int32_t>(d.lo);
  } else {
    out.vertex_count = d.count;
  }
  // Fewer vertices than one primitive needs means there is nothing to draw.
  return d.count >= least || Fail(out);
}

bool AssembleOnCpu(const Draw& d, const Feed* feeds, unsigned fed, Assembled& out) {
  // Only the used vertices are converted when the indices are sparse.
  const bool per_index = d.indices != nullptr && 2 * uint64_t{d.count} + 64 < d.range;
  // With per_index set, slot s holds the vertex of index s; otherwise it holds vertex first + s.
  const uint64_t n = per_index ? d.count : d.range;
  for (unsigned j = 0; j < fed; ++j) {
    const Feed& f = feeds[j];
    // Ends at the last byte read, not at a full stride: three vertices from 0 with stride 16,
    // offset 12 and a 4-byte element give 12 + 32 + 4 = 48.
    const uint64_t end = f.offset + Span(f.stride, d.first + d.range - 1) + ConvertedBytes(f.type);
    if (!guest::CheckRange(f.data, end, "vertex: converted stream")) return Fail(out);
  }
  out.vertices = static_cast<uint32_t>(n);
  out.converted.resize(n * fed * 4);
  // Taken after the resize, which may move the storage.
  float* converted = out.converted.data();
  for (unsigned j = 0; j < fed; ++j) {
    const Feed& f = feeds[j];
    for (uint64_t s = 0; s < n; ++s) {
      const uint64_t vertex =
          per_index ? uint64_t{d.base_vertex} + IndexAt(d.indices, static_cast<unsigned>(s))
                    : d.first + s;
      const uint32_t at = static_cast<uint32_t>(f.data + f.offset + f.stride * vertex);
      // Registers are interleaved per vertex: with three fed, feed 1 of vertex 2 starts at float 4
      // * (2 * 3 + 1) = 28.
      ConvertElement(f.type, guest::Host(at), converted + 4 * (s * fed + j));
    }
    // The conversion code stays 0 from Reset, as the floats are already in their final form.
    out.elements[f.reg] = {kFormatFloat4, 0, static_cast<uint16_t>(16 * j)};
  }
  out.stream_count = 1;
  out.streams[0] = {reinterpret_cast<const uint8_t*>(converted),
                    static_cast<uint32_t>(out.converted.size() * sizeof(float)) & ~3u, 16 * fed};
  const VertexPositions x{per_index ? nullptr : d.indices, per_index ? 0 : d.lo};
  out.topology = RebuildIndices(d.type, d.count, x, out.indices32);
  return Finish(out);
}

}  // namespace

bool Assemble(const State& state, unsigned type, unsigned start, unsigned count,
              const unsigned char* indices, Assembled& out) {
  Reset(out);
  // A count of 0 must stop here, because count - 1 below would wrap around.
  if (type < kPoints || type > kPolygon || count == 0) return false;

  const VertexShader* layout = state.vs.get();
  if (state.vs_handle & kProgramHandleBit) {
    if (layout == nullptr) return false;
  } else {
    // A format code has its low bit clear here, so the initial fvf_code of 1 cannot match and the
    // first such draw fills the layout.
    if (out.fvf_code != state.vs_handle) {
      FvfInputs(state.vs_handle, out.fvf_layout);
      out.fvf_code = state.vs_handle;
    }
    layout = &out.fvf_layout;
    out.pretransformed = (state.vs_handle & 0xE) == kPretransformed ? 1 : 0;
  }

  // The bounds 0 and count - 1 serve draws without indices. Indices 7, 5, 9 with base vertex 100
  // give lo 5, hi 9, range 5 and first 105.
  Draw d{type, start, count, indices, 0, count - 1, 0, 0, state.base_vertex};
  if (indices != nullptr) IndexRange(indices, count, d.lo, d.hi);
  d.range = uint64_t{d.hi} - d.lo + 1;
  d.first = indices != nullptr ? uint64_t{state.base_vertex} + d.lo : start;

  Feed feeds[kStreams];
  unsigned fed = 0;
  for (unsigned r = 0; r < layout->inputs.size(); ++r) {
    const VertexInput& in = layout->inputs[r];
    if (static_cast<int32_t>(in.stream) < 0 || in.stream >= kStreams) continue;
    if (in.type == 0 || in.type == kTypeNone) continue;
    const StreamBinding& binding = state.streams[in.stream];
    if (binding.buffer == 0) continue;
    if (!guest::CheckRange(binding.buffer, 8, "vertex: buffer header")) return Fail(out);
    // A stride set on the stream wins; the layout's own applies only when that is 0.
    const uint32_t stride = binding.stride != 0 ? binding.stride : layout->strides[in.stream];
    // The header's second word holds a physical address, translated here because the later checks
    // and reads use virtual ones.
    const uint32_t data = mem::VirtualFromPhysical(guest::Read32(binding.buffer + 4));
    feeds[fed++] = {r, in.stream, in.type, in.offset, stride, data};
    out.input_mask |= static_cast<uint16_t>(1u << r);
  }
  if (fed == 0) return Fail(out);

  for (unsigned j = 0; j < fed; ++j) {
    const Feed& f = feeds[j];
    if (ReadsDirectly(f)) continue;
    if (logx::FirstFew(g_cpu_lines, kCpuLines)) {
      logx::Write(logx::kTrace, "vertex: converted on the CPU: v%d type %02X offset %u stride %u",
                  static_cast<int>(f.reg), f.type, f.offset, f.stride);
    }
    return AssembleOnCpu(d, feeds, fed, out);
  }
  return AssembleDirect(d, feeds, fed, out);
}

}  // namespace gpu
