// Ending particles from outside their program: one, all, an emitter's, and
// the purges by bank number. Each does the death path's bookkeeping in its
// order: death hook (on the intact record), live count, attachment, group
// slot, unlink.
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/effects/effect_system.h"
#include "game/effects/particle_create.h"
#include "runtime/cpu/guest_call.h"

using namespace game::effects;
namespace pf = game::effects::particle;
namespace em = game::effects::emitter;

namespace {

// The owner's death hook, its live count, the attachment and the group slot.
void Bookkeeping(X86Context& ctx, uint32_t p) {
  TellOwnerOfDeath(ctx, p);
  // Everything here happens while p is still linked; both callers unlink it afterwards with the
  // predecessor they have found.
  if (guest::Read32(p + pf::kAttachment) != 0) guest::Call(ctx, sub_0002BD70, {p});
  guest::Call(ctx, sub_0002B610, {p});
}

void ReleaseIf(X86Context& ctx, bool (*selected)(uint32_t, uint32_t, uint32_t), uint32_t lo,
               uint32_t hi) {
  for (uint32_t list = 0; list < kParticleListCount; ++list) {
    for (uint32_t p = guest::Read32(ListHead(list)); p != 0;) {
      // Taken before the release, which unlinks p and may leave its link unusable.
      const uint32_t next = guest::Read32(p + pf::kNext);
      if (selected(guest::Read8(p + pf::kBank), lo, hi)) guest::Call(ctx, sub_0002B840, {p});
      p = next;
    }
  }
}

void ReleaseEmitterParticles(X86Context& ctx, uint32_t e) {
  // Only the list named by the emitter's group byte is searched, so its particles are expected to
  // be there.
  const uint32_t list = guest::Read8(e + em::kGroup);
  uint32_t pred = 0;
  for (uint32_t p = guest::Read32(ListHead(list)); p != 0;) {
    const uint32_t next = guest::Read32(p + pf::kNext);
    // Both must match: a particle that holds this address with another serial belongs to a
    // different owner and is left alone.
    if (guest::Read16(p + pf::kSerial) == guest::Read16(e + em::kSerial) &&
        guest::Read32(p + pf::kEmitter) == e) {
      Bookkeeping(ctx, p);
      // After an unlink pred stays where it is, because the next particle now follows it. In A, B,
      // C with B and C released, pred is A both times.
      guest::Call(ctx, sub_000324F0, {p, pred});
    } else {
      pred = p;
    }
    p = next;
  }
}

}  // namespace

namespace game::effects {

// A particle without an emitter has neither hook nor count. The hook runs before the decrement, so
// it still sees this particle in the live count.
void TellOwnerOfDeath(X86Context& ctx, uint32_t p) {
  const uint32_t e = guest::Read32(p + pf::kEmitter);
  if (e == 0) return;
  const uint32_t hooks = guest::Read32(e + em::kHooks);
  if (hooks != 0 && guest::Read32(hooks + em::kHookDeath) != 0)
    guest::CallAddress(ctx, guest::Read32(hooks + em::kHookDeath), {p});
  guest::Write32(e + em::kLive, guest::Read32(e + em::kLive) - 1);
}

}  // namespace game::effects

// The list is singly linked, so the predecessor is found by walking from the head, and 0 means
// that p is the head. If p is not in its list, nothing is done to it.
GUEST_FUNCTION(0002B840) {
  const uint32_t p = guest::Arg(ctx, 0);
  uint32_t pred = 0, cur = guest::Call(ctx, sub_00032440, {guest::Read8(p + pf::kList)});
  while (cur != 0 && cur != p) {
    pred = cur;
    cur = guest::Read32(cur + pf::kNext);
  }
  if (cur != 0) {
    Bookkeeping(ctx, p);
    guest::Call(ctx, sub_000324F0, {p, pred});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B8F0) {
  ReleaseIf(
      ctx, [](uint32_t, uint32_t, uint32_t) { return true; }, 0, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BA00) {
  ReleaseEmitterParticles(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000AB3A0) {
  ReleaseIf(
      ctx,
      [](uint32_t b, uint32_t lo, uint32_t hi) {
        // The compare is signed and includes both ends: 2 and 4 select banks 2, 3 and 4. A lower
        // bound of -1 lies below every bank, where an unsigned compare would select none.
        const int32_t bank = static_cast<int32_t>(b);
        return static_cast<int32_t>(lo) <= bank && bank <= static_cast<int32_t>(hi);
      },
      guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// Particles go before emitters because releasing one calls its owner's hook and lowers its live
// count, so the owner must still exist.
GUEST_FUNCTION(000AB3F0) {
  ReleaseIf(
      ctx, [](uint32_t b, uint32_t, uint32_t) { return b < kPurgedBanksBelow; }, 0, 0);
  for (uint32_t e = guest::Read32(kEmitterList); e != 0;) {
    const uint32_t next = guest::Read32(e + em::kNext);
    if (guest::Read8(e + em::kBank) < kPurgedBanksBelow) guest::Call(ctx, sub_0002A780, {e});
    e = next;
  }
  guest::Return(ctx);
}
