// Starting a motion on a track: finding it in the installed banks, the
// restart that makes every sub-channel start from the pose its node has, and
// the root baking that folds the root's last pose into the instance's offset
// matrix.
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector.h"
#include "game/model/motion/motion.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::motion;
using maths::Fld;
using maths::Fstp;
using x87::Real;
namespace model = game::model;

namespace game::motion {

// Puts a motion on a track and prepares its sub-channels. StartFromSlots resets the track's times
// and offers the id to each bank slot in turn until 000748D0 accepts it. That routine stores the
// motion record and blend end, restarts the track unless kRestarted is already set, and only then
// calls sub_000741E0, because Restart wipes the curve words of the sub-channels. For a root
// channel with baking on, Restart also multiplies the instance's pose into the track's offset
// matrix, which 00073290 then reduces to a rotation about x.
float QuantisedRoll(X86Context& ctx, float roll) {
  const uint32_t turns =
      crt::TruncateToInt(ctx, (Real(ctx, roll) * Fld(ctx, kRollToShort)).value());
  // Keeping the low 16 bits as a signed number wraps the roll: 40000 units become -25536 before
  // scaling back.
  const Real r(ctx, static_cast<int16_t>(turns & 0xFFFF));
  return (r * Fld(ctx, kShortToRoll)).f32();
}

}  // namespace game::motion

namespace {

constexpr uint32_t kRollWord = kSubValue + 12;
constexpr uint32_t kPoseWords = 12;

void Restart(X86Context& ctx, uint32_t track) {
  // 000748D0 tests this flag to avoid a second restart, and the track update clears it before it
  // evaluates the channels.
  SetFlags(track + kTrackFlags, kRestarted);
  const int32_t n = Signed(track + kTrackChannelCount);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t ch = Channel(track, i);
    const uint32_t node = Word(ch + kChannelNode);
    if (node == 0 || !InGroup(track, ch)) continue;
    for (uint32_t j = 0; j < kSubCount; ++j) {
      const uint32_t s = SubChannel(ch, j);
      // Must be read before the loop below zeroes kSubCurve.
      const bool driven = Word(s + kSubCurve) != 0;
      if (j == kDirectionSub) {
        // A driven sub-channel already holds its current roll in its own value; otherwise the roll
        // is the fourth word of the pose that the destination address points to.
        const uint32_t from = driven ? s + kRollWord : Word(s + kSubDestination) + 12;
        guest::WriteF32(s + kRollWord, QuantisedRoll(ctx, guest::ReadF32(from)));
      }
      SetFlags(s + kSubFlags, kSubBlendIn | (driven ? kSubWasDriven : 0));
      for (uint32_t f : {kSubCache, kSubLastTime, kSubCurve, kSubFunction, kSubKeySize}) {
        guest::Write32(s + f, 0);
      }
    }
    const bool bake = (Word(node + model::kModelNodeFlags) & model::kNodeNoMotion) == 0 &&
                      (Word(track + kTrackFlags) & kBakeRoot) != 0 &&
                      (Word(ch + kChannelFlags) & kRootChannel) != 0;
    if (!bake) continue;
    for (uint32_t j = 0; j < kSubCount; ++j) {
      const uint32_t s = SubChannel(ch, j);
      // Undoes the blend-in set above. With neither a curve nor this flag, the update skips the
      // sub-channel, so the root takes the kPose values at once instead of blending toward them.
      ClearFlags(s + kSubFlags, kSubBlendIn);
      CopyQuad(s + kSubValue, kPose + 16 * j);
    }
    for (uint32_t w = 0; w < kPoseWords; ++w) {
      guest::Write32(node + model::kModelNodePosition + 4 * w, Word(kPose + 4 * w));
    }
    const uint32_t offset = Word(track + kTrackOffset);
    const uint32_t inst = Word(track + kTrackInstance);
    // The offset is both an input and the output, so each bake adds to the earlier ones. It has to
    // use the instance pose before the root's next transform overwrites that matrix.
    guest::Call(ctx, sub_00032870, {offset, inst + model::kInstancePose, offset});
    guest::Call(ctx, sub_00073290, {}, {.esi = offset});
    ClearFlags(node + model::kModelNodeFlags, model::kNodeRootFresh);
  }
}

// Starts motion `id` from the slots of `slots_of` on `track`.
int32_t StartFromSlots(X86Context& ctx, uint32_t track, uint32_t slots_of, uint32_t id,
                       uint32_t blend) {
  guest::Write32(track + kTrackTime, kFirstStep);
  guest::Write32(track + kTrackBlendStart, kFirstStep);
  const uint32_t f = Word(track + kTrackFlags);
  // One store clears the pending bit and flips the mirror bit. It comes before the search, so the
  // flip is spent even if no bank has the motion.
  if (f & kMirrorPending) guest::Write32(track + kTrackFlags, (f & ~kMirrorPending) ^ kMirrored);
  const int32_t count = Signed(slots_of + kTrackSlotCount);
  for (int32_t s = 0; s < count; ++s) {
    const uint32_t bank = Word(Word(slots_of + kTrackSlots) + 4 * static_cast<uint32_t>(s));
    // The first slot that accepts the motion ends the search and its index is the result; -1 means
    // that none did.
    if (guest::Call(ctx, sub_000748D0, {track, bank, id, blend}) != 0) return s;
  }
  return -1;
}

}  // namespace

GUEST_FUNCTION(00074960) {
  const uint32_t track = guest::Arg(ctx, 0);
  ctx.eax = static_cast<uint32_t>(
      StartFromSlots(ctx, track, track, guest::Arg(ctx, 1), guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

GUEST_FUNCTION(000749D0) {
  ctx.eax = static_cast<uint32_t>(StartFromSlots(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1),
                                                 guest::Arg(ctx, 2), guest::Arg(ctx, 3)));
  guest::Return(ctx);
}

GUEST_FUNCTION(000748D0) {
  const uint32_t track = guest::Arg(ctx, 0);
  const uint32_t bank = guest::Arg(ctx, 1);
  const int32_t id = static_cast<int32_t>(guest::Arg(ctx, 2));
  ctx.eax = 0;
  if (bank == 0) return guest::Return(ctx);
  // Cleared before the lookup, so an id the bank does not have leaves the track without a motion.
  // A null bank returns earlier and leaves the track as it was.
  guest::Write32(track + kTrackMotion, 0);
  const uint32_t motion = RecordOf(bank, id);
  if (motion == 0) return guest::Return(ctx);
  guest::Write32(track + kTrackMotion, motion);
  guest::Write32(track + kTrackMotionId, static_cast<uint32_t>(id));
  // Address of the fourth argument: the return address is at esp and the first argument at esp +
  // 4. A blend time of zero selects the blend end stored in the motion record.
  const uint32_t blend_word = ctx.esp + 16;
  const bool own = Fld(ctx, blend_word) == Fld(ctx, kZero);
  guest::Write32(track + kTrackBlendEnd, Word(own ? motion + kRecordBlendEnd : blend_word));
  if ((Word(track + kTrackFlags) & kRestarted) == 0) guest::Call(ctx, sub_000733F0, {track, 0});
  ClearFlags(track + kTrackFlags, kEndReached);
  ctx.eax = guest::Call(ctx, sub_000741E0, {track});
  guest::Return(ctx);
}

GUEST_FUNCTION(000733F0) {
  Restart(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// Rebuilds the rotation about the x axis alone: column 0 becomes (1, 0, 0),
// column 1 keeps its direction at unit length, column 2 completes the frame.
GUEST_FUNCTION(00073290) {
  const uint32_t m = ctx.esi;
  auto unit = [&](Real(&v)[3]) {
    // The length routine takes an address, so the vector is spilled to the guest stack for the
    // call. A zero vector is left as it is, which avoids dividing by its length.
    ctx.esp -= 16;
    for (int k = 0; k < 3; ++k) Fstp(ctx.esp + 4 * k, v[k]);
    const Real length(ctx, guest::CallFloat(ctx, sub_000338C0, {ctx.esp}));
    ctx.esp += 16;
    if (length == Fld(ctx, kZero)) return;
    const Real scale = Fld(ctx, kUnit) / length;
    for (Real& c : v) c = (c * scale).Stored();
  };
  Real u[3] = {Fld(ctx, m + 4), Fld(ctx, m + 20), Fld(ctx, m + 36)};
  unit(u);
  // Cross product of the x axis with u: u = (0, 1, 0) gives w = (0, 0, 1). It needs its own
  // scaling, because u may also have an x part that w lacks.
  Real w[3] = {Real(ctx, 0), -u[2], u[1]};
  unit(w);
  for (int r = 0; r < 3; ++r) {
    // Only words 0 to 2 of each row are written, so the translation in the fourth column survives.
    guest::WriteF32(m + 16 * r, r == 0 ? 1.0f : 0.0f);
    Fstp(m + 16 * r + 4, u[r]);
    Fstp(m + 16 * r + 8, w[r]);
  }
  guest::Return(ctx);
}
