/*
 * Makes a textured square and draws it facing the camera. Creation allocates a record, makes an
 * entry and ties the two together, after which the entry's draw handler finds the record as its
 * cleanup argument. In the drawn pass the handler sets the render state, takes the square's axes
 * from the view, and writes four vertices to scratch memory. The texture holder and the matrix are
 * kept by address and read at each draw, so both must outlive the entry.
 */
#include "game/effects/billboard_effect.h"

#include "game/effects/effect_object.h"
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::effects::billboard {

namespace {

using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::Add;
using object::Sub;

uint32_t Create(X86Context& ctx, uint32_t flags, uint32_t holder, uint32_t matrix) {
  const uint32_t record = guest::Call(ctx, sub_00079FF0, {heap::kGameHeap, kRecordSize});
  if (record == 0) return 0;
  const uint32_t entry = object::MakeEntry(ctx, kDrawHandler, object::kEffectLayer);
  // Until the entry exists nothing else knows the record, so it has to be freed here by hand. From
  // the sub_00028510 call on, the entry's release does that.
  if (entry == 0) {
    guest::Call(ctx, sub_00079FA0, {heap::kGameHeap, record});
    object::Refuse("billboard", "no entry");
    return 0;
  }
  guest::Call(ctx, sub_00028510, {entry, object::kHeapReleaseTag, kRelease, record});
  // Size and opacity stay 0 after this, so a new billboard shows nothing until its caller writes
  // both.
  guest::Fill(record, 0, kRecordSize);
  guest::Write32(record + kFlags, flags);
  guest::Write32(record + kEntry, entry);
  guest::Write32(record + kTextureHolder, holder);
  guest::Write32(record + kMatrix, matrix);
  return record;
}

void RenderSetup(X86Context& ctx, uint32_t flags) {
  object::SetupHead(ctx, flags, kColourWord);
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  object::StageShadowA(0);
  object::SetupTail(ctx, false);
}

void Draw(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t record = entries::Entry{entry}.cleanup_argument();
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  if (pass != object::kDrawnPass) return;
  const uint32_t flags = guest::Read32(record + kFlags);
  guest::Call(ctx, sub_000A1560, {flags});
  guest::Call(ctx, sub_000DCE30, {1});
  guest::Call(ctx, sub_0008FB50,
              {guest::Read32(guest::Read32(record + kTextureHolder) + 4), 0, 0, 0});
  render_device::Locals locals(ctx, 48);
  const uint32_t m = locals.at();
  guest::Call(ctx, sub_00014600, {view, m});
  // m has to be passed here before sub_00032940 works on it in place; the axes below are read from
  // what that later call leaves in m.
  guest::Call(ctx, sub_00035360, {m, 0});
  const Real half = Fld(ctx, record + kSize) * Fld(ctx, object::kHalf);
  // Opacity runs on a 0 to 255 scale. 127.9 is cut to 127, which gives colour 0x7FFFFFFF, while
  // 256 is masked to 0 and makes the square vanish.
  const uint32_t alpha = crt::TruncateToInt(ctx, Fld(ctx, record + kOpacity).value()) & 0xFF;
  const uint32_t colour = alpha << 24 | 0xFFFFFF;
  const uint32_t matrix = guest::Read32(record + kMatrix);
  // The matrix has rows of four floats, so its translation is the last float of each row, at +12,
  // +28 and +44.
  const Vec3 p{Fld(ctx, matrix + 12), Fld(ctx, matrix + 28), Fld(ctx, matrix + 44)};
  guest::Call(ctx, sub_00032940, {m, m});
  Vec3 r{Fld(ctx, m) * half, Fld(ctx, m + 16) * half, Fld(ctx, m + 32) * half};
  Vec3 u{Fld(ctx, m + 4) * half, Fld(ctx, m + 20) * half, Fld(ctx, m + 36) * half};
  // Negating an axis swaps the corners while the texture coordinates below stay fixed, and that
  // mirrors the picture.
  if (flags & kMirrorU) r = {-r.x, -r.y, -r.z};
  if (flags & kMirrorV) u = {-u.x, -u.y, -u.z};
  // The corners go left to right along +u, then left to right along -u, and must stay in step with
  // the rows of uv.
  const Vec3 corners[4] = {Add(Sub(p, r), u), Add(Add(p, r), u), Sub(Sub(p, r), u),
                           Sub(Add(p, r), u)};
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  VertexWriter v(VertexScratch(4 * kVertexStride));
  // Without scratch space the square is left out, but the closing call below is still made.
  if (v.ok()) {
    for (int k = 0; k < 4; ++k)
      v.F(corners[k].x).F(corners[k].y).F(corners[k].z).W(colour).F(uv[k][0]).F(uv[k][1]);
    DrawScratch(ctx, 6, 4, kVertexStride);
  }
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::billboard

using namespace game::effects::billboard;

// (flags, texture holder, matrix) -> the record, or 0.
GUEST_FUNCTION(000A77A0) {
  ctx.eax = Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (entry, pass): the square, in pass 2.
GUEST_FUNCTION(000A46C0) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (flags): the billboard's render set-up.
GUEST_FUNCTION(000A1560) {
  RenderSetup(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
