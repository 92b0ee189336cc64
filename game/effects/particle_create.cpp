// Making one particle: the creator and its front ends (from an emitter's
// spawn, from a bank template).
#include "game/effects/particle_create.h"

#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/effects/emitter_template.h"
#include "game/primitives/primitives.h"
#include "runtime/cpu/guest_call.h"

using namespace game::effects;
namespace pf = game::effects::particle;
namespace em = game::effects::emitter;

namespace {

// The creator's work, run by its entry.
uint32_t Create(X86Context& ctx, const NewParticle& n) {
  // The record is asked for before anything else is touched. When 0 comes back, the owner's live
  // count and creation hook are left alone.
  const uint32_t p = guest::Call(ctx, sub_00032450, {n.pred, n.list});
  if (p == 0) return 0;
  if (n.owner != 0) {
    guest::Write16(p + pf::kSerial, guest::Read16(n.owner + em::kSerial));
    // Clearing comes before the attach call, so the field stays 0 for an emitter without an
    // attachment and the call's effect is not overwritten.
    guest::Write32(p + pf::kAttachment, 0);
    const uint32_t a = guest::Read32(n.owner + em::kAttachment);
    if (a != 0) guest::Call(ctx, sub_0002BD10, {p, a});
  } else {
    guest::Write16(p + pf::kSerial, static_cast<uint16_t>(guest::Call(ctx, sub_000295F0)));
    guest::Write32(p + pf::kAttachment, 0);
  }
  // These three fields are bytes and keep the low eight bits: a texture set of 0x105 would be
  // stored as 5.
  guest::Write8(p + pf::kTextureSet, static_cast<uint8_t>(n.texture_set));
  guest::Write8(p + pf::kList, static_cast<uint8_t>(n.list));
  guest::Write8(p + pf::kBank, static_cast<uint8_t>(n.bank));
  guest::Write32(p + pf::kFlags, n.flags | (n.marker != 0 ? pf::kMarked : 0));
  guest::Write32(p + pf::kProgram, n.program);
  guest::Write16(p + pf::kResume, 0);
  guest::Write16(p + pf::kMark, 0);
  guest::Write16(p + pf::kWait, n.program != 0 ? 1 : 0);
  // Stored one higher than asked, in 16 bits: a life of 30 is kept as 31, 0 as 1, and 0xFFFF wraps
  // to 0.
  guest::Write16(p + pf::kLife, static_cast<uint16_t>(n.life + 1));
  for (uint32_t i = 0; i < 3; ++i) {
    guest::Write32(p + pf::kPosition + 4 * i, n.position[i]);
    guest::Write32(p + pf::kVelocity + 4 * i, n.velocity[i]);
  }
  guest::Write32(p + pf::kScalarA, n.size);
  // With flag 0x4 these are not motion values: OrbitPosition reads gravity and drag as rotation
  // angles, and the velocity triple as azimuth, radius factor and height.
  guest::Write32(p + pf::kGravity, n.gravity);
  guest::Write32(p + pf::kDrag, n.drag);

  guest::Write8(p + pf::kFrame, 0);
  guest::Fill(p + pf::kColourB, 0, 4);
  guest::Write8(p + pf::kDrawByte, 0xFF);
  guest::Fill(p + pf::kColourA, 0xFF, 4);
  // FadeByte returns the current value when a length is 0, so colour A stays opaque white and
  // colour B stays zero until a fade is set up. That is why the fade targets need no value here.
  guest::Write16(p + pf::kLerpALeft, 0);
  guest::Write16(p + pf::kColourALength, 0);
  guest::Write16(p + pf::kColourBLength, 0);
  guest::Write16(p + pf::kColourALeft, 0);
  guest::Write16(p + pf::kColourBLeft, 0);
  guest::Write8(p + pf::kDrawMode, 0x33);
  guest::Write8(p + pf::kPair1, 1);
  guest::Write8(p + pf::kPair1 + 1, 0xFF);
  guest::Write16(p + pf::kPair1Left, 0);
  guest::Write16(p + pf::kPair1Length, 0);
  guest::Write16(p + pf::kLerpBLeft, 0);
  guest::WriteF32(p + pf::kScalarBTarget, 0.0f);
  // The attached sprite drawer reads this as the turn angle, so a new particle starts unturned.
  guest::WriteF32(p + pf::kScalarB, 0.0f);
  guest::Write8(p + pf::kGroupBase, 0);
  guest::Write16(p + pf::kPair2Left, 0);
  guest::Write16(p + pf::kPair2Length, 0);
  guest::Fill(p + pf::kPair2, 0xFF, 2);
  guest::Write16(p + pf::kPair3Left, 0);
  guest::Write16(p + pf::kPair3Length, 0);
  guest::Fill(p + pf::kPair3, 0xFF, 2);
  guest::WriteF32(p + pf::kDrawParameter, 1.0f);
  guest::Write32(p + pf::kValues, 0);

  guest::Write32(p + pf::kEmitter, n.owner);
  if (n.owner != 0) {
    // Counted before the creation hook runs, so the hook finds the particle already included and
    // its emitter field set.
    guest::Write32(n.owner + em::kLive, guest::Read32(n.owner + em::kLive) + 1);
    const uint32_t hooks = guest::Read32(n.owner + em::kHooks);
    if (hooks != 0 && guest::Read32(hooks + em::kHookCreation) != 0)
      guest::CallAddress(ctx, guest::Read32(hooks + em::kHookCreation), {p});
  }
  // After the creation hook: a callback it installed does not survive.
  guest::Write32(p + pf::kCallback, 0);
  // The step is told the record's true predecessor, so a particle that dies
  // in this first step leaves its list whole when it was linked after one.
  if (n.run_now != 0) guest::Call(ctx, sub_00030360, {p, n.pred});
  // The first step's result is not looked at. A nonzero return means the particle was created, not
  // that it outlived that step.
  return p;
}

// Reads 17 consecutive arguments starting at index `first`, in the order SpawnParticle pushes
// them. `run_now` keeps its default of 0, so the entries set it themselves.
NewParticle FromArgs(const X86Context& ctx, int first) {
  NewParticle n;
  n.pred = 0;
  n.list = guest::Arg(ctx, first);
  n.bank = guest::Arg(ctx, first + 1);
  n.flags = guest::Arg(ctx, first + 2);
  n.texture_set = guest::Arg(ctx, first + 3);
  n.program = guest::Arg(ctx, first + 4);
  n.life = guest::Arg(ctx, first + 5);
  for (int i = 0; i < 3; ++i) {
    n.position[i] = guest::Arg(ctx, first + 6 + i);
    n.velocity[i] = guest::Arg(ctx, first + 9 + i);
  }
  n.size = guest::Arg(ctx, first + 12);
  n.gravity = guest::Arg(ctx, first + 13);
  n.drag = guest::Arg(ctx, first + 14);
  n.marker = guest::Arg(ctx, first + 15);
  n.owner = guest::Arg(ctx, first + 16);
  return n;
}

uint32_t FromTemplate(X86Context& ctx, uint32_t pred, uint32_t group, uint32_t bank, uint32_t index,
                      uint32_t run_now) {
  // Groups 0 to 7 are accepted. The comparison is unsigned, so a negative number passed as a group
  // is refused too.
  if (group > 7) return 0;
  const uint32_t t = TemplateAt(bank, index);
  if (t == 0) return 0;
  NewParticle n;
  n.pred = pred;
  n.list = group;
  n.bank = bank;
  n.flags = guest::Read32(t + templ::kFlags);
  n.texture_set = guest::Read16(t + templ::kTextureSet);
  // The program is an address inside the template, not a copy, so the template must stay in place
  // while the particle uses it.
  n.program = t + templ::kProgram;
  n.life = guest::Read16(t + templ::kParticleLife);
  for (uint32_t i = 0; i < 3; ++i) {
    // The particle starts at the origin, and with `run_now` set its first step runs there before
    // the caller receives the address to move it.
    n.position[i] = 0;
    n.velocity[i] = guest::Read32(t + templ::kVelocity + 4 * i);
  }
  n.size = guest::Read32(t + templ::kSize);
  n.gravity = guest::Read32(t + templ::kGravity);
  n.drag = guest::Read32(t + templ::kDrag);
  // Needs the texture set filled in above, and looks it up with the full 16-bit value.
  n.marker = TextureSetMarker(bank, n.texture_set);
  n.owner = 0;
  n.run_now = run_now;
  return CreateParticle(ctx, n);
}

}  // namespace

namespace game::effects {

// Goes through the guest entry instead of calling Create directly. The order must match the
// entry's reading: `pred` at 0, the shared block from 1, `run_now` at 18.
uint32_t CreateParticle(X86Context& ctx, const NewParticle& n) {
  return guest::Call(ctx, sub_0002B300,
                     {n.pred, n.list, n.bank, n.flags, n.texture_set, n.program, n.life,
                      n.position[0], n.position[1], n.position[2], n.velocity[0], n.velocity[1],
                      n.velocity[2], n.size, n.gravity, n.drag, n.marker, n.owner, n.run_now});
}

// Whatever `n` holds in `pred` and `run_now` is dropped here.
uint32_t SpawnParticle(X86Context& ctx, const NewParticle& n) {
  return guest::Call(ctx, sub_0002B550,
                     {n.list, n.bank, n.flags, n.texture_set, n.program, n.life, n.position[0],
                      n.position[1], n.position[2], n.velocity[0], n.velocity[1], n.velocity[2],
                      n.size, n.gravity, n.drag, n.marker, n.owner});
}

}  // namespace game::effects

GUEST_FUNCTION(0002B300) {
  NewParticle n = FromArgs(ctx, 1);
  n.pred = guest::Arg(ctx, 0);
  n.run_now = guest::Arg(ctx, 18);
  ctx.eax = Create(ctx, n);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B550) {
  NewParticle n = FromArgs(ctx, 0);
  n.run_now = 1;
  ctx.eax = CreateParticle(ctx, n);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B4B0) {
  ctx.eax = FromTemplate(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                         guest::Arg(ctx, 3), guest::Arg(ctx, 4));
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B5C0) {
  ctx.eax = FromTemplate(ctx, 0, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), 1);
  guest::Return(ctx);
}
