#include "game/effects/lens_flare.h"

#include <cstdlib>

#include "game/angles/angle_tables.h"
#include "game/angles/atan2_angle.h"
#include "game/camera/camera.h"
#include "game/effects/effect_object.h"
#include "game/effects/effect_system.h"
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/d3d8/resource_hooks.h"

GUEST_DECLARE(0008FE50);  // (out, view, point): screen x, y and depth
GUEST_DECLARE(0009DA30);  // (out, a, b, t): x, y of a·t + b·(u - t)
GUEST_DECLARE(0008FB30);  // (out, texture record, index, palette): the texture entry

namespace game::effects::flare {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Real;
using maths::Vec3;

struct Rect {
  Real xmin, xmax, ymin, ymax;
};
Rect ViewRect(const X86Context& ctx, uint32_t cam) {
  return {Fld(ctx, cam + 12), Fld(ctx, cam + 16), Fld(ctx, cam + 20), Fld(ctx, cam + 24)};
}

void LogOnce(const char* why) {
  ob::Refuse("lens flare", why);
}

uint32_t Create(X86Context& ctx, uint32_t holder, uint32_t flags, int32_t count) {
  // A flare draws its last element unconditionally: none would read the head.
  if (count < 1) {
    LogOnce("no elements");
    return 0;
  }
  const uint32_t r =
      guest::Call(ctx, sub_0007BD30, {ob::kTaskPriority, kStateHandler, kRecordSize});
  if (r == 0) return 0;
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kEntryId, ob::kEntryList, 0});
  if (entry == 0) {
    guest::Call(ctx, sub_0007C010, {r});
    LogOnce("no entry");
    return 0;
  }
  guest::Call(ctx, sub_00027710, {entry, kDrawHandler, ob::kFlareLayer, 0});
  const uint64_t bytes = uint64_t{kElementBytes} * static_cast<uint32_t>(count);
  const uint32_t block =
      bytes > 0xFFFFFFFFu
          ? 0
          : guest::Call(ctx, sub_00079FF0, {heap::kGameHeap, static_cast<uint32_t>(bytes)});
  if (block == 0) {
    ob::DropEntry(ctx, entry);
    guest::Call(ctx, sub_0007C010, {r});
    LogOnce("no element block");
    return 0;
  }
  guest::Call(ctx, sub_00028510, {entry, kReleaseTag, kRelease, r});
  guest::Fill(r, 0, kRecordSize);
  guest::Fill(block, 0, static_cast<uint32_t>(bytes));
  guest::Write32(r + ob::kFlags, flags);
  guest::Write32(r + kTextureHolder, holder);
  ob::EmptyList(r + kElementList);
  guest::Write32(r + kEntry, entry);
  guest::Write32(r + kElements, block);
  guest::Write32(r + kCount, static_cast<uint32_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = block + kElementBytes * static_cast<uint32_t>(i);
    ob::AppendNode(r + kElementList, e);
    guest::Write32(e + kElementRecord, r);
    guest::Write32(e + kElementColour, 0xFFFFFFFFu);
  }
  return r;
}

void Handler(X86Context& ctx) {
  const uint32_t r = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  const uint32_t flags = guest::Read32(r + ob::kFlags);
  if (message & ob::kEndMessage) {
    guest::Write32(r + ob::kState, ob::kDestroy);
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  if (message & ob::kEventMessage) {
    if ((flags & kListens) && guest::Read32(effects::kEventTarget) == 0) {
      const uint32_t code = guest::Read32(effects::kEventCode);
      if (code == 1011) guest::Write32(r + ob::kFlags, flags | kHidden);
      if (code == 1010) guest::Write32(r + ob::kFlags, flags & ~kHidden);
    }
    return guest::Return(ctx);
  }
  if (message != 0) return guest::Return(ctx);
  const int32_t state = static_cast<int32_t>(guest::Read32(r + ob::kState));
  if (state == 0) {
    const uint32_t texture = guest::Read32(guest::Read32(r + kTextureHolder) + 4);
    ob::ForEachBackward(r + kElementList, [&](uint32_t e) {
      guest::Call(ctx, sub_0008FB30,
                  {e + kElementTexture, texture,
                   static_cast<uint32_t>(ob::S16(e + kElementTextureIndex)), 0});
    });
    guest::Write32(r + ob::kState, 1);
  } else if (state == ob::kFading || state == ob::kDestroy) {
    guest::Call(ctx, sub_00028000, {guest::Read32(r + kEntry)});
  }
  guest::Return(ctx);
}

// Whether a depth sample hides the light.
bool Occludes(X86Context& ctx, int32_t x, int32_t y, int32_t iz) {
  render_device::Locals out(ctx, 4);
  guest::Call(ctx, sub_00035940, {static_cast<uint32_t>(x), static_cast<uint32_t>(y), out.at()});
  const int32_t v = static_cast<int32_t>(guest::Read32(out.at()));
  return v < iz && iz - v > kOccluderGap;
}

// What the depth samples work from: the light's screen point and depth as
// integers, and the screen radius of its outer ring.
struct Sampling {
  int32_t ix, iy, iz;
  Real radius;
};

Sampling Prepare(X86Context& ctx, uint32_t r, uint32_t source, uint32_t cam) {
  const Vec3 screen = maths::LoadVec3(ctx, r + kScreen);
  const int32_t ix = crt::TruncateToSigned(ctx, screen.x.value());
  const int32_t iy = crt::TruncateToSigned(ctx, screen.y.value());
  const int32_t iz = crt::TruncateToSigned(ctx, (screen.z * Fld(ctx, kDepthScale)).value());

  render_device::Locals room(ctx, 48 + 48);
  const uint32_t matrix = room.at(), up = room.at(48), moved = room.at(60), seen = room.at(72);
  guest::Call(ctx, sub_00014600, {cam, matrix});
  guest::WriteF32(up, 0.0f);
  guest::WriteF32(up + 4, guest::ReadF32(r + kRadius));
  guest::WriteF32(up + 8, 0.0f);
  guest::Call(ctx, sub_00033730, {matrix, up, moved});
  maths::StoreVec3(moved, ob::Add(maths::LoadVec3(ctx, moved), maths::LoadVec3(ctx, source)));
  guest::Fill(seen, 0, 12);
  guest::Call(ctx, sub_0008FE50, {seen, cam, moved});
  const Real zero = Fld(ctx, kZero);
  maths::StoreVec3(moved, {Fld(ctx, seen) - screen.x, Fld(ctx, seen + 4) - screen.y, zero});
  return {ix, iy, iz, Real(ctx, guest::CallFloat(ctx, sub_000338C0, {moved}))};
}

enum Ring { kInnerRing, kOuterRing };

// The ring samples from `from` on: each one off the view or hidden takes a
// step off `vis`.
Real Rings(X86Context& ctx, const Sampling& s, uint32_t cam, Real vis, Ring from) {
  const Real loss = Fld(ctx, kSampleLoss);
  const Rect rect = ViewRect(ctx, cam);
  const auto ring = [&](uint32_t first, uint32_t step, uint32_t end, Real q) {
    for (uint32_t a = first; a <= end; a += step) {
      const int32_t dx = crt::TruncateToSigned(ctx, (q * Real(ctx, angles::Cosine(a))).value());
      const int32_t dy = crt::TruncateToSigned(ctx, (q * Real(ctx, angles::Sine(a))).value());
      const int16_t x = static_cast<int16_t>(s.ix + dx), y = static_cast<int16_t>(s.iy + dy);
      const Real fx(ctx, x), fy(ctx, y);
      if (fx < rect.xmin || fx > rect.xmax || fy < rect.ymin || fy > rect.ymax ||
          Occludes(ctx, x, y, s.iz))
        vis = vis - loss;
    }
  };
  if (from == kInnerRing) ring(0x2002, 0x4000, 0x12001, s.radius * Fld(ctx, ob::kHalf));
  ring(0x2, 0x2000, 0x10001, s.radius);
  return vis;
}

Real Occlusion(X86Context& ctx, uint32_t r, uint32_t source, uint32_t cam) {
  const Sampling s = Prepare(ctx, r, source, cam);
  Real vis(ctx, 1.0f);
  if (Occludes(ctx, s.ix, s.iy, s.iz)) vis = Real(ctx, 0.9f);
  return Rings(ctx, s, cam, vis, kInnerRing);
}

// Resumed at the head of a ring loop: eax = record, the test's own
// arguments (source, view) on the stack and the visibility so far on the
// x87 stack, which the rings from there on leave in its place.
void ResumeRings(X86Context& ctx, Ring from) {
  const Real so_far(ctx, x87::Pop(ctx));
  const uint32_t cam = guest::Arg(ctx, 1);
  const Sampling s = Prepare(ctx, ctx.eax, guest::Arg(ctx, 0), cam);
  x87::Push(ctx, Rings(ctx, s, cam, so_far, from).value());
  guest::Return(ctx);
}

void WriteQuadVertex(VertexWriter& v, Real x, Real y, float u, float tv) {
  v.F(x).F(y).F(0.0f).W(guest::Read32(kDrawColour)).F(u).F(tv);
}

void AxisQuad(X86Context& ctx, uint32_t e, uint32_t centre) {
  const Real x = Fld(ctx, centre), y = Fld(ctx, centre + 4);
  const Real h(ctx, ob::S16(e + kElementSize) / 2);
  VertexWriter v(VertexScratch(4 * kVertexStride));
  if (!v.ok()) return;
  WriteQuadVertex(v, x - h, y - h, 0, 0);
  WriteQuadVertex(v, x + h, y - h, 1, 0);
  WriteQuadVertex(v, x - h, y + h, 0, 1);
  WriteQuadVertex(v, x + h, y + h, 1, 1);
  DrawScratch(ctx, 6, 4, kVertexStride);
}

void TurnedQuad(X86Context& ctx, uint32_t e, uint32_t angle, uint32_t centre) {
  const Real x = Fld(ctx, centre), y = Fld(ctx, centre + 4);
  const Real radius = Real(ctx, ob::S16(e + kElementSize)) * Fld(ctx, ob::kHalf);
  VertexWriter v(VertexScratch(4 * kVertexStride));
  if (!v.ok()) return;
  constexpr uint32_t kTurns[] = {0, 0x4000, 0xC000, 0x8000};
  constexpr float kUs[] = {0, 1, 0, 1}, kVs[] = {0, 0, 1, 1};
  for (int j = 0; j < 4; ++j) {
    const uint32_t a = (angle + kTurns[j]) & 0xFFFF;
    const auto trunc16 = [&](float f) {
      return static_cast<int16_t>(crt::TruncateToInt(ctx, (radius * Real(ctx, f)).value()));
    };
    WriteQuadVertex(v, x + Real(ctx, trunc16(angles::Cosine(a))),
                    y + Real(ctx, trunc16(angles::Sine(a))), kUs[j], kVs[j]);
  }
  DrawScratch(ctx, 6, 4, kVertexStride);
}

void RenderSetup(X86Context& ctx) {
  guest::Call(ctx, sub_00035380, {1});
  for (int i = 0; i < 3; ++i) guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_000354A0, {0, 0x207, 0});
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  ob::StageState(0, 12, 4);
  ob::StageState(0, 14, 2);
  ob::StageState(0, 16, 4);
  ob::StageState(0, 18, 2);
  ob::StageState(1, 12, 1);
  ob::MarkStages(0x800);
  guest::Call(ctx, sub_000354E0, {0x207, 0});
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_000353E0, {1});
  guest::Call(ctx, sub_000353B0, {0});
  {
    render_device::Locals identity(ctx, 64);
    guest::Call(ctx, sub_000327E0, {identity.at()});
    guest::Call(ctx, sub_00035670, {identity.at(), 30, 1});
  }
  ob::LoadViewMatrix(ctx);
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_00035530, {0});
  guest::Call(ctx, sub_0006F2C0);
}

// Colour of an element at `weight` as the ARGB draw colour.
void SetDrawColour(X86Context& ctx, uint32_t e, Real weight) {
  const uint32_t c = guest::Read32(e + kElementColour);
  const uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF, a = c >> 24;
  const uint32_t alpha =
      crt::TruncateToInt(ctx, (Real(ctx, static_cast<int32_t>(a)) * weight).value()) & 0xFF;
  guest::Write32(kDrawColour, alpha << 24 | red << 16 | green << 8 | blue);
}

// The unit vector a - b, left zero at length zero.
void UnitDifference(X86Context& ctx, uint32_t out, uint32_t a, uint32_t b) {
  render_device::Locals d(ctx, 12);
  guest::Call(ctx, sub_0003C470, {d.at(), a, b});
  guest::Fill(out, 0, 12);
  guest::Call(ctx, sub_0003C400, {out, d.at()});
}

// The light's mirror image through the view's centre (cx, cy).
void Mirror(X86Context& ctx, uint32_t r, Real cx, Real cy, uint32_t centre, uint32_t mirror) {
  maths::Fstp(centre, cx);
  maths::Fstp(centre + 4, cy);
  guest::Call(ctx, sub_0009DA30, {mirror, centre, r + kScreen, guest::F(2.0f)});
}

// An element's centre on the flare line, its texture on stage 0.
void PlaceElement(X86Context& ctx, uint32_t r, uint32_t e, uint32_t mirror, uint32_t place) {
  guest::Call(ctx, sub_0009DA30, {place, mirror, r + kScreen, guest::Read32(e + kElementPosition)});
  guest::Call(ctx, sub_000EB370, {0, guest::Read32(e + kElementTexture)}, {},
              guest::Convention::kStdcall);
}

// The axis-aligned elements from `first` back to the list's first, at
// `weight`, then the state the draw changed given back.
void DrawAxisElements(X86Context& ctx, uint32_t r, uint32_t first, Real weight, uint32_t mirror,
                      uint32_t place) {
  for (uint32_t e = first; guest::Read32(e + ob::kNodeData) != ob::kListEnd;
       e = guest::Read32(e + ob::kNodePrevious)) {
    PlaceElement(ctx, r, e, mirror, place);
    SetDrawColour(ctx, e, weight);
    guest::Call(ctx, sub_000A11C0, {e}, {.esi = place});
  }
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

void Draw(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t r = entries::Entry{entry}.cleanup_argument();
  const uint32_t flags = guest::Read32(r + ob::kFlags);
  if (pass != ob::kDrawnPass || guest::Read32(r + ob::kState) == 0 || (flags & kHidden)) return;
  render_device::Locals room(ctx, 96);
  const uint32_t source = room.at(), forward = room.at(12), toward = room.at(24),
                 centre = room.at(36), mirror = room.at(48), place = room.at(60);
  if (flags & kStoredPosition) {
    ob::Copy3(source, r + kSource);
  } else if (flags & kMatrixSource) {
    const uint32_t m = guest::Read32(r + kSource);
    guest::Write32(source, guest::Read32(m + 12));
    guest::Write32(source + 4, guest::Read32(m + 28));
    guest::Write32(source + 8, guest::Read32(m + 44));
  } else {
    return;  // no source: nothing to place the flare at
  }
  const uint32_t cam = guest::Call(ctx, sub_0003E210);
  guest::Call(ctx, sub_0008FE50, {r + kScreen, cam, source});
  const Real sx = Fld(ctx, r + kScreen), sy = Fld(ctx, r + kScreen + 4);
  const Rect rect = ViewRect(ctx, cam);
  // Only a point inside the view rectangle goes on; one that is not a number is not inside.
  if (!(rect.xmin <= sx && sx <= rect.xmax && rect.ymin <= sy && sy <= rect.ymax)) return;

  const Real e0 = Fld(ctx, kZero);
  const uint32_t eye = guest::Read32(cam + render_device::view::kEye) + 12;
  const uint32_t target = guest::Read32(cam + render_device::view::kTarget) + 12;
  UnitDifference(ctx, forward, eye, target);
  UnitDifference(ctx, toward, eye, source);
  if (Real(ctx, guest::CallFloat(ctx, sub_0003C4E0, {toward, forward})) < e0) return;
  const Real vis(ctx, guest::CallFloat(ctx, sub_000A43A0, {source, cam}, {.eax = r}));
  if (vis <= e0) return;

  const Real one = Fld(ctx, ob::kUnit), half = Fld(ctx, ob::kHalf);
  const Real m = Fld(ctx, kMargin), g = Fld(ctx, kEdgeFall);
  const Real cx = (rect.xmin + rect.xmax) * half, cy = (rect.ymin + rect.ymax) * half;
  const int32_t dx = std::abs(crt::TruncateToSigned(ctx, (sx - cx).value()));
  const int32_t dy = std::abs(crt::TruncateToSigned(ctx, (sy - cy).value()));
  const bool across = Fld(ctx, kSlant) * Real(ctx, dx) > Real(ctx, dy);
  const Real d(ctx, across ? dx : dy);
  const Real span = across ? cx - (rect.xmin + m) : cy - (rect.ymin + m);
  const bool inner =
      rect.xmin + m <= sx && sx <= rect.xmax - m && rect.ymin + m <= sy && sy <= rect.ymax - m;
  const Real edge = inner ? d / span : one - (d - span) * g;
  Real w = one - d / (span + m);
  if (w < Fld(ctx, kWeightFloor)) w = Real(ctx, 0.4f);

  Mirror(ctx, r, cx, cy, centre, mirror);
  guest::Call(ctx, sub_000A1080);
  guest::Call(ctx, sub_000DCE30, {1});

  const uint32_t last = guest::Read32(r + kElementList + ob::kNodePrevious);
  PlaceElement(ctx, r, last, mirror, place);
  SetDrawColour(ctx, last, w * vis);
  const uint32_t angle =
      guest::Call(ctx, sub_00079AB0, {guest::F((sy - cy).f32()), guest::F((sx - cx).f32())});
  guest::Call(ctx, sub_000A12E0, {last, angle}, {.esi = place});
  DrawAxisElements(ctx, r, guest::Read32(last + ob::kNodePrevious), edge * vis, mirror, place);
}

// Resumed inside the element loop: edi = the next element to draw, the
// handler's own arguments (entry, pass) on the stack and the elements'
// weight (edge × visibility) on the x87 stack. The mirror point is found
// again from the light's screen point of this frame.
void ResumeElements(X86Context& ctx) {
  const Real weight(ctx, x87::Pop(ctx));
  const uint32_t e = ctx.edi, r = guest::Read32(e + kElementRecord);
  const Rect rect = ViewRect(ctx, guest::Call(ctx, sub_0003E210));
  const Real half = Fld(ctx, ob::kHalf);
  render_device::Locals room(ctx, 48);
  const uint32_t centre = room.at(), mirror = room.at(16), place = room.at(32);
  Mirror(ctx, r, (rect.xmin + rect.xmax) * half, (rect.ymin + rect.ymax) * half, centre, mirror);
  DrawAxisElements(ctx, r, e, weight, mirror, place);
}

}  // namespace

}  // namespace game::effects::flare

using namespace game::effects::flare;

// (texture holder, flags, element count) -> the record, or 0.
GUEST_FUNCTION(000A80D0) {
  ctx.eax =
      Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), static_cast<int32_t>(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

// (record, message) -> 1 when the flare was told to end.
GUEST_FUNCTION(000A0FB0) {
  Handler(ctx);
}

// (entry, pass).
GUEST_FUNCTION(000A7380) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// Forwarding entry of the draw handler.
GUEST_FUNCTION(000A7374) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (record): frees the element block and deletes the task.
GUEST_FUNCTION(000A1540) {
  game::effects::object::ReleaseTasked(ctx, guest::Arg(ctx, 0), kElements);
  guest::Return(ctx);
}

// Resume entry inside the draw handler's element loop.
GUEST_FUNCTION(000A76FD) {
  ResumeElements(ctx);
  guest::Return(ctx);
}

// (source, view), eax = record -> x87 visibility.
GUEST_FUNCTION(000A43A0) {
  const maths::Real vis = Occlusion(ctx, ctx.eax, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  x87::Push(ctx, vis.value());
  guest::Return(ctx);
}

// Resume entries at the heads of the inner and the outer ring loop.
GUEST_FUNCTION(000A44D9) {
  ResumeRings(ctx, kInnerRing);
}
GUEST_FUNCTION(000A45C9) {
  ResumeRings(ctx, kOuterRing);
}

// (): the flare's render set-up.
GUEST_FUNCTION(000A1080) {
  RenderSetup(ctx);
  guest::Return(ctx);
}

// (element), esi = centre: an axis-aligned quad.
GUEST_FUNCTION(000A11C0) {
  AxisQuad(ctx, guest::Arg(ctx, 0), ctx.esi);
  guest::Return(ctx);
}

// (element, angle), esi = centre: a quad turned by the angle.
GUEST_FUNCTION(000A12E0) {
  TurnedQuad(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1) & 0xFFFF, ctx.esi);
  guest::Return(ctx);
}
