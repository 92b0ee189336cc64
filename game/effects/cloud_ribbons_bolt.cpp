// A bolt cloud drawn: every bolt with two placed points or more a ribbon
// from its root to its newest point, one colour (the effect colour word) at
// the bolt's fade, the last pair clear.
#include "game/effects/bolt_cloud.h"
#include "game/effects/cloud_ribbons.h"
#include "game/effects/effect_object.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/entries/entry_lists.h"
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "runtime/hle/crt/float_to_int.h"

// The draw entry takes the cloud from a list entry, runs the render set-up, works out one view
// direction and then calls the ribbon function for each bolt on the cloud's list. The set-up has
// to run before the ribbons, because it resets the effect colour word that each ribbon reads. A
// ribbon walks its bolt's linked points, builds a Strip pair at each one and submits the strip at
// the end. Both steps go through their guest addresses, with the bolt passed in eax.
GUEST_DECLARE(000A8320);  // (flags): render set-up
GUEST_DECLARE(000A8800);  // eax = bolt, (view direction): its ribbon

namespace game::effects::cloud_ribbons {

namespace {

namespace ob = object;
namespace bc = bolt_cloud;
using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::S16;

constexpr uint32_t kBoltColourWord = 0x960E28;

void BoltSetup(X86Context& ctx, uint32_t flags) {
  guest::Write32(kEffectColourWord, kWhite);
  ob::SetupHead(ctx, flags, kBoltColourWord);
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  CloudStages();
  ob::SetupTail(ctx, true);
}

void BoltRibbon(X86Context& ctx, uint32_t bolt, uint32_t view_at) {
  const int32_t m = S16(bolt + bc::kPlaced);
  if (m < 2) return;
  const uint32_t cloud = guest::Read32(bolt + bc::kCloud);
  const uint32_t rgb = guest::Read32(kEffectColourWord);
  // Swaps red and blue and keeps green, so 0x00FF8020 becomes 0x002080FF.
  const uint32_t bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  const uint32_t alpha =
      crt::TruncateToInt(ctx, (Fld(ctx, bolt + bc::kAlpha) * Fld(ctx, kAlphaFactor)).value()) &
      0xFF;
  const Vec3 view = maths::LoadVec3(ctx, view_at);
  const Real half = Fld(ctx, bolt + bc::kBoltHalfWidth), base = Fld(ctx, cloud + bc::kUBase);
  const Real zero = Fld(ctx, maths::kZero);
  Strip strip;
  // The walk starts at the list head's previous link and follows previous links; it is bounded by
  // the placed count m, not by coming back to the head.
  uint32_t node = guest::Read32(bolt + bc::kPointList + ob::kNodePrevious);
  Vec3 side{zero, zero, zero};
  Real next_u = base;
  for (int32_t j = 0; j < m; ++j) {
    const Vec3 p = maths::LoadVec3(ctx, node + bc::kPointPosition);
    const uint32_t next = guest::Read32(node + ob::kNodePrevious);
    // Even points take the base and odd points the u worked out at the point before. It is read
    // before next_u is replaced below, so with m = 4 the u values are base, segment 0's, base,
    // segment 2's.
    Real u = base;
    if (j % 2 == 1) u = next_u;
    if (j + 1 < m) {
      const Vec3 t = maths::Stored(maths::Sub(maths::LoadVec3(ctx, next + bc::kPointPosition), p));
      // Square to both the segment and the view, which turns the ribbon's flat side to the camera.
      // The last point has no segment of its own and keeps the previous side.
      side = Unit(ctx, maths::Stored(maths::Cross(Unit(ctx, t), view)));
      next_u = NextU(ctx, base, Length(t), half);
    }
    strip.Pair(p, side, half, (j + 1 < m ? alpha << 24 : 0) | bgr, u);
    node = next;
  }
  strip.Submit(ctx);
}

void DrawBolts(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  if (pass != ob::kDrawnPass) return;
  const uint32_t cloud = entries::Entry{entry}.cleanup_argument();
  guest::Call(ctx, sub_0008FB50,
              {guest::Read32(guest::Read32(cloud + bc::kTextureHolder) + 4),
               guest::Read32(cloud + bc::kTextureIndex), 0, 0});
  guest::Call(ctx, sub_000A8320, {guest::Read32(cloud + bc::kFlags)});
  guest::Call(ctx, sub_000DCE30, {1});
  render_device::Locals v(ctx, 12);
  EyeMinusTarget(ctx, view, v.at());
  const Real length(ctx, guest::CallFloat(ctx, sub_000338C0, {v.at()}));
  // A zero vector stays as it is, which avoids a division by zero.
  if (length != Fld(ctx, maths::kZero))
    maths::StoreVec3(v.at(),
                     maths::Scaled(maths::LoadVec3(ctx, v.at()), Fld(ctx, maths::kUnit) / length));
  ob::ForEachBackward(cloud + bc::kBoltList, [&](uint32_t node) {
    guest::Call(ctx, sub_000A8800, {v.at()}, {.eax = guest::Read32(node)});
  });
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::cloud_ribbons

using namespace game::effects::cloud_ribbons;

// (entry, pass).
GUEST_FUNCTION(000AA8C0) {
  DrawBolts(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (flags): the render set-up.
GUEST_FUNCTION(000A8320) {
  BoltSetup(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// eax = bolt, (view direction): its ribbon.
GUEST_FUNCTION(000A8800) {
  BoltRibbon(ctx, ctx.eax, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
