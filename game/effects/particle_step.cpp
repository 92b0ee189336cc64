// The particle step: fades and lerps advance, the byte-code program runs when
// its wait expires, the particle ages, moves (free flight or an orbit round
// its emitter), drags its group's node along and calls its callback; at the
// end of its life it dies and leaves its list.
#include <atomic>

#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_maths.h"
#include "game/effects/effect_particle.h"
#include "game/effects/emitter_template.h"
#include "game/effects/particle_create.h"
#include "game/effects/particle_program.h"
#include "game/render_device/locals.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/app/log.h"
#include "runtime/cpu/image_table.h"

using namespace game::effects;
namespace pf = game::effects::particle;
namespace em = game::effects::emitter;
namespace sc = game::scene;

namespace game::effects {
// The most instructions one call of RunProgram may start; operand bytes don't count. It bounds a
// program that jumps or loops without reaching a wait, which would otherwise hold the frame for
// good.
uint32_t g_instruction_limit = 65536;
}  // namespace game::effects

namespace {

constexpr uint32_t kOperationBytes = 0x321C4;
// The position in this array is the operation number, and the case labels in RunMotionOperation
// follow it: 0x30551 is case 0 and 0x31FB4 is case 47. The first kMotionOperations entries go
// there and the rest to RunSpawnOperation, so an entry can't be moved on its own.
constexpr uint32_t kOperationBodies[kOperations] = {
    // Motion, scalars, life and frame, colours, pairs, flags and flow.
    0x30551, 0x30599, 0x30602, 0x3064A, 0x306ED, 0x30725, 0x30BD3, 0x30C44, 0x30D1A, 0x31577,
    0x314E6, 0x306B3, 0x30D4E, 0x30F28, 0x31F06, 0x30B76, 0x30BB1, 0x30FC3, 0x31473, 0x306E1,
    0x315E6, 0x316B9, 0x311F4, 0x31336, 0x3178C, 0x3198E, 0x30E7C, 0x31DB8, 0x31E5F, 0x30D91,
    0x30D9D, 0x30DA6, 0x30DB7, 0x30DC8, 0x30F10, 0x30F1C, 0x31C8E, 0x31C97, 0x31CA3, 0x31CFD,
    0x31D57, 0x31D63, 0x31D6F, 0x304B4, 0x31F78, 0x31F8F, 0x31FA4, 0x31FB4,
    // Spawning, emitters, groups, attachments and callbacks.
    0x30757, 0x307D3, 0x310BC, 0x31151, 0x30C66, 0x3085D, 0x30999, 0x30A40, 0x315BF, 0x30F5F,
    0x30F7B, 0x30DD1, 0x31C10, 0x31C39};
constexpr guest::JumpTable kOperationTable{"particle operations", 0x3214C, kOperationBodies};

std::atomic<uint32_t> s_runaway{0};

constexpr uint32_t kQuadScratch = 0x9A4044;

// Folds an opcode to the index of its byte-table entry: 0x85 gives 0x80, 0xCB gives 0xC0 and 0xA3
// stays 0xA3. The dropped low bits remain in run.opcode, where Components reads three and
// ColourFade four of them as a mask.
uint32_t ClassValue(uint8_t c) {
  if (c < 0xA0) return c & 0xF8;
  if (c >= 0xC0 && c < 0xE0) return c & 0xF0;
  return c;
}

// A byte fade's end: at the last frame the target becomes current.
void FadeEnd(uint32_t p, uint32_t length, uint32_t left, uint32_t current, uint32_t target,
             uint32_t bytes) {
  // A length of 0 marks an idle fade. While a fade runs, its frames left must be at least 1, or
  // the decrement below would wrap to 65535; StartFade and Restart keep to this by setting the
  // frames left to the length.
  if (guest::Read16(p + length) == 0) return;
  const uint16_t l = static_cast<uint16_t>(guest::Read16(p + left) - 1);
  guest::Write16(p + left, l);
  // Until the last frame the current bytes still hold the shade the fade started from; Settle
  // works out the one in between when a new fade needs it.
  if (l != 0) return;
  for (uint32_t i = 0; i < bytes; ++i) guest::Write8(p + current + i, guest::Read8(p + target + i));
  guest::Write16(p + length, 0);
}

// Covers 1/n of the distance still to go, with n the frames left, so it needs no start value and
// the last frame lands on the target. From 0 to 12 in 3 frames, 12/3, 8/2 and 4/1 add 4 each time.
void Lerp(const X86Context& ctx, uint32_t p, uint32_t left, uint32_t value, uint32_t target) {
  const uint16_t n = guest::Read16(p + left);
  if (n == 0) return;
  const Real v = Fld(ctx, p + value);
  Fstp(p + value, v + (Fld(ctx, p + target) - v) / Real(ctx, n));
  guest::Write16(p + left, static_cast<uint16_t>(n - 1));
}

// Runs the program from its resume offset until it waits or ends the
// particle; stores the wait and the resume offset.
void RunProgram(X86Context& ctx, uint32_t p) {
  ProgramRun run{p, guest::Read32(p + pf::kProgram), 0, 0};
  run.pc = run.base + guest::Read16(p + pf::kResume);
  uint16_t wait = 0;
  for (uint32_t executed = 0;; ++executed) {
    if (executed == g_instruction_limit) {
      if (logx::FirstFew(s_runaway, 1))
        logx::Write(logx::kError, "effects: a particle program never waits; particle ended");
      EndParticle(run);
    }
    if (run.ended) break;
    const uint8_t c = ReadByte(run);
    // Bytes below 0x80 are waits: five bits of count, 0x20 for a second count byte, 0x40 for a
    // frame byte after it. So 0x23 0x10 waits 3 * 256 + 16 = 784 frames, while 0x40 0x05 sets
    // frame 5 and, with a count of 0, lets the program carry on in the same step.
    if (c < 0x80) {
      uint32_t count = c & 0x1F;
      if (c & 0x20) count = count * 256 + ReadByte(run);
      if (c & 0x40) {
        const uint8_t frame = ReadByte(run);
        guest::Write8(p + pf::kFrame, frame);
        CheckFrame(p, frame);
      }
      if (count != 0) {
        wait = static_cast<uint16_t>(count);
        break;
      }
      continue;
    }
    run.opcode = c;
    const uint32_t entry = guest::ByteTableEntry(kOperationBytes, ClassValue(c));
    const int operation = kOperationTable.Case(entry);
    if (operation == guest::JumpTable::kUnknown) {
      kOperationTable.Call(ctx, entry, {p});
    } else if (operation < kMotionOperations) {
      RunMotionOperation(ctx, run, operation);
    } else {
      RunSpawnOperation(ctx, run, operation);
    }
  }
  // An ended run stores a wait of 0, which the step takes as nothing left to run. A wait of n
  // brings the program back on the nth step from now.
  guest::Write16(p + pf::kWait, wait);
  guest::Write16(p + pf::kResume, static_cast<uint16_t>(run.pc - run.base));
}

// An orbit round the emitter; a particle without one stays where it is.
void Orbit(const X86Context& ctx, uint32_t p) {
  const uint32_t e = guest::Read32(p + pf::kEmitter);
  if (e == 0) return;
  // An orbiting particle reuses the fields of free flight: gravity and drag hold two tilt angles,
  // and the velocity holds the angle round the axis in x, a factor on the radius in y and the
  // height along the axis in z.
  const Real a = Fld(ctx, p + pf::kGravity), b = Fld(ctx, p + pf::kDrag);
  const Real sin_a = Sin(a), cos_a = Cos(a), sin_b = Sin(b), cos_b = Cos(b);
  Fstp(p + pf::kVelocity + 8, Fld(ctx, p + pf::kVelocity + 8) + Fld(ctx, e + em::kKind));
  Fstp(p + pf::kVelocity, Fld(ctx, p + pf::kVelocity) + Fld(ctx, e + em::kGravity));
  const Real h = Fld(ctx, p + pf::kVelocity + 8), theta = Fld(ctx, p + pf::kVelocity);
  const Real zero = Zero(ctx);
  Real radius = Fld(ctx, e + em::kSpawnRadius), spread = Fld(ctx, e + em::kSpread);
  if (radius < zero) radius = -radius;
  if (spread < zero) spread = -spread;
  // The orbit widens with height like a cone: radius 2, a spread whose tangent is 1, height 3 and
  // factor 1 give (2 + 1 * 3) * 1 = 5.
  const Real r = (radius + Tan(spread) * h) * Fld(ctx, p + pf::kVelocity + 4);
  const Real rc = r * Cos(theta), rs = r * Sin(theta);
  // The point (rc, rs, h) is turned by b in the x-z plane, then by a in the y-z plane, then moved
  // to the emitter. With both angles 0 it circles in x and y at height h along z.
  const Real lean = h * cos_b - rc * sin_b;
  Fstp(p + pf::kPosition, rc * cos_b + h * sin_b + Fld(ctx, e + em::kPosition));
  Fstp(p + pf::kPosition + 4, rs * cos_a + lean * sin_a + Fld(ctx, e + em::kPosition + 4));
  Fstp(p + pf::kPosition + 8, lean * cos_a - rs * sin_a + Fld(ctx, e + em::kPosition + 8));
}

// Gravity comes off first, drag scales the result, and the position takes the new velocity in the
// same frame: a y velocity of 1 with gravity 0.25 and drag 0.5 moves y by 0.375.
void FreeFlight(const X86Context& ctx, uint32_t p) {
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  const uint32_t v = p + pf::kVelocity;
  if (flags & pf::kGravityOn) Fstp(v + 4, Fld(ctx, v + 4) - Fld(ctx, p + pf::kGravity));
  if (flags & pf::kDragOn) {
    const Real k = Fld(ctx, p + pf::kDrag);
    for (uint32_t i = 0; i < 3; ++i) Fstp(v + 4 * i, Fld(ctx, v + 4 * i) * k);
  }
  for (uint32_t i = 0; i < 3; ++i)
    Fstp(p + pf::kPosition + 4 * i, Fld(ctx, p + pf::kPosition + 4 * i) + Fld(ctx, v + 4 * i));
}

void LeadGroup(X86Context& ctx, uint32_t p) {
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  if (!(flags & pf::kGroupLeader)) return;
  const uint32_t g = (flags >> pf::kGroupShift) & 7;
  if (guest::Read32(GroupSlot(g)) == 0) {
    const uint32_t node = guest::Call(ctx, sub_00017110);
    if (node != 0) {
      guest::Call(ctx, sub_0002B920, {g + 1, node});
      guest::Call(ctx, sub_000174E0, {node});
    }
  }
  const uint32_t node = guest::Read32(GroupSlot(g));
  if (node == 0) return;
  guest::Call(ctx, sub_00014B80, {node});
  // Both places are read before the first adder runs, because the adders take differences: a node
  // at x 3 and a particle at x 5 give +2.
  const Vec3 world = Translation(ctx, node);
  const Vec3 at = maths::LoadVec3(ctx, p + pf::kPosition);
  guest::Call(ctx, sub_000300E0, {node, guest::F((at.x - world.x).f32())});
  guest::Call(ctx, sub_00030110, {node, guest::F((at.y - world.y).f32())});
  guest::Call(ctx, sub_00030140, {node, guest::F((at.z - world.z).f32())});
}

void AddToTranslation(X86Context& ctx, uint32_t axis) {
  const uint32_t node = guest::Arg(ctx, 0);
  const uint32_t field = node + sc::kTranslation + 4 * axis;
  Fstp(field, Fld(ctx, field) + maths::FloatArg(ctx, 1));
  const uint32_t flags = guest::Read32(node + sc::kFlags);
  // Pending means dirty is set and managed-outside is clear. Such a node, like one whose setters
  // keep it clean, gets its new translation without the call to 00017B40.
  const bool pending = (flags & (sc::kDirty | sc::kManagedOutside)) == sc::kDirty;
  if (!pending && !(flags & sc::kSettersKeepClean)) guest::Call(ctx, sub_00017B40, {node});
  guest::Return(ctx);
}

// The unlink comes last, since 000324F0 hands the record to the free list and reuses its kNext;
// that is also why the next record is read beforehand. The result tells the runner where to go on.
uint32_t Die(X86Context& ctx, uint32_t p, uint32_t pred) {
  TellOwnerOfDeath(ctx, p);
  uint32_t next = guest::Read32(p + pf::kNext);
  if (guest::Read32(p + pf::kAttachment) != 0) {
    const uint32_t left = guest::Call(ctx, sub_0002BD70, {p});
    // The attachment's release hook may have changed the list's head; the
    // head is still this record unless it did.
    if (pred == 0 && left == 0) {
      const uint32_t head = guest::Read32(ListHead(guest::Read8(p + pf::kList)));
      if (head != next && head != p) next = head;
    }
  }
  guest::Call(ctx, sub_0002B610, {p});
  guest::Call(ctx, sub_000324F0, {p, pred});
  return next;
}

}  // namespace

namespace game::effects {

uint8_t ReadByte(ProgramRun& run) {
  return guest::Read8(run.pc++);
}

// High byte first: 0x01 0x2C is 300. The high byte has its own statement because C++ doesn't fix
// the order of two calls within one sum.
uint32_t ReadWord(ProgramRun& run) {
  const uint32_t hi = ReadByte(run);
  return hi * 256 + ReadByte(run);
}

// The readers write their value through a pointer: a word of this frame on
// the guest stack.
uint32_t ReadCount(X86Context& ctx, ProgramRun& run) {
  const game::render_device::Locals room(ctx, 4);
  const uint32_t out = room.at();
  run.pc = guest::Call(ctx, sub_0002FF60, {}, {.eax = run.pc, .edx = out});
  const uint32_t n = guest::Read16(out);
  return n;
}

uint32_t ReadQuad(X86Context& ctx, ProgramRun& run) {
  const game::render_device::Locals room(ctx, 4);
  const uint32_t out = room.at();
  run.pc = guest::Call(ctx, sub_0002FF20, {out}, {.eax = run.pc});
  const uint32_t q = guest::Read32(out);
  return q;
}

float ReadQuadFloat(X86Context& ctx, ProgramRun& run) {
  return std::bit_cast<float>(ReadQuad(ctx, run));
}

// Sets the life to 1 instead of unlinking here: the step takes one off right after the program,
// reaches 0 and calls Die, so the record stays linked while its program is still running.
void EndParticle(ProgramRun& run) {
  guest::Write16(run.p + pf::kLife, 1);
  run.ended = true;
}

// The first word of a texture set is the limit the frame must stay below. A missing set or a frame
// past the limit leaves the flag as it was; operation 19 clears it.
void CheckFrame(uint32_t p, uint32_t frame) {
  const uint32_t set = TextureSetAt(guest::Read8(p + pf::kBank), guest::Read8(p + pf::kTextureSet));
  if (set != 0 && frame < guest::Read32(set))
    guest::Write32(p + pf::kFlags, guest::Read32(p + pf::kFlags) | pf::kFrameValid);
}

}  // namespace game::effects

// Steps record p, whose predecessor is pred, or 0 at the head, and returns in eax the record to go
// on from. Fades and lerps run before the program, so one that the program starts now takes its
// first step next frame.
GUEST_FUNCTION(00030360) {
  const uint32_t p = guest::Arg(ctx, 0), pred = guest::Arg(ctx, 1);
  if (guest::Read32(p + pf::kFlags) & pf::kParked) {
    ctx.eax = guest::Read32(p + pf::kNext);
    return guest::Return(ctx);
  }
  Lerp(ctx, p, pf::kLerpALeft, pf::kScalarA, pf::kScalarATarget);
  FadeEnd(p, pf::kColourALength, pf::kColourALeft, pf::kColourA, pf::kColourATarget, 4);
  FadeEnd(p, pf::kColourBLength, pf::kColourBLeft, pf::kColourB, pf::kColourBTarget, 4);
  FadeEnd(p, pf::kPair2Length, pf::kPair2Left, pf::kPair2, pf::kPair2Target, 2);
  FadeEnd(p, pf::kPair3Length, pf::kPair3Left, pf::kPair3, pf::kPair3Target, 2);
  FadeEnd(p, pf::kPair1Length, pf::kPair1Left, pf::kPair1, pf::kPair1Target, 2);
  Lerp(ctx, p, pf::kLerpBLeft, pf::kScalarB, pf::kScalarBTarget);
  const uint16_t wait = guest::Read16(p + pf::kWait);
  if (wait != 0) {
    guest::Write16(p + pf::kWait, static_cast<uint16_t>(wait - 1));
    if (wait == 1) RunProgram(ctx, p);
  }
  // A life of 1 ends in this step, while 0 wraps to 65535 and lasts 65536 steps. Death is settled
  // before movement, so a particle whose life runs out neither moves nor calls its callback in its
  // last step.
  const uint16_t life = static_cast<uint16_t>(guest::Read16(p + pf::kLife) - 1);
  guest::Write16(p + pf::kLife, life);
  if (life == 0) {
    ctx.eax = Die(ctx, p, pred);
    return guest::Return(ctx);
  }
  if (guest::Read32(p + pf::kFlags) & pf::kOrbit) {
    Orbit(ctx, p);
  } else {
    FreeFlight(ctx, p);
  }
  LeadGroup(ctx, p);
  const uint32_t callback = guest::Read32(p + pf::kCallback);
  if (callback != 0 && guest::CallAddress(ctx, callback, {p}) == 0xFFFFFFFFu) {
    ctx.eax = Die(ctx, p, pred);
    return guest::Return(ctx);
  }
  ctx.eax = guest::Read32(p + pf::kNext);
  guest::Return(ctx);
}

GUEST_FUNCTION(000300E0) {
  AddToTranslation(ctx, 0);
}

GUEST_FUNCTION(00030110) {
  AddToTranslation(ctx, 1);
}

GUEST_FUNCTION(00030140) {
  AddToTranslation(ctx, 2);
}

GUEST_FUNCTION(0002FF20) {
  ProgramRun run{0, 0, ctx.eax, 0};
  // The first program byte goes to the highest address, which turns the big-endian quad into a
  // little-endian word: 3F 80 00 00 reads back as 0x3F800000, the float 1.0.
  for (uint32_t i = 0; i < 4; ++i) guest::Write8(kQuadScratch + 3 - i, ReadByte(run));
  guest::Write32(guest::Arg(ctx, 0), guest::Read32(kQuadScratch));
  ctx.eax = run.pc;
  guest::Return(ctx);
}

// Takes the program position in eax and returns the one after the count; edx points to the result.
// A set top bit asks for a second byte, so 0x81 0x2C is 1 * 256 + 44 = 300, and the largest count
// is 32767.
GUEST_FUNCTION(0002FF60) {
  ProgramRun run{0, 0, ctx.eax, 0};
  uint32_t n = ReadByte(run);
  if (n >= 0x80) n = (n & 0x7F) * 256 + ReadByte(run);
  guest::Write16(ctx.edx, static_cast<uint16_t>(n));
  ctx.eax = run.pc;
  guest::Return(ctx);
}
