// What the primitive group's drawers share: the item kinds, the scratch
// vertex buffer of the variable-length kinds, the running angle of circles
// and discs, and the texture binding of the textured kinds.
#pragma once

#include <cstdint>

#include "game/angles/angle_tables.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "game/overlay/overlay.h"
#include "game/overlay/vertices.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::overlay::group_draw {

enum Kind : uint32_t {
  kNoKind = 0,
  kLine = 1,
  kPolyline = 2,
  kTexturedQuad = 3,
  kStrip = 4,
  kFan = 5,
  kCircle = 6,
  kTexturedDisc = 7,
};

// Fields of strips and fans, and the sizes of the records they refer to.
namespace strip {
constexpr uint32_t kPoints = 8, kColours = 12, kUv = 16, kCount = 20, kTexture = 22, kBinding = 24,
                   kOrientation = 28, kPosition = 32;
constexpr uint32_t kUvBytes = 32, kOrientationBytes = 16, kPositionBytes = 12;
}  // namespace strip

constexpr uint32_t kMatrixBytes = 48;

// The drawers; `v` is the guest address of the view matrix.
void DrawLine(X86Context& ctx, uint32_t item, uint32_t v, uint32_t previous_kind);
void DrawPolyline(X86Context& ctx, uint32_t item, uint32_t v, uint32_t previous_kind);
void DrawCircle(X86Context& ctx, uint32_t item, uint32_t v, uint32_t previous_kind);
void DrawTexturedQuad(X86Context& ctx, uint32_t item, uint32_t v);
void DrawStrip(X86Context& ctx, uint32_t item, uint32_t v, uint32_t kind);
void DrawTexturedDisc(X86Context& ctx, uint32_t item, uint32_t v);

// False, with a log line, when `count` vertices do not fit in the scratch
// buffer: the item is then not drawn.
bool ScratchHolds(uint32_t kind, uint32_t count);

inline uint32_t ScratchVertex(uint32_t i) {
  return kScratchVertices + kVertexBytes * i;
}
inline void PutVertex(uint32_t i, const Vertex& v) {
  guest::WriteBytes(ScratchVertex(i), &v, sizeof v);
}
inline void DrawScratch(X86Context& ctx, uint32_t primitive, uint32_t count) {
  guest::CallAddress(ctx, kDrawUserMemory, {primitive, count, kScratchVertices, kVertexBytes}, {},
                     guest::Convention::kStdcall);
}

// The 16-bit angle of a running angle: whole units of the running angle
// scaled to 65536 to the turn.
inline uint32_t SixteenBitAngle(X86Context& ctx, maths::Real a) {
  const int32_t whole = crt::TruncateToSigned(ctx, a.value());
  return crt::TruncateToInt(ctx, (maths::Real(ctx, whole) * maths::Fld(ctx, kAngleIndex)).value());
}
// The rim point at 16-bit angle e for radii (rx, ry): (sin -e, cos e).
struct RimPoint {
  maths::Real x, y;
};
inline RimPoint Rim(X86Context& ctx, uint32_t e, maths::Real rx, maths::Real ry) {
  return {rx * maths::Real(ctx, angles::Sine(0u - e)),
          ry * maths::Real(ctx, angles::Cosine(0u - e))};
}
// A running angle past a full turn comes back by one turn.
inline maths::Real Wrapped(X86Context& ctx, maths::Real a) {
  const maths::Real turn = maths::Fld(ctx, kFullTurn);
  return a < turn ? a : (a - turn).Stored();
}

// Texture stage 0 for a textured kind: the page of the texture id's bundle,
// or the screen or nothing by the blend byte.
inline void BindItemTexture(X86Context& ctx, uint32_t item, uint32_t texture_at,
                            uint32_t binding_at) {
  const uint32_t bundle = guest::Call(ctx, sub_000B2F80, {guest::Read16(item + texture_at)});
  guest::Call(ctx, sub_000B5C20,
              {bundle, guest::Read8(item + prim::kBlend), guest::Read8(item + binding_at + 2),
               guest::Read8(item + binding_at + 1), guest::Read8(item + binding_at)});
}

// The identity with the translation of v x (translation to the point at
// `at`): an item that faces the screen wherever it stands.
inline void FacingAt(X86Context& ctx, uint32_t v, uint32_t at, uint32_t out) {
  const render_device::Locals locals(ctx, kMatrixBytes);
  const uint32_t t = locals.at();
  guest::Call(ctx, sub_00032D80,
              {t, guest::Read32(at), guest::Read32(at + 4), guest::Read32(at + 8)});
  guest::Call(ctx, sub_00032870, {v, t, t});
  guest::Call(ctx, sub_000327E0, {out});
  for (const uint32_t column : {12u, 28u, 44u})
    guest::Write32(out + column, guest::Read32(t + column));
}

}  // namespace game::overlay::group_draw
