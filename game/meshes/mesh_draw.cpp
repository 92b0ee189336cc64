// Drawing a mesh: cull mode, transform constants, the vertex shader of its
// vertex format, keyframe streams for morph meshes, and its primitive
// records. Buffer headers are built in the loaded data on first use and
// marked, so every later draw finds them ready.
#include <algorithm>
#include <optional>

#include "game/meshes/mesh.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/d3d8/resource_registration.h"
#include "runtime/hle/xgraphics/resource_headers.h"

using namespace game::meshes;

// Draws one mesh through its class's slot 5. That routine picks the cull mode, has the transform
// constants loaded, selects a shader from the vertex-format code, then issues the primitive
// records. Morph meshes take a second path, which binds two neighbouring keyframes to streams 1
// and 2 before the same record loop runs. The state kept between draws is the set-up marks in the
// loaded data, so a block or index header is built at its first use and reused afterwards.
GUEST_DECLARE(000EB5B0);  // stdcall SetIndices(header, base vertex)

namespace {

// Indexed by the top two bits of the mesh flags. The fourth value, 3, has no entry, so the draw
// routine must return before the lookup.
constexpr uint16_t kCullModes[] = {0, 0x900, 0x901};
constexpr uint32_t kKeyframeStride = 12;

// Shader of a vertex format: table A for non-morph meshes by base code and
// low bits 0, 1 or 3, table B for morph meshes by base code. -1: no entry.
struct ShaderRow {
  // A code equals a base plus 0, 1 or 3: 0x201 is base 0x200 plus 1 and gives shader 20, while the
  // morph lookup of 0x200 gives 50.
  uint32_t base;
  int a0, a1, a3, b;
};
constexpr ShaderRow kShaders[] = {
    {0x200, 2, 20, 34, 50},      {0x600, 3, 21, 35, 51},      {0xA00, 4, 22, 36, 52},
    {0xE00, 9, 27, 42, 56},      {0x2200, 5, 23, 37, 53},     {0x2600, 10, 28, 41, 57},
    {0x2A00, 11, 29, 44, 58},    {0x2E00, 17, -1, 43, -1},    {0x6200, 7, 25, 39, 54},
    {0x6600, 12, 30, 45, 59},    {0x6A00, 13, 31, 46, 60},    {0x6E00, 18, -1, -1, -1},
    {0xE200, 8, -1, -1, 55},     {0xE600, 19, 33, 48, 63},    {0xEA00, 14, -1, -1, 61},
    {0x2002200, 6, 24, 38, -1},  {0x2002A00, 15, 15, 47, 62}, {0x2006200, -1, 26, 40, -1},
    {0x2006A00, 16, -1, -1, -1}, {0x200E200, -1, -1, 49, -1},
};

std::optional<uint32_t> ShaderFor(uint32_t code, bool morph) {
  for (const ShaderRow& row : kShaders) {
    int shader = -1;
    if (morph) {
      // Morph codes must equal the base exactly; the low-bit variants exist only for the other
      // meshes.
      if (code == row.base) shader = row.b;
    } else if (code == row.base) {
      shader = row.a0;
    } else if (code == row.base + 1) {
      shader = row.a1;
    } else if (code == row.base + 3) {
      shader = row.a3;
    }
    // A matching row that holds -1 does not end the search, but no other row matches the same
    // code, so the result is empty. 0x2E01 is such a case.
    if (shader >= 0) return static_cast<uint32_t>(shader);
  }
  return std::nullopt;
}

void SelectShader(X86Context& ctx, uint32_t mesh, bool morph) {
  const uint32_t code = guest::Read32(guest::Read32(mesh + kFormat));
  // With no table entry the selection call is skipped and the draw still goes on.
  if (const auto shader = ShaderFor(code, morph)) guest::Call(ctx, sub_000DCE30, {*shader});
}

// A VertexBlock's header, built and registered once.
void PrepareBlock(X86Context& ctx, uint32_t block) {
  if (guest::Read32(block + kBlockMark) != 0) return;
  // Clears just the 12 header bytes; the mark at +28 and the vertices from +32 lie beyond them.
  guest::Fill(block, 0, kHeaderBytes);
  guest::Write32(block + kBlockMark, block);
  guest::Call(ctx, sub_000FCAD0, {block}, {}, guest::Convention::kStdcall);
  guest::Call(ctx, sub_000ED090, {block, block + kBlockVertices}, {}, guest::Convention::kStdcall);
}

uint32_t VertexCount(uint32_t prim) {
  const int32_t type = static_cast<int16_t>(guest::Read16(prim + kPrimType));
  const int32_t count = static_cast<int16_t>(guest::Read16(prim + kPrimCount));
  const uint32_t entry = kPrimitiveTable + 8 * static_cast<uint32_t>(type);
  // Primitive count times the type's multiplier, plus its addend: 10 primitives with a pair {1, 2}
  // would give 12 vertices.
  return static_cast<uint32_t>(count) * guest::Read32(entry) + guest::Read32(entry + 4);
}

void DrawRecords(X86Context& ctx, uint32_t count, uint32_t first) {
  // Running first vertex for the non-indexed records. If the first two consume 24 and 12 vertices,
  // the three draws start at 0, 24 and 36.
  uint32_t start = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t prim = first + kPrimitiveBytes * i;
    const uint32_t type =
        static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(prim + kPrimType)));
    const uint32_t vertices = VertexCount(prim);
    if (guest::Read8(prim + kPrimIndexed) != 0) {
      if (guest::Read32(prim + kPrimMark) == 0) {
        // An indexed record carries its index-buffer header in its own first 12 bytes, so the
        // type, count and data fields further on survive the clearing.
        guest::Fill(prim, 0, kHeaderBytes);
        guest::Write32(prim + kPrimMark, prim);
        guest::Call(ctx, sub_000FCAE8, {prim, guest::Read32(prim + kPrimData)}, {},
                    guest::Convention::kStdcall);
      }
      guest::Call(ctx, sub_000EB5B0, {prim, 0}, {}, guest::Convention::kStdcall);
      // The index address is read only after SetIndices has run, because that call leaves it in
      // this global.
      guest::CallAddress(ctx, kDrawIndexed, {type, vertices, guest::Read32(kIndexData)}, {},
                         guest::Convention::kStdcall);
      // Skips the advance of start, and this branch binds no vertex stream of its own.
      continue;
    }
    const uint32_t block = guest::Read32(prim + kPrimData);
    PrepareBlock(ctx, block);
    guest::Call(ctx, sub_000EC3C0, {0, block, guest::Read8(prim + kPrimStride)}, {},
                guest::Convention::kStdcall);
    guest::CallAddress(ctx, kDrawVertices, {type, start, vertices}, {},
                       guest::Convention::kStdcall);
    start += static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(prim + kPrimConsumed)));
  }
}

// Streams 1 and 2 get keyframes i and i + 1 of the position t, constant
// register 94 the blend {c - f, f, 0, 0}. A record without keyframes binds
// none.
void BindKeyframes(X86Context& ctx, uint32_t record) {
  const uint16_t count = guest::Read16(record + kMorphCount);
  // The zero count must leave here, since the clamp below would otherwise get an upper bound of
  // -1.
  if ((guest::Read16(record + kMorphFlags) & kBlending) == 0 || count == 0) return;
  const x87::Real t(ctx, guest::ReadF32(record + kMorphValue));
  // With 4 keyframes, t = 2.25 gives i = 2 and f = 0.25, so keyframes 2 and 3 are blended.
  // Clamping i keeps the table reads inside the record's count.
  const int32_t i = std::clamp<int32_t>(crt::TruncateToSigned(ctx, t.value()), 0, count - 1);
  x87::Real f = t - x87::Real(ctx, i);
  const x87::Real low(ctx, guest::ReadF32(kBlendLow)), high(ctx, guest::ReadF32(kBlendHigh));
  // When t lies outside the keyframes, i is clamped but t is not, so f can be negative or large: t
  // = 5 with 4 keyframes leaves f = 2. The limits from the image data bound it.
  if (f < low) {
    f = low;
  } else if (f >= high) {
    f = high;
  }
  {
    game::render_device::Locals blend(ctx, 16);
    const x87::Real one(ctx, guest::ReadF32(kOne));
    guest::WriteF32(blend.at(0), (one - f).f32());
    guest::WriteF32(blend.at(4), f.f32());
    guest::WriteF32(blend.at(8), 0.0f);
    guest::WriteF32(blend.at(12), 0.0f);
    guest::Call(ctx, sub_000EC190, {}, {.ecx = kBlendRegister, .edx = blend.at()});
  }
  // At the last keyframe j equals i, so both streams get the same block and the second preparation
  // finds it already marked.
  const int32_t j = std::min<int32_t>(i + 1, count - 1);
  const uint32_t table = guest::Read32(record + kMorphKeyframes);
  const uint32_t a = guest::Read32(table + 4 * i), b = guest::Read32(table + 4 * j);
  PrepareBlock(ctx, a);
  PrepareBlock(ctx, b);
  guest::Call(ctx, sub_000EC3C0, {1, a, kKeyframeStride}, {}, guest::Convention::kStdcall);
  guest::Call(ctx, sub_000EC3C0, {2, b, kKeyframeStride}, {}, guest::Convention::kStdcall);
}

}  // namespace

// eax = mesh.
GUEST_FUNCTION(0001C830) {
  SelectShader(ctx, ctx.eax, false);
  guest::Return(ctx);
}

// eax = mesh.
GUEST_FUNCTION(0001CBE0) {
  SelectShader(ctx, ctx.eax, true);
  guest::Return(ctx);
}

// eax = record count, ecx = first MeshPrimitive.
GUEST_FUNCTION(0001CEF0) {
  DrawRecords(ctx, ctx.eax, ctx.ecx);
  guest::Return(ctx);
}

// (mesh)
GUEST_FUNCTION(0001D140) {
  const uint32_t mesh = guest::Arg(ctx, 0);
  const uint32_t record = guest::Read32(mesh + kKindData);
  // A mesh whose record could not be allocated has 0 here; its primitives are still drawn, without
  // any keyframe binding.
  if (record != 0) BindKeyframes(ctx, record);
  DrawRecords(ctx, guest::Read16(mesh + kCount), guest::Read32(mesh + kPrimitives));
  guest::Return(ctx);
}

// Slot 5 (mesh, base matrix, object matrix, draw flags).
GUEST_FUNCTION(0001D6D0) {
  const uint32_t mesh = guest::Arg(ctx, 0), base_matrix = guest::Arg(ctx, 1);
  const uint32_t object = guest::Arg(ctx, 2), flags = guest::Arg(ctx, 3);
  const uint32_t cull = (guest::Read16(mesh + kFlags) & kCullMask) >> 14;
  // Cull value 3 suppresses the mesh entirely, before any state is changed.
  if (cull == 3) return guest::Return(ctx);
  guest::Call(ctx, sub_0001F5B0, {kCullModes[cull]});
  guest::Call(ctx, sub_0001D660, {mesh, base_matrix, object, flags});
  // Skinned and untransformed meshes share the rigid path from here on; their differences are left
  // to the constants call above.
  if (KindOf(mesh) == kMorph) {
    guest::Call(ctx, sub_0001CBE0, {}, {.eax = mesh});
    guest::Call(ctx, sub_0001D140, {mesh});
  } else {
    guest::Call(ctx, sub_0001C830, {}, {.eax = mesh});
    guest::Call(ctx, sub_0001CEF0, {},
                {.eax = guest::Read16(mesh + kCount), .ecx = guest::Read32(mesh + kPrimitives)});
  }
  guest::Return(ctx);
}
