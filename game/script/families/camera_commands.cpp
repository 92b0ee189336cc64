// The camera commands (sub_000D4C90): scripts make, reset, fill, update and
// apply a camera record, print it, store its path points and timings given
// inline, attach it to two nodes of a combatant's model, wait for a path to
// finish, and fetch the scene's view. Results go to r19 and r21; only the
// wait ends the thread's turn.
#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "game/camera/path_camera.h"
#include "game/script/family.h"
#include "game/system/empty_routine.h"
#include "game/text_menu/text_menu.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"

GUEST_DECLARE(0003C6D0);  // (record) -> record, initialised
GUEST_DECLARE(0003C3A0);  // (record, mode)
GUEST_DECLARE(0003BCB0);  // (record): present combatants
GUEST_DECLARE(0003F0D0);  // (record, view): per-frame update
GUEST_DECLARE(0003D930);  // (record, view): apply to the view

using namespace game::script;
using namespace camera;

namespace {

constexpr uint32_t kBodies[] = {0xD4CB0, 0xD4CEF, 0xD4D1C, 0xD4D55, 0xD4D8E, 0xD4DC7, 0xD4E00,
                                0xD4E39, 0xD4EE4, 0xD4F4B, 0xD4F7A, 0xD4FE4, 0xD503A, 0xD5090,
                                0xD50DF, 0xD512E, 0xD5164, 0xD51BA, 0xD5210};
constexpr guest::JumpTable kCases{"camera commands", 0xD5244, kBodies};
constexpr Family kFamily{"camera", 0xD4C90, 20, &kCases};

constexpr uint32_t kStackDiscard = 8;

// The debug text pages, which show an instruction's inline values.
void Page(const Command& c, X86Function page) {
  guest::Call(c.ctx, page, {c.env, c.bank, c.ip});
}

bool TakesBOnly(uint32_t body) {
  switch (body) {
    case 0xD4CEF:
    case 0xD4E39:
    case 0xD4EE4:
    case 0xD4FE4:
    case 0xD503A:
    case 0xD5090:
    case 0xD50DF:
    case 0xD512E:
    case 0xD5164:
    case 0xD51BA:
    case 0xD5210:
      return true;
  }
  return false;
}

X86Function PageOf(uint32_t body) {
  switch (body) {
    case 0xD4FE4:
    case 0xD5164:
      return sub_00042F60;
    case 0xD503A:
    case 0xD51BA:
      return sub_000432C0;
    case 0xD5090:
      return sub_00043620;
    case 0xD50DF:
      return sub_000439A0;
  }
  return nullptr;
}

// A polar point given inline: both angles negated, the distance scaled.
uint32_t StorePolar(Command& c, uint32_t record, uint32_t polar, uint32_t end) {
  const x87::Real scale(c.ctx, guest::ReadF32(kDistanceUnits));
  guest::WriteF32(record + polar, -guest::ReadF32(end));
  guest::WriteF32(record + polar + 4, -guest::ReadF32(end + 4));
  guest::WriteF32(record + polar + 8, (x87::Real(c.ctx, guest::ReadF32(end + 8)) * scale).f32());
  return end + 12;
}

// Four inline 16-bit timings: start, end, kind and current frame.
uint32_t StoreTimings(uint32_t record, uint32_t first, uint32_t end) {
  for (uint32_t i = 0; i < 4; ++i) {
    const int32_t v = static_cast<int16_t>(guest::Read16(end + 2 * i));
    guest::Write32(record + first + 8 * i, static_cast<uint32_t>(v));
  }
  return end + 8;
}

// The scratch point from a polar triple, placed by the attach matrix.
void PlacePoint(Command& c, uint32_t record, uint32_t polar, uint32_t relative_bit) {
  const Vec3 p = PolarPoint(c.ctx, record, polar);
  const bool full = (guest::Read8(record + kPathFlags) & relative_bit) != 0;
  maths::StoreVec3(record + kScratchPoint, Attached(c.ctx, record, p, full));
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (const X86Function page = PageOf(body)) Page(c, page);
  const Operands o = TakesBOnly(body) ? Operands::B(c) : Operands::AB(c);
  const uint32_t e = o.end;
  switch (body) {
    case 0xD4CB0:
      SetResult(c.bank, guest::Call(ctx, sub_0003C6D0, {o.A(), o.B()}));
      return e;
    case 0xD4CEF:
      guest::Call(ctx, sub_0005A1F0, {o.B()});
      return e;
    case 0xD4D1C:
      guest::Call(ctx, sub_0003C3A0, {o.A(), o.B()});
      return e;
    case 0xD4D55:
      guest::Call(ctx, sub_0003BCB0, {o.A(), o.B()});
      return e;
    case 0xD4D8E:
      guest::Call(ctx, sub_0003F0D0, {o.A(), o.B()});
      return e;
    case 0xD4DC7:
      guest::Call(ctx, sub_0003D930, {o.A(), o.B()});
      return e;
    case 0xD4E00:
      guest::Call(ctx, sub_0003F1B0, {o.A(), o.B()});
      return e;
    case 0xD4E39:
      PlacePoint(c, o.B(), kEyeToPolar, kEyeRelative);
      return e;
    case 0xD4EE4:
      PlacePoint(c, o.B(), kTargetToPolar, kTargetRelative);
      return e;
    case 0xD4F4B:
      R(c.bank, kStack) = R(c.bank, kStack) + kStackDiscard;
      return e;
    case 0xD4F7A: {
      const uint32_t r = o.A(), actor = o.B();
      const int32_t a = static_cast<int16_t>(guest::Read16(e));
      const int32_t b = static_cast<int16_t>(guest::Read16(e + 2));
      guest::Write32(r + kAttachActor, actor);
      guest::Write32(r + kAttachNodeA, static_cast<uint32_t>(a));
      guest::Write32(r + kAttachNodeB, static_cast<uint32_t>(b));
      const uint32_t upright = (guest::Read32(r + kPathFlags) & kUprightFrame) ? 1 : 0;
      guest::Call(
          ctx, sub_0003DB00,
          {r + kAttachMatrix, actor, static_cast<uint32_t>(a), static_cast<uint32_t>(b), upright});
      return e + 4;
    }
    case 0xD4FE4:
      return StorePolar(c, o.B(), kEyeToPolar, e);
    case 0xD503A:
      return StorePolar(c, o.B(), kTargetToPolar, e);
    case 0xD5090:
      return StoreTimings(o.B(), kEyePathStart, e);
    case 0xD50DF:
      return StoreTimings(o.B(), kTargetPathStart, e);
    case 0xD512E:
      return (guest::Read32(o.B() + kPathFlags) & guest::Read32(e)) != 0 ? 0 : e + 4;
    case 0xD5164:
      return StorePolar(c, o.B(), kEyeFromPolar, e);
    case 0xD51BA:
      return StorePolar(c, o.B(), kTargetFromPolar, e);
    case 0xD5210:
      SetResult(c.bank, guest::Call(ctx, sub_0003E210, {o.B()}));
      return e;
  }
  return e;
}

}  // namespace

GUEST_FUNCTION(000D4C90) {
  RunFamily(ctx, kFamily, Body);
}
