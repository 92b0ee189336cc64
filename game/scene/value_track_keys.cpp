// Key steps of a ValueTrack: reading the next key command of the stream and
// running it, and the emit that hands the running segment's value to the
// owner in the segment's shape (hold, step, linear, cubic Hermite).
#include "game/maths/guest_floats.h"
#include "game/scene/curves.h"
#include "game/scene/value_track_steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::scene::values;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

constexpr uint32_t kCommandCount = 6;
constexpr uint8_t kNoTangentShift = 5;  // a key in this mode keeps its tangents

uint8_t Step(uint32_t track) {
  return State(track) & kStepMask;
}
// A key stores and returns 3 when it ran right after a restart, else 4.
uint32_t KeyStep(uint32_t track) {
  return Step(track) == kRestartedState ? kFirstKey : kLaterKey;
}
Real Field(const X86Context& ctx, uint32_t track, uint32_t field) {
  return Fld(ctx, track + field);
}
void Copy(uint32_t track, uint32_t from, uint32_t to) {
  guest::Write32(track + to, guest::Read32(track + from));
}
// The stream's decoders are reached through their entries, as the game's
// key steps call them, with the registers each takes.
void DecodeInto(X86Context& ctx, uint32_t track, uint32_t field, uint32_t format_field) {
  const uint32_t format = guest::Read8(track + format_field);
  Fstp(track + field,
       Real(ctx, guest::CallFloat(ctx, sub_000158D0, {}, {.eax = track + kCursor, .ecx = format})));
}

uint32_t Key(X86Context& ctx, uint32_t track) {
  const uint32_t r = KeyStep(track);
  Copy(track, kEndValue, kStart);
  DecodeInto(ctx, track, kEndValue, kValueFormat);
  if (guest::Read8(track + kMode) != kNoTangentShift) {
    Copy(track, kEndTangent, kStartTangent);
    guest::WriteF32(track + kEndTangent, 0.0f);
  }
  SetStep(track, r);
  return r;
}

uint32_t KeyShiftingTangent(X86Context& ctx, uint32_t track) {
  const uint32_t r = KeyStep(track);
  Copy(track, kEndValue, kStart);
  Copy(track, kEndTangent, kStartTangent);
  DecodeInto(ctx, track, kEndValue, kValueFormat);
  guest::WriteF32(track + kEndTangent, 0.0f);
  SetStep(track, r);
  return r;
}

uint32_t KeyAndTangent(X86Context& ctx, uint32_t track) {
  const uint32_t r = KeyStep(track);
  Copy(track, kEndValue, kStart);
  DecodeInto(ctx, track, kEndValue, kValueFormat);
  Copy(track, kEndTangent, kStartTangent);
  DecodeInto(ctx, track, kEndTangent, kTangentFormat);
  SetStep(track, r);
  return r;
}

uint32_t TangentOnly(X86Context& ctx, uint32_t track) {
  Copy(track, kEndTangent, kStartTangent);
  DecodeInto(ctx, track, kEndTangent, kTangentFormat);
  return Step(track);
}

uint32_t KeyDeferringMode(X86Context& ctx, uint32_t track) {
  const uint32_t r = KeyStep(track);
  ApplyPendingMode(track);
  DecodeInto(ctx, track, kEndValue, kValueFormat);
  SetState(track, static_cast<uint8_t>((State(track) & 0xB0) | kModePending | r));
  return r;
}

// The value a mode computes, or nothing when the hold shape has emitted.
bool ShapeValue(X86Context& ctx, uint32_t track, uint32_t shape, Real& value) {
  const Real start = Field(ctx, track, kStart), end = Field(ctx, track, kEndValue);
  const Real time = Field(ctx, track, kTime);
  const uint16_t frames = guest::Read16(track + kFrames);
  switch (shape) {
    case kHold:
      if ((State(track) & kModeApplied) == 0) return false;
      value = start;
      SetState(track, State(track) & ~kModeApplied);
      return true;
    case kStepShape:
      value = Real(ctx, frames) <= time ? end : start;
      return true;
    case kLinear:
      if (State(track) & kSegmentNew) {
        SetState(track, State(track) & ~kSegmentNew);
        if (frames == 0) {
          guest::WriteF32(track + kStartTangent, 0.0f);
          Copy(track, kEndValue, kStart);
        } else {
          Fstp(track + kStartTangent, (end - start) / Real(ctx, frames));
        }
      }
      value = Field(ctx, track, kStart) + Field(ctx, track, kStartTangent) * time;
      return true;
    default:  // kHermite
      if (frames == 0) {
        value = end;
        return true;
      }
      {
        const Real k = Real(ctx, guest::ReadF64(kHermiteNumerator)) / Real(ctx, frames);
        guest::Call(ctx, sub_0001ED30,
                    {guest::F(k.f32()), guest::Read32(track + kTime), guest::Read32(track + kStart),
                     guest::Read32(track + kEndValue), guest::Read32(track + kStartTangent),
                     guest::Read32(track + kEndTangent)});
        value = Real(ctx, x87::Pop(ctx));
      }
      return true;
  }
}

}  // namespace

namespace game::scene::values {

void ApplyPendingMode(uint32_t track) {
  const uint8_t state = State(track);
  if ((state & kModePending) == 0) return;
  guest::Write8(track + kMode, guest::Read8(track + kCommand));
  SetState(track, static_cast<uint8_t>((state & 0x3F) | kModeApplied));
  Copy(track, kEndValue, kStart);
}

uint32_t NextKey(X86Context& ctx, uint32_t track) {
  if (AtStreamEnd(track)) return kEndOfStream;
  guest::Write8(track + kMode, guest::Read8(track + kCommand));
  int16_t repetitions = static_cast<int16_t>(guest::Read16(track + kRepetitions));
  if (repetitions == 0) {
    const uint32_t at = guest::Read32(track + kCursor);
    guest::Write8(track + kCommand, guest::Read8(at) & 0x0F);
    repetitions =
        static_cast<int16_t>(guest::Call(ctx, sub_00015A40, {}, {.edi = track + kCursor}));
  }
  guest::Write16(track + kRepetitions, static_cast<uint16_t>(repetitions - 1));
  const uint32_t index = guest::Read8(track + kCommand) - 1u;
  if (index >= kCommandCount) return kBadCommand;
  // The key commands that have routines of their own run through their
  // entries, as the game's cases call them; the tangent-only case is done in
  // place, as the game's is.
  switch (kCommands.Case(index)) {
    case kKey:
    case kKeyAgain:
      return guest::Call(ctx, sub_00015AE0, {}, {.esi = track});
    case kKeyShiftingTangent:
      return guest::Call(ctx, sub_00015B40, {}, {.esi = track});
    case kKeyAndTangent:
      return guest::Call(ctx, sub_00015BA0, {}, {.esi = track});
    case kTangentOnly:
      return TangentOnly(ctx, track);
    case kDeferredMode:
      return guest::Call(ctx, sub_00015C20, {}, {.esi = track});
    default:
      return guest::CallAddress(ctx, kCommands.Entry(index), {}, {.esi = track});
  }
}

void Emit(X86Context& ctx, uint32_t track, uint32_t callback, uint32_t context) {
  if (callback == 0) return;
  // A mode no key step has set yet hands on the start value.
  Real value = Field(ctx, track, kStart);
  const uint32_t index = guest::Read8(track + kMode) - 1u;
  if (index < kCommandCount) {
    const int shape = kShapes.Case(index);
    if (shape == guest::JumpTable::kUnknown) {
      guest::CallAddress(ctx, kShapes.Entry(index), {context}, {.esi = track, .edi = callback});
      return;
    }
    if (!ShapeValue(ctx, track, static_cast<uint32_t>(shape), value)) return;
  }
  ctx.esp -= 4;
  const uint32_t local = ctx.esp;
  Fstp(local, value);
  guest::CallAddress(ctx, callback, {context, guest::Read8(track + kChannel), local});
  ctx.esp += 4;
}

}  // namespace game::scene::values

GUEST_FUNCTION(00015AE0) {
  ctx.eax = Key(ctx, ctx.esi);
  guest::Return(ctx);
}
GUEST_FUNCTION(00015B40) {
  ctx.eax = KeyShiftingTangent(ctx, ctx.esi);
  guest::Return(ctx);
}
GUEST_FUNCTION(00015BA0) {
  ctx.eax = KeyAndTangent(ctx, ctx.esi);
  guest::Return(ctx);
}
GUEST_FUNCTION(00015C20) {
  ctx.eax = KeyDeferringMode(ctx, ctx.esi);
  guest::Return(ctx);
}
GUEST_FUNCTION(00015C00) {
  ApplyPendingMode(ctx.eax);
  guest::Return(ctx);
}
GUEST_FUNCTION(00015C80) {
  ctx.eax = NextKey(ctx, ctx.eax);
  guest::Return(ctx);
}
GUEST_FUNCTION(00015D40) {
  Emit(ctx, ctx.esi, ctx.edi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
