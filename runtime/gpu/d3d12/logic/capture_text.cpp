/*
 * Turns the state of a frame capture into bytes and text: a bitmap header, the path of the
 * capture's folder and the description of each draw. DrawLine gives a draw's one-line summary, and
 * SmallDrawDetails gives text that begins with its own line break, so it can follow that line
 * directly. Both format their numbers through Append, and assembled vertices go through
 * AppendVertex. The functions return their results and write no file; the one thing kept between
 * calls is the folder that CaptureDir reads from the environment.
 */
#include "runtime/gpu/d3d12/logic/capture_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gpu::d3d12 {
namespace {

// Stores the lowest byte first whatever the host's byte order: 54 becomes 36 00 00 00 in
// hexadecimal.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Declared apart from its definition because GCC does not take this attribute on a definition;
// with it the compiler checks the arguments against the format.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the whole text would have had, not what fitted. The append below
  // therefore stops at 511 characters, leaving out the terminator, and a negative result adds
  // nothing.
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0)
    out.append(line,
               static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// One float of an assembled vertex: converted data holds four floats per
// register; raw streams are read through each fed register's element.
void AppendVertex(std::string& out, const Assembled& a, uint32_t vertex) {
  out += " [";
  // Counts only the registers that are fed, because converted data packs them without gaps.
  unsigned slot = 0;
  for (unsigned r = 0; r < 16; ++r) {
    if (!(a.input_mask >> r & 1)) continue;
    float v[4] = {0, 0, 0, 0};
    if (!a.converted.empty()) {
      const unsigned fed = static_cast<unsigned>(__builtin_popcount(a.input_mask));
      // With registers 0 and 3 fed (mask 0x9), register 3 of vertex 1 has slot 1 and starts at
      // float (1 * 2 + 1) * 4 = 12.
      const size_t at = (static_cast<size_t>(vertex) * fed + slot) * 4;
      if (at + 4 <= a.converted.size()) std::memcpy(v, &a.converted[at], sizeof v);
    } else {
      const HostElement& e = a.elements[r];
      const HostStream& s = a.streams[e.stream];
      // Computed in 64 bits so that a large vertex number cannot wrap past the size check. When
      // the sixteen bytes do not fit in the stream, the zeros set above are printed.
      const uint64_t at = static_cast<uint64_t>(vertex) * s.stride + e.offset;
      if (s.data && at + sizeof v <= s.size) std::memcpy(v, s.data + at, sizeof v);
    }
    for (float f : v) Append(out, " %g", f);
    ++slot;
  }
  out += " ]";
}

}  // namespace

std::array<uint8_t, 54> BmpHeader(uint32_t width, uint32_t height) {
  std::array<uint8_t, 54> h{};
  // Four bytes a pixel keep each row a multiple of four bytes, so no row padding is counted: 640 ×
  // 480 gives 1228800 bytes, and a file size of 1228854.
  const uint32_t pixels = width * 4 * height;
  h[0] = 'B';
  h[1] = 'M';
  Put32(&h[2], 54 + pixels);
  Put32(&h[10], 54);
  Put32(&h[14], 40);
  Put32(&h[18], width);
  Put32(&h[22], static_cast<uint32_t>(-static_cast<int32_t>(height)));  // rows top-down
  h[26] = 1;
  h[28] = 32;
  Put32(&h[34], pixels);
  return h;
}

const std::filesystem::path& CaptureDir() {
  // Initialized on the first call and kept until the program ends, so later changes of the
  // variable have no effect.
  static const std::filesystem::path s_dir = [] {
    const char* v = std::getenv("TARNWICK_CAPTURE_DIR");
    return v ? std::filesystem::path(v) : std::filesystem::path();
  }();
  return s_dir;
}

std::filesystem::path CaptureFolder(const std::filesystem::path& program_dir,
                                    const std::filesystem::path& capture_dir, int hour, int minute,
                                    int second) {
  char name[16];
  // The remainders hold each part to two digits, so six characters and the terminator fit the
  // buffer: 9:05:07 gives 090507.
  std::snprintf(name, sizeof name, "%02u%02u%02u", static_cast<unsigned>(hour) % 100,
                static_cast<unsigned>(minute) % 100, static_cast<unsigned>(second) % 100);
  // The path operator drops program_dir when capture_dir is absolute. The weak form is needed
  // because the last folders may not exist yet.
  return std::filesystem::weakly_canonical(program_dir / capture_dir / name);
}

std::string DrawLine(uint32_t number, const State& state, uint32_t color_data, uint32_t depth_data,
                     uint32_t primitive, uint32_t count, const PsoKey& k, const DrawConstants& c,
                     const StageNote (&stages)[4]) {
  std::string out;
  Append(out,
         "%04u draw rt %08X ds %08X prim %u count %u vs %08X ps %08X blend %u %X %X zen %u %X "
         "zwrite %u "
         "zbias %d %.2f cull %u cw %X c0 %.3f %.3f %.3f %.3f",
         number, color_data, depth_data, primitive, count, state.vs_handle,
         state.ps ? state.ps->handle : 0, k.blend, k.src, k.dst, k.depth_enable, k.depth_func,
         k.depth_write, k.depth_bias, k.slope_bias, k.cull, k.front_ccw, c.pc[0][0], c.pc[0][1],
         c.pc[0][2], c.pc[0][3]);
  // A stage that is not described is left out, but the others keep their own numbers, so t2 may
  // come first.
  for (int s = 0; s < 4; ++s) {
    const StageNote& n = stages[s];
    if (!n.described) continue;
    Append(out, " | t%d %08X fmt %X %ux%u%s%s", s, n.data, n.format, n.width, n.height,
           n.target ? " target" : "", n.unbound ? " unbound" : "");
  }
  return out;
}

std::string SmallDrawDetails(const State& state, const Assembled& a, uint32_t count,
                             const DrawConstants& c) {
  std::string out;
  // An empty result lets a caller append it without a test of its own.
  if (count > 6) return out;
  out += "\n     verts";
  for (uint32_t v = 0; v < 4 && v < a.vertices; ++v) AppendVertex(out, a, v);
  for (unsigned i = 0; i < kConstants; ++i) {
    const Vec4& k = state.constants[i];
    // A NaN compares unequal to zero, so a register holding one is still listed.
    if (k[0] == 0 && k[1] == 0 && k[2] == 0 && k[3] == 0) continue;
    // Array index 0 is register c-96 and index 96 is c0.
    Append(out, "\n     c%d %g %g %g %g", static_cast<int>(i) - 96, k[0], k[1], k[2], k[3]);
  }
  out += "\n     pc";
  for (const auto& p : c.pc) Append(out, " (%.3f %.3f %.3f %.3f)", p[0], p[1], p[2], p[3]);
  return out;
}

}  // namespace gpu::d3d12
