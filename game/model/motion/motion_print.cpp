// Debug prints of a track to the TextList: its flag names, and its state
// with times given as frame numbers. Formats and names are game-image text.
#include <bit>

#include "game/maths/guest_floats.h"
#include "game/model/motion/motion.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::motion;
using maths::Fld;
using x87::Real;

namespace {

// Writes a readable dump of one track through sub_00075ED0, which takes the address of a format
// followed by its arguments. 00072FD0 prints the names of the set flags. 00073BC0 runs it first
// and then adds the motion's state and times, with floats passed as two-word doubles and also
// turned into frame numbers by Frame. If the motion's first curve has a negative channel, its key
// times follow as a list of frames.
constexpr uint32_t kFlagsFormat = 0x144860;
constexpr uint32_t kNameFormat = 0x1417F4;
constexpr uint32_t kFlagNames = 0x14E010;  // 32 text addresses
constexpr uint32_t kLineEnd = 0x1417F0;
constexpr uint32_t kStateFormat = 0x144890;
constexpr uint32_t kTimesFormat = 0x144870;
constexpr uint32_t kEventFormat = 0x14486C;
constexpr uint32_t kFramesPerUnit = 0x1417FC;  // float
constexpr uint32_t kFrameRounding = 0x13FD00;  // float

struct Words {
  uint32_t low, high;
};
// A float printed as the double the formatter takes: two words, low first.
Words AsDouble(float f) {
  // For example, 1.0f becomes 0x3FF0000000000000, so low is 0 and high is 0x3FF00000.
  const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(f));
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}

// The frame of motion time x, rounded to the nearest frame, counted from 0.
uint32_t Frame(X86Context& ctx, float x) {
  const Real scaled = Real(ctx, x) * Fld(ctx, kFramesPerUnit);
  const Real r = Fld(ctx, kFrameRounding);
  // Truncation drops the fraction toward zero, so the rounding term must take the sign of the
  // scaled time. A truncated 5 gives frame 4, while 1, 0 and negative values all end as frame 0.
  const int32_t f =
      crt::TruncateToSigned(ctx, (scaled + (scaled > Fld(ctx, kZero) ? r : -r)).value()) - 1;
  return static_cast<uint32_t>(f < 0 ? 0 : f);
}

void PrintFlags(X86Context& ctx, uint32_t track) {
  guest::Call(ctx, sub_00075ED0, {kFlagsFormat});
  const uint32_t f = Word(track + kTrackFlags);
  for (uint32_t b = 0; b < 32; ++b) {
    // Bit b picks entry b of the address table, so bit 3 reads its text address at 0x14E01C.
    if (f & (1u << b)) guest::Call(ctx, sub_00075ED0, {kNameFormat, Word(kFlagNames + 4 * b)});
  }
  guest::Call(ctx, sub_00075ED0, {kLineEnd});
}

}  // namespace

GUEST_FUNCTION(00072FD0) {
  PrintFlags(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00073BC0) {
  const uint32_t track = guest::Arg(ctx, 0);
  const uint32_t motion = Word(track + kTrackMotion);
  // The blend end and length below come from the motion record, so a track without one prints
  // nothing.
  if (motion == 0) return guest::Return(ctx);
  guest::Call(ctx, sub_00072FD0, {track});
  const float time = guest::ReadF32(track + kTrackTime);
  const Words t = AsDouble(time), step = AsDouble(guest::ReadF32(track + kTrackStep));
  guest::Call(ctx, sub_00075ED0,
              {kStateFormat, Word(track + kTrackFlags), Word(track + kTrackMotionId), t.low, t.high,
               step.low, step.high});
  const float blend = guest::ReadF32(motion + kRecordBlendEnd);
  const float length = guest::ReadF32(motion + kRecordLength);
  const Words b = AsDouble(blend), l = AsDouble(length);
  const uint32_t frames[3] = {Frame(ctx, time), Frame(ctx, blend), Frame(ctx, length)};
  guest::Call(ctx, sub_00075ED0,
              {kTimesFormat, frames[0], frames[1], b.low, b.high, frames[2], l.low, l.high});
  const uint32_t events = Curve(motion, 0);
  // The count is tested first so that no curve's channel is read when the motion has no curves.
  if (Half(motion + kRecordCurveCount) > 0 && Half(events + kCurveChannel) < 0) {
    const int32_t k = Half(events + kCurveKeyCount);
    for (int32_t i = 0; i < k; ++i) {
      const float at = guest::ReadF32(Word(events + kCurveTimes) + 4 * static_cast<uint32_t>(i));
      guest::Call(ctx, sub_00075ED0, {kEventFormat, Frame(ctx, at)});
    }
    guest::Call(ctx, sub_00075ED0, {kLineEnd});
  }
  guest::Return(ctx);
}
