// The channel step: every active channel moves its values one frame's share
// of the way to their targets and, when its frame count runs out, lands on
// them and switches off. Channels that share a count each spend a frame of it.
#include "game/floatcmds/division.h"
#include "game/frontend/ui_anim_element.h"
#include "game/frontend/ui_anim_player.h"
#include "runtime/cpu/x87_real.h"

namespace frontend::ui_anim {

namespace {

// Advances an element's animated values by one frame each time StepChannels is called. A bit in
// kChannels marks each running channel. For such a channel a step function moves the values by the
// remaining distance divided by the frames left, Spend takes one frame off the count, and Land
// copies the targets and clears the bit once the count is used up. Several channels draw on
// kMoveFrames, and size and spin both draw on kSizeFrames, so the order of the blocks decides
// which count each one sees.
int32_t Int(uint32_t task, uint32_t field) {
  return static_cast<int32_t>(Get(task, field));
}

bool Active(uint32_t task, uint32_t channel) {
  return (Get(task, field::kChannels) & channel) != 0;
}

// The integer count is widened to double, which is exact, so only a count equal to the image's
// constant matches.
bool IsUnset(uint32_t task, uint32_t count_field) {
  return static_cast<double>(Int(task, count_field)) == UnsetConstant();
}

// Spends one frame of the count; true when it has run out.
bool Spend(uint32_t task, uint32_t count_field) {
  // A count that is already 0 or negative also reports as run out, so a channel stepped with such
  // a count lands in that same frame.
  const int32_t left = Int(task, count_field) - 1;
  Set(task, count_field, static_cast<uint32_t>(left));
  return left <= 0;
}

// Puts `values` current values (stride apart) on their targets and switches
// the channel off.
void Land(uint32_t task, uint32_t channel, uint32_t current, uint32_t target, uint32_t values,
          uint32_t stride) {
  // Copying the targets removes whatever the truncated or rounded steps left over. The stride is
  // the gap in bytes between one value and the next, and it must be the same on the current and
  // the target side.
  for (uint32_t i = 0; i < values; ++i)
    Set(task, current + stride * i, Get(task, target + stride * i));
  ClearBits(task, field::kChannels, channel);
}

// Integer values, linear: a truncated share of the distance.
void StepLinear(uint32_t task, uint32_t current, uint32_t target, int32_t count) {
  // Dividing what is left by the frames left spreads the truncation: from 0 to 10 in 3 frames the
  // steps are 10/3 = 3, 7/2 = 3 and 4/1 = 4, giving 3, 6 and 10.
  const int32_t cur = Int(task, current), tgt = Int(task, target);
  const uint32_t at = task + current;
  if (cur > tgt) {
    // The subtraction is done unsigned because signed overflow is undefined in C++; values far
    // apart wrap instead.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(cur) - static_cast<uint32_t>(tgt));
    Set(task, current,
        static_cast<uint32_t>(cur) -
            static_cast<uint32_t>(game::floatcmds::SignedDivide(d, count, at)));
  } else if (cur < tgt) {
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(tgt) - static_cast<uint32_t>(cur));
    Set(task, current,
        static_cast<uint32_t>(cur) +
            static_cast<uint32_t>(game::floatcmds::SignedDivide(d, count, at)));
  }
}

// Integer values, eased: half the count as divisor, never past the target.
void StepEased(uint32_t task, uint32_t current, uint32_t target, int32_t count) {
  // A move of fewer than two frames would divide by 0: it lands instead.
  const int32_t divisor = count / 2 < 1 ? 1 : count / 2;
  // Halving the divisor doubles the share, so the move starts fast and slows down: from 0 to 100
  // with a count of 10 the divisors 5, 4, 4 give 20, 40, 55. At a count of 3 the divisor is
  // already 1, so the value arrives before the count ends.
  int32_t cur = Int(task, current);
  const int32_t tgt = Int(task, target);
  if (cur > tgt) {
    // The distance is taken in 64 bits, since two 32-bit values can lie further apart than an
    // int32_t can hold.
    cur = static_cast<int32_t>(static_cast<uint32_t>(cur) -
                               static_cast<uint32_t>((static_cast<int64_t>(cur) - tgt) / divisor));
    if (cur < tgt) cur = tgt;
  } else if (cur < tgt) {
    cur = static_cast<int32_t>(static_cast<uint32_t>(cur) +
                               static_cast<uint32_t>((static_cast<int64_t>(tgt) - cur) / divisor));
    if (cur > tgt) cur = tgt;
  }
  Set(task, current, static_cast<uint32_t>(cur));
}

// Floats as the guest's x87 code computes them: cur + (tgt - cur) / count.
void StepFloats(X86Context& ctx, uint32_t task, uint32_t current, uint32_t target, uint32_t values,
                int32_t count) {
  for (uint32_t i = 0; i < values; ++i) {
    const float cur = guest::ReadF32(task + current + 4 * i);
    const float tgt = guest::ReadF32(task + target + 4 * i);
    // A value already on its target is skipped, so it keeps its exact bits and needs no division.
    if (cur == tgt) continue;
    const x87::Real c(ctx, cur), t(ctx, tgt), n(ctx, count);
    // The sum stays in x87 form until the final store; plain float arithmetic could round in
    // between and give other bits than the guest.
    guest::WriteF32(task + current + 4 * i, (c + (t - c) / n).f32());
  }
}

// A float channel with its own count, which also switches off when the count
// equals the image's zero.
void OwnFloatChannel(X86Context& ctx, uint32_t task, uint32_t channel, uint32_t count_field,
                     uint32_t current, uint32_t target) {
  // Switching off here does not land: the value stays where it is and the target is not copied.
  if (IsUnset(task, count_field)) {
    ClearBits(task, field::kChannels, channel);
  } else if (Active(task, channel)) {
    StepFloats(ctx, task, current, target, 1, Int(task, count_field));
    if (Spend(task, count_field)) Land(task, channel, current, target, 1, 4);
  }
}

void StepFade(uint32_t task) {
  // Read once before Spend, so all four bytes divide by the same count.
  const int32_t count = Int(task, field::kFadeFrames);
  // Each byte of the colour moves by itself, so no component borrows from or carries into its
  // neighbour. From 0 to 255 in 4 frames a byte goes 63, 127, 191, 255.
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = task + field::kColour + i;
    const uint8_t cur = guest::Read8(at), tgt = guest::Read8(task + field::kTargetColour + i);
    if (tgt < cur) {
      guest::Write8(
          at, static_cast<uint8_t>(cur - game::floatcmds::SignedDivide(cur - tgt, count, at)));
    } else if (tgt > cur) {
      guest::Write8(
          at, static_cast<uint8_t>(cur + game::floatcmds::SignedDivide(tgt - cur, count, at)));
    }
  }
  // Land moves the colour as one 32-bit word, which covers all four bytes.
  if (Spend(task, field::kFadeFrames))
    Land(task, channel::kFade, field::kColour, field::kTargetColour, 1, 4);
}

}  // namespace

void StepChannels(X86Context& ctx, uint32_t task) {
  if (Get(task, field::kChannels) == 0) return;
  // A freeze holds every channel and spends none of their counts. With a freeze of 3, three calls
  // only count down and the fourth moves the values. It does not run down while no channel is on,
  // because of the return above.
  if (const uint32_t freeze = Get(task, field::kFreeze)) {
    Set(task, field::kFreeze, freeze - 1);
    return;
  }
  // The eased move is not in this mask. With a count of 0 it still runs, takes the divisor 1 and
  // lands in one step.
  if (IsUnset(task, field::kMoveFrames))
    ClearBits(task, field::kChannels, channel::kMove | channel::kShapeData | channel::kMessage);

  if (Active(task, channel::kMove)) {
    const int32_t count = Int(task, field::kMoveFrames);
    StepLinear(task, field::kX, field::kTargetX, count);
    StepLinear(task, field::kY, field::kTargetY, count);
    if (Spend(task, field::kMoveFrames))
      Land(task, channel::kMove, field::kX, field::kTargetX, 2, 8);
  }
  if (Active(task, channel::kEasedMove)) {
    const int32_t count = Int(task, field::kMoveFrames);
    StepEased(task, field::kX, field::kTargetX, count);
    StepEased(task, field::kY, field::kTargetY, count);
    if (Spend(task, field::kMoveFrames))
      Land(task, channel::kEasedMove, field::kX, field::kTargetX, 2, 8);
  }
  if (Active(task, channel::kShapeData)) {
    // The count is read afresh because an active move has already spent a frame of it: if the move
    // saw 10, the shape data divides by 9 and leaves 8.
    StepFloats(ctx, task, field::kShapeData, field::kTargetShapeData, 3,
               Int(task, field::kMoveFrames));
    if (Spend(task, field::kMoveFrames))
      Land(task, channel::kShapeData, field::kShapeData, field::kTargetShapeData, 3, 4);
  }
  if (Active(task, channel::kMessage)) {
    StepFloats(ctx, task, field::kMessageValues, field::kTargetMessageValues, 4,
               Int(task, field::kMoveFrames));
    if (Spend(task, field::kMoveFrames)) {
      Land(task, channel::kMessage, field::kMessageValues, field::kTargetMessageValues, 4, 4);
      // Comes after Land, so the message values are exactly on their targets when it is called,
      // and the channel is already off.
      SendMessage(ctx, task);
    }
  }
  if (Active(task, channel::kFade)) StepFade(task);

  OwnFloatChannel(ctx, task, channel::kRect1, field::kRect1Frames, field::kRect1,
                  field::kTargetRect1);
  OwnFloatChannel(ctx, task, channel::kRect2, field::kRect2Frames, field::kRect2,
                  field::kTargetRect2);
  OwnFloatChannel(ctx, task, channel::kRect3, field::kRect3Frames, field::kRect3,
                  field::kTargetRect3);
  OwnFloatChannel(ctx, task, channel::kScale, field::kScaleFrames, field::kScale,
                  field::kTargetScale);

  if (Get(task, field::kSizeFrames) == 0) {
    ClearBits(task, field::kChannels, channel::kSize);
  } else if (Active(task, channel::kSize)) {
    const int32_t count = Int(task, field::kSizeFrames);
    // The three size values lie 8 bytes apart, and all use the count read before the loop, so they
    // keep in step.
    for (uint32_t i = 0; i < 3; ++i)
      StepLinear(task, field::kWidth + 8 * i, field::kTargetWidth + 8 * i, count);
    if (Spend(task, field::kSizeFrames))
      Land(task, channel::kSize, field::kWidth, field::kTargetWidth, 3, 8);
  }
  if (IsUnset(task, field::kSizeFrames)) {
    ClearBits(task, field::kChannels, channel::kSpin);
  } else if (Active(task, channel::kSpin)) {
    StepFloats(ctx, task, field::kSpin, field::kTargetSpin, 2, Int(task, field::kSizeFrames));
    if (Spend(task, field::kSizeFrames))
      Land(task, channel::kSpin, field::kSpin, field::kTargetSpin, 2, 4);
  }

  if (Active(task, channel::kCoords)) {
    // No other channel spends kCoordFrames, so this count runs down by exactly one a frame while
    // the channel is on.
    StepFloats(ctx, task, field::kCoords, field::kTargetCoords, field::kCoordCount,
               Int(task, field::kCoordFrames));
    if (Spend(task, field::kCoordFrames))
      Land(task, channel::kCoords, field::kCoords, field::kTargetCoords, field::kCoordCount, 4);
  }
}

}  // namespace frontend::ui_anim
