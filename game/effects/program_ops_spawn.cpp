// Particle program operations that reach beyond the particle: child
// particles, emitters at its position, group leaders and the nodes others
// home in on, the detach from an attachment, callbacks and values.
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_maths.h"
#include "game/effects/effect_particle.h"
#include "game/effects/emitter_template.h"
#include "game/effects/particle_create.h"
#include "game/effects/particle_program.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::effects;
namespace pf = game::effects::particle;
namespace em = game::effects::emitter;
namespace at = game::effects::attachment;
namespace sc = game::scene;

namespace {

// A bank whose entry in the remap list is 0 uses its indices unchanged. Otherwise the index picks
// a 32-bit word from the bank's own table, so it must lie within that table.
uint32_t Remapped(uint32_t bank, uint32_t index) {
  const uint32_t table = guest::Read32(kBankTemplateRemap + 4 * bank);
  return table != 0 ? guest::Read32(table + 4 * index) : index;
}

// Copies the three components as raw words, so their bits arrive unchanged, without a trip through
// floating point.
void CopyVec(uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(to + 4 * i, guest::Read32(from + 4 * i));
}

// A child right after the parent, adopted by the parent's owner and
// attachment and stepped at once (the runner then passes over it).
void SpawnChild(X86Context& ctx, uint32_t p, uint32_t index, bool with_velocity) {
  const uint32_t c = guest::Call(
      ctx, sub_0002B4B0, {p, guest::Read8(p + pf::kList), guest::Read8(p + pf::kBank), index, 0});
  // No child was to be had: the operation ends quietly and the parent is left as it was.
  if (c == 0) return;
  CopyVec(c + pf::kPosition, p + pf::kPosition);
  if (with_velocity) CopyVec(c + pf::kVelocity, p + pf::kVelocity);
  guest::Write16(c + pf::kSerial, guest::Read16(p + pf::kSerial));
  const uint32_t e = guest::Read32(p + pf::kEmitter);
  guest::Write32(c + pf::kEmitter, e);
  // The child now refers to the emitter too, so the emitter's live count must go up with it.
  if (e != 0) guest::Write32(e + em::kLive, guest::Read32(e + em::kLive) + 1);
  const uint32_t a = guest::Read32(p + pf::kAttachment);
  if (a != 0) guest::Call(ctx, sub_0002BD10, {c, a});
  // The step comes last, once position, serial, emitter and attachment are in place for it to work
  // with.
  guest::Call(ctx, sub_00030360, {c, p});
}

void Update(X86Context& ctx, uint32_t e) {
  guest::Call(ctx, sub_00030170, {}, {.esi = e});
}

// Moves the emitter's position by (plus's origin - minus's origin), either
// attachment possibly 0; the difference is taken before it is added, and
// the sum is stored once.
void MoveByOrigins(X86Context& ctx, uint32_t e, uint32_t plus, uint32_t minus) {
  const uint32_t pos = e + em::kPosition;
  // With plus's origin x at 5, minus's at 2 and the position at 10, the result is 13. With minus 0
  // it is 15, and with both 0 the position keeps its value.
  for (uint32_t i = 0; i < 3; ++i) {
    Real d(ctx, 0.0);
    if (plus != 0) d = Fld(ctx, plus + at::kOrigin + 4 * i);
    if (minus != 0) d = d - Fld(ctx, minus + at::kOrigin + 4 * i);
    Fstp(pos + 4 * i, Fld(ctx, pos + 4 * i) + d);
  }
}

// Starts an emitter from template `index` where the particle is, passing on its serial, its
// emitter's node and its attachment. A negative key leaves the new emitter's sub-key bits alone.
void StartEmitter(X86Context& ctx, uint32_t p, uint32_t index, int key) {
  const uint32_t m = guest::Call(ctx, sub_0002AC00,
                                 {guest::Read8(p + pf::kList), guest::Read8(p + pf::kBank), index});
  if (m == 0) return;
  guest::Write16(m + em::kSerial, guest::Read16(p + pf::kSerial));
  const uint32_t e = guest::Read32(p + pf::kEmitter);
  if (e != 0) guest::Call(ctx, sub_0002A630, {m, guest::Read32(e + em::kNode)});
  const uint32_t pa = guest::Read32(p + pf::kAttachment);
  if (pa != 0) guest::Call(ctx, sub_0002BD40, {m, pa});
  if (key >= 0) {
    const uint32_t flags = guest::Read32(m + em::kFlags);
    // The old sub-key is cleared before the new one goes in, and the shifted key is masked so that
    // a large one cannot spill into neighbouring flags.
    guest::Write32(m + em::kFlags,
                   (flags & ~pf::kSubKeyBits) |
                       ((static_cast<uint32_t>(key) << pf::kSubKeyShift) & pf::kSubKeyBits));
  }
  CopyVec(m + em::kPosition, p + pf::kPosition);
  // Read back from the new emitter rather than taken to be the particle's. With the same
  // attachment, or none on either side, the copied position already holds in the right frame and
  // needs no correction.
  const uint32_t ma = guest::Read32(m + em::kAttachment);
  if (pa == ma) return;
  // The origins are about to be subtracted, so the emitters behind them are brought up to their
  // nodes first; a stale origin would shift the new emitter.
  if (pa != 0) Update(ctx, guest::Read32(pa + at::kOwner));
  if (ma != 0) Update(ctx, m);
  MoveByOrigins(ctx, m, pa, ma);
}

// The node of group `b` for particle p, or 0 (groups past the eighth have
// no slot).
uint32_t GroupNode(uint32_t p, uint32_t b) {
  // The group number is relative to the particle's base: base 6 and b 1 give slot 7, while base 6
  // and b 3 give 9, which yields 0.
  const uint32_t g = guest::Read8(p + pf::kGroupBase) + b;
  return g < kGroupSlotCount ? guest::Read32(GroupSlot(g)) : 0;
}

void RefreshNode(X86Context& ctx, uint32_t node) {
  // One masked comparison tests two things: the node must be dirty and must not be managed
  // outside. A node with both bits set is left alone.
  if ((guest::Read32(node + sc::kFlags) & (sc::kDirty | sc::kManagedOutside)) == sc::kDirty)
    guest::Call(ctx, sub_00018CA0, {node});
}

// d = node - p and D² = |d|².
struct Reach {
  Vec3 d;
  Real squared;
};
Reach ToNode(X86Context& ctx, uint32_t node, uint32_t p) {
  const Vec3 n = Translation(ctx, node), at = maths::LoadVec3(ctx, p + pf::kPosition);
  const Vec3 d{n.x - at.x, n.y - at.y, n.z - at.z};
  // The squares are summed z, y, x. Rounding makes floating-point sums depend on their order, so
  // another order can change the last bits.
  return {d, d.z * d.z + d.y * d.y + d.x * d.x};
}

// Turns the particle's position from its attachment's frame into the outer one, then cuts the tie.
// Does nothing without an attachment or when the attachment is marked as coming from the emitter.
void Detach(X86Context& ctx, uint32_t p) {
  const uint32_t a = guest::Read32(p + pf::kAttachment);
  if (a == 0 || guest::Read8(a + at::kFromEmitter) != 0) return;
  // Updating the owner may move the attachment's origin, so it has to come before the matrix is
  // built from that origin.
  Update(ctx, guest::Read32(a + at::kOwner));
  guest::Call(ctx, sub_0001BB90,
              {a + at::kMatrix, a + at::kScale, a + at::kAngles, a + at::kOrigin, 0});
  const maths::Matrix34 m(ctx, a + at::kMatrix);
  const Vec3 v = maths::LoadVec3(ctx, p + pf::kPosition);
  // Three rows of four, the fourth column being the translation: with no rotation, unit scale and
  // m[3] = 10, an x of 2 becomes 12. The vector was loaded beforehand, so the store cannot disturb
  // the products.
  maths::StoreVec3(p + pf::kPosition, {m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3],
                                       m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
                                       m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11]});
  guest::Call(ctx, sub_0002BD70, {p});
}

}  // namespace

namespace game::effects {

// Runs one operation, numbered from kMotionOperations; a number outside the cases does nothing.
// Operands are read from the run in the order the program holds them.
void RunSpawnOperation(X86Context& ctx, ProgramRun& run, int operation) {
  const uint32_t p = run.p;
  const uint32_t bank = guest::Read8(p + pf::kBank);
  switch (operation - kMotionOperations) {
    case 0:  // 0x30757
      return SpawnChild(ctx, p, ReadWord(run), false);
    case 1:  // 0x307D3
      return SpawnChild(ctx, p, Remapped(bank, ReadWord(run)), false);
    case 2:  // 0x310BC
      return SpawnChild(ctx, p, ReadWord(run), true);
    case 3:  // 0x31151
      return SpawnChild(ctx, p, Remapped(bank, ReadWord(run)), true);
    case 4: {  // 0x30C66
      const uint32_t base = ReadWord(run), range = ReadWord(run);
      // The product is cut to a whole number: a random factor of 0.6 with range 4 gives 2.4, so k
      // is 2. The offset is added before the remap, so neighbouring indices may lead to unrelated
      // templates.
      const uint32_t k = crt::TruncateToInt(ctx, (Random(ctx) * Real(ctx, range)).value());
      return SpawnChild(ctx, p, Remapped(bank, base + k), false);
    }
    case 5:  // 0x3085D
      return StartEmitter(ctx, p, ReadWord(run), -1);
    case 6: {  // 0x30999
      // The word goes into a local first because C++ does not fix the order in which call
      // arguments are evaluated, and the key byte follows the word.
      const uint32_t index = ReadWord(run);
      return StartEmitter(ctx, p, index, ReadByte(run));
    }
    case 7: {  // 0x30A40
      const uint32_t index = Remapped(bank, ReadWord(run));
      return StartEmitter(ctx, p, index, ReadByte(run));
    }
    case 8: {  // 0x315BF: a group number already there is not cleared
      const uint32_t g = guest::Read8(p + pf::kGroupBase) + ReadByte(run);
      // The 8 keeps a bit set even for group 0. Since the bits are only ORed in, group 1 followed
      // by group 2 reads back as 3.
      const uint32_t bits = ((g | 8) << pf::kGroupShift) & 0xFFFF;
      guest::Write32(p + pf::kFlags, guest::Read32(p + pf::kFlags) | bits);
      return;
    }
    case 9:  // 0x30F5F
      guest::Call(ctx, sub_000301E0, {}, {.esi = GroupNode(p, ReadByte(run)), .edi = p});
      return;
    case 10: {  // 0x30F7B
      const uint32_t node = GroupNode(p, ReadByte(run));
      // Both floats travel as raw words, and the homing routine reads them as floats from its
      // arguments.
      const uint32_t strength = ReadQuad(ctx, run), radius = ReadQuad(ctx, run);
      // A nonzero answer means the particle came within the radius, which ends it.
      if (guest::Call(ctx, sub_00030290, {strength, radius}, {.esi = node, .edi = p}) != 0)
        EndParticle(run);
      return;
    }
    case 11:  // 0x30DD1
      return Detach(ctx, p);
    case 12: {  // 0x31C10
      const uint32_t n = ReadByte(run);
      const uint32_t table = guest::Read32(kParticleCallbackTable);
      // Callback numbers count from 1, so 3 reads the table's third word; 0 removes the callback.
      guest::Write32(p + pf::kCallback, n != 0 ? guest::Read32(table + 4 * (n - 1)) : 0);
      return;
    }
    case 13: {  // 0x31C39
      // Both operands are read before a receiver is looked for, so the program stays in step even
      // when nobody takes the value.
      const uint32_t n = ReadByte(run), v = ReadQuad(ctx, run);
      const uint32_t e = guest::Read32(p + pf::kEmitter);
      const uint32_t hooks = e != 0 ? guest::Read32(e + em::kHooks) : 0;
      // The emitter's hook goes before the particle's own value array; with neither, the value is
      // dropped.
      if (hooks != 0 && guest::Read32(hooks + em::kHookValue) != 0) {
        guest::CallAddress(ctx, guest::Read32(hooks + em::kHookValue), {p, n, v});
      } else if (guest::Read32(p + pf::kValues) != 0) {
        guest::Write32(guest::Read32(p + pf::kValues) + 4 * n, v);
      }
      return;
    }
  }
}

}  // namespace game::effects

// esi = emitter. Brings a following emitter to its node's place. A null or parked emitter, or one
// without a node to follow, is left as it is, so callers may pass 0.
GUEST_FUNCTION(00030170) {
  const uint32_t e = ctx.esi;
  if (e == 0 || (guest::Read32(e + em::kFlags) & em::kParkedEmitter)) return guest::Return(ctx);
  const uint16_t control = guest::Read16(e + em::kControl);
  const uint32_t node = guest::Read32(e + em::kNode);
  if (!(control & em::kFollowsNode) || node == 0) return guest::Return(ctx);
  guest::Call(ctx, sub_00014B80, {node});
  const Vec3 t = Translation(ctx, node);
  const uint32_t a = guest::Read32(e + em::kAttachment);
  // An emitter that owns its attachment moves the attachment's origin and keeps its own position;
  // otherwise the position itself takes the node's place.
  if ((control & em::kOwnsAttachment) && a != 0 && guest::Read32(a + at::kOwner) == e) {
    maths::StoreVec3(a + at::kOrigin, t);
  } else {
    maths::StoreVec3(e + em::kPosition, t);
  }
  guest::Return(ctx);
}

// esi = node, edi = particle. Turns the velocity straight at the node and keeps its speed. Node 0
// is accepted and changes nothing.
GUEST_FUNCTION(000301E0) {
  const uint32_t node = ctx.esi, p = ctx.edi;
  if (node == 0) return guest::Return(ctx);
  RefreshNode(ctx, node);
  const Reach r = ToNode(ctx, node, p);
  // On the node itself there is no direction, and the division below would be by zero.
  if (r.squared == Zero(ctx)) return guest::Return(ctx);
  const Vec3 v = maths::LoadVec3(ctx, p + pf::kVelocity);
  // Speed over distance: velocity (3, 4, 0) has speed 5, and a node 10 away along z gives k = 0.5
  // and the new velocity (0, 0, 5).
  const Real k = Sqrt(v.x * v.x + v.y * v.y + v.z * v.z) / Sqrt(r.squared);
  maths::StoreVec3(p + pf::kVelocity, {r.d.x * k, r.d.y * k, r.d.z * k});
  guest::Return(ctx);
}

GUEST_FUNCTION(00030290) {
  const uint32_t node = ctx.esi, p = ctx.edi;
  const Real strength = maths::FloatArg(ctx, 0), radius = maths::FloatArg(ctx, 1);
  ctx.eax = 0;
  // A negative radius turns the pull off along with the arrival test.
  if (node == 0 || radius < Zero(ctx)) return guest::Return(ctx);
  RefreshNode(ctx, node);
  const Reach r = ToNode(ctx, node, p);
  // Comparing squares saves a root. The edge counts as inside, so radius 0 still catches a
  // particle exactly on the node.
  if (radius * radius >= r.squared) {
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  if (!(r.squared == Zero(ctx))) {
    // d is not normalised, so the velocity added has length strength / D: strength 8 at distance 4
    // gives k = 0.5 and adds 2. The pull weakens with distance.
    const Real k = strength / r.squared;
    const Vec3 v = maths::LoadVec3(ctx, p + pf::kVelocity);
    maths::StoreVec3(p + pf::kVelocity, {v.x + r.d.x * k, v.y + r.d.y * k, v.z + r.d.z * k});
  }
  guest::Return(ctx);
}
