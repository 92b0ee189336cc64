// Two script command families of the object scripts: collision spheres on
// model nodes and contact queries (ShapeCommandFamily), and the current
// view's matrix and points plus effects at model nodes
// (ViewEffectCommandFamily). Both are fn(environment, bank, instruction) ->
// the next instruction; a sub-op past a family's table does nothing and
// answers the instruction's own address.
//
// The environment is the calling ObjectScriptGroup: +52 its eight
// ObjectModelSlot pointers, +84 how many are in use. ObjectModelSlot: +4 its
// ModelInstance, +12 the collision shape attached here (0 = none). The bank
// is the thread's slot block; results go to slot 22 (a flag) and 23.
#include "game/actors/actor_utility.h"
#include "game/actors/hit_exchange.h"
#include "game/actors/scene_object.h"
#include "game/angles/angle_vectors.h"
#include "game/camera/camera.h"
#include "game/effects/billboard_effect.h"
#include "game/effects/cloud_creators.h"
#include "game/effects/glow_ribbon.h"
#include "game/entries/entry_lists.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/object_scripts/object_scripts.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

// Bytecode commands are decoded here: the op byte at instruction + 1 picks a body, One or Two
// resolve the operands, and the inline words are read from the position they leave. Each body
// returns the address after its last word. Spheres that AttachSpheres hangs on model slots are
// what ContactQuery later tests, so the attach has to run first. Queries and effect starts answer
// through the bank's slots 22 and 23, and the contact calls also work through fixed globals that
// object events use too.
GUEST_DECLARE(000925D0);  // (bank, &address, position) -> position after the operand
GUEST_DECLARE(000926C0);  // (bank, &a, &b, instruction) -> position after the operands
GUEST_DECLARE(0004C810);  // (actor): probe shapes on, the first five off again
GUEST_DECLARE(0004E7B0);  // (actor): both fighters against the walls

using namespace game::object_scripts;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

constexpr uint32_t kShapePool = 0x9BF9F8;
constexpr uint32_t kShapeLists = 0x9C12E0;
// This is the same memory as kEventPosition, and kLastContact is the same as Word(1). Read either
// before another event or contact call can reuse it.
constexpr uint32_t kPushSum = 0x9C0AA0;
constexpr uint32_t kLastContact = 0x9C03A4;
constexpr uint32_t kSlotFlag = 88, kSlotValue = 92;
constexpr uint32_t kModelSlots = 52, kModelSlotCount = 84, kSlotInstance = 4, kSlotShape = 12;
constexpr uint32_t kViewMatrix = 84, kViewEye = 36, kViewTarget = 40, kPointPosition = 12;

constexpr uint32_t kShapeBodies[] = {0x9C993, 0x9CA6F, 0x9CB7C, 0x9CBBC};
constexpr guest::JumpTable kShapeCases{"shape commands", 0x9CDA0, kShapeBodies};
constexpr uint32_t kViewBodies[] = {0x9CDD3, 0x9CE56, 0x9CF0A, 0x9D021, 0x9D118, 0x9D158};
constexpr guest::JumpTable kViewCases{"view and effect commands", 0x9D184, kViewBodies};

// An instruction's operands as the resolvers leave them.
struct Operands {
  // Both a and b are guest addresses. A() and B() read through them at the moment of the call, so
  // a body that writes to o.a changes what A() gives afterwards.
  uint32_t a = 0, b = 0, pos = 0;
  uint32_t A() const { return guest::Read32(a); }
  uint32_t B() const { return guest::Read32(b); }
  uint32_t W(uint32_t i) const { return guest::Read32(pos + 4 * i); }
};

// One operand whose kind is at position + 3; the address in `a`.
Operands One(X86Context& ctx, uint32_t bank, uint32_t position) {
  // The resolver writes its answer to guest memory, so a word is borrowed from the guest stack. It
  // must be read out before esp is put back.
  ctx.esp -= 4;
  const uint32_t out = ctx.esp;
  Operands o;
  o.pos = guest::Call(ctx, sub_000925D0, {bank, out, position});
  o.a = guest::Read32(out);
  ctx.esp += 4;
  return o;
}
Operands Two(X86Context& ctx, uint32_t bank, uint32_t instruction) {
  ctx.esp -= 8;
  const uint32_t out = ctx.esp;
  Operands o;
  o.pos = guest::Call(ctx, sub_000926C0, {bank, out, out + 4, instruction});
  o.a = guest::Read32(out);
  o.b = guest::Read32(out + 4);
  ctx.esp += 8;
  return o;
}

uint32_t ModelSlot(uint32_t env, uint32_t i) {
  return guest::Read32(env + kModelSlots + 4 * i);
}

// The slots a value names: itself when not negative (none for 0x7FFFFFFF),
// every slot in use when negative.
struct SlotRange {
  // Half open: the value 2 gives {2, 3}, and -1 with three slots in use gives {0, 3}. A value that
  // is not negative is not compared with the count in use, so it has to name a filled slot.
  uint32_t first, end;
};
SlotRange RangeOf(uint32_t env, uint32_t s) {
  if (static_cast<int32_t>(s) >= 0) return s == 0x7FFFFFFF ? SlotRange{0, 0} : SlotRange{s, s + 1};
  const int32_t count = static_cast<int32_t>(guest::Read32(env + kModelSlotCount));
  return {0, count > 0 ? static_cast<uint32_t>(count) : 0};
}

uint32_t NodeWorld(uint32_t instance, uint32_t index) {
  return ModelNodeScene(instance, index) + game::scene::kWorld;
}

uint32_t AttachSpheres(X86Context& ctx, uint32_t env, uint32_t bank, uint32_t instruction) {
  const Operands o = One(ctx, bank, instruction);
  const uint32_t node = o.W(0);
  // The radius is cut to a whole number: 12.7 becomes 12.
  const float r =
      static_cast<float>(static_cast<int32_t>(crt::TruncateToInt(ctx, guest::ReadF32(o.pos + 4))));
  const SlotRange range = RangeOf(env, o.A());
  for (uint32_t i = range.first; i < range.end; ++i) {
    const uint32_t m = ModelSlot(env, i);
    // A slot that already has a shape keeps it, so repeating the command takes no second block
    // from the pool.
    if (guest::Read32(m + kSlotShape) != 0) continue;
    const uint32_t pool = guest::Read32(kShapePool);
    // The pool's first word heads a free list linked through the first word of its blocks. Taking
    // one moves the head to the next block; an empty list ends the loop, and slots served earlier
    // keep their spheres.
    const uint32_t block = guest::Read32(pool);
    if (block == 0) break;
    guest::Write32(pool, guest::Read32(block));
    // The shape begins after the link word, so the block to put back in the list is e - 4, not the
    // pointer kept in the slot.
    const uint32_t e = block + 4;
    guest::Fill(e + 4, 0, 24);
    const uint32_t instance = guest::Read32(m + kSlotInstance);
    const uint32_t matrix = guest::Read32(instance + game::model::kInstanceNodes) +
                            node * game::model::kModelNodeSize + 116;
    guest::Call(ctx, sub_00037860, {e, matrix, 0, 0, 0, guest::F(r + 0.0f)});
    guest::Write32(m + kSlotShape, e);
  }
  return o.pos + 8;
}

uint32_t ContactQuery(X86Context& ctx, uint32_t env, uint32_t bank, uint32_t instruction) {
  const Operands o = Two(ctx, bank, instruction);
  const uint32_t next = o.pos + 20;
  // Cleared up front so that each early return below reports no contact and a value of 0.
  guest::Write32(bank + kSlotFlag, 0);
  guest::Write32(bank + kSlotValue, 0);
  const uint32_t e = guest::Read32(ModelSlot(env, o.B()) + kSlotShape);
  if (e == 0) return next;
  const uint32_t list = kShapeLists + 24 * o.W(3);
  if (guest::Call(ctx, sub_00072310, {e, o.W(1), o.W(2), list}) == 0) return next;
  guest::Call(ctx, sub_0006FAE0, {list});
  // The float this call returns is not used, but leaving it on the x87 stack would shift what
  // later code finds there.
  x87::Pop(ctx);
  const float len = static_cast<float>(guest::CallFloat(ctx, sub_000338C0, {kPushSum}));
  // A mask of 0 accepts whatever was touched; otherwise one bit must match. Mask 6 passes a
  // contact word of 4 and rejects 1, in which case the operand in a stays unwritten.
  if (o.W(4) != 0 && (o.W(4) & guest::Read32(guest::Read32(kLastContact))) == 0) return next;
  ctx.esp -= 32;
  const uint32_t v = ctx.esp, t = ctx.esp + 16;
  guest::Call(ctx, sub_0003C400, {o.a, kPushSum});
  guest::Call(ctx, sub_0003C3D0, {v, o.a, guest::F(len)});
  // The matrix is reached through the shape, at e + 4, so the point follows the sphere's own node.
  PositionOf(t, guest::Read32(e + 4));
  guest::Call(ctx, sub_0003C440, {kPushSum, t, v});
  ctx.esp += 32;
  guest::Write32(bank + kSlotFlag, 1);
  guest::WriteF32(bank + kSlotValue, len);
  return next;
}

uint32_t ObjectStep(X86Context& ctx, uint32_t bank, uint32_t instruction) {
  const Operands o = One(ctx, bank, instruction);
  // The probe shapes are set before the wall test runs, and both calls get the same inline word.
  guest::Call(ctx, sub_0004C810, {o.A(), o.W(0)});
  guest::Call(ctx, sub_0004E7B0, {o.A(), o.W(0)});
  return o.pos + 4;
}

bool HitTestRuns(uint32_t c, uint32_t d) {
  // Bit 0x40000 closes the test. Without it, 0x8000000 opens it, as does having both 0x30000 bits
  // clear; failing those, the word at +292 needs bit 7 set and bit 31 clear, so 0x80 opens and
  // 0x80000080 does not. Bit 0x1000 in c's word overrides all of this.
  const uint32_t w = guest::Read32(d + 288);
  const bool open = (w & 0x40000) == 0 && ((w & 0x8000000) != 0 || (w & 0x30000) == 0 ||
                                           (guest::Read32(d + 292) & 0x80000080) == 0x80);
  return open || (guest::Read32(c + 300) & 0x1000) != 0;
}

uint32_t HitTest(X86Context& ctx, uint32_t bank, uint32_t instruction) {
  const Operands o = Two(ctx, bank, instruction);
  // Four operands lie in a row, and each resolver starts where the one before it stopped, so this
  // order is fixed.
  const Operands p = One(ctx, bank, o.pos);
  const Operands q = One(ctx, bank, p.pos);
  const uint32_t c = p.A(), d = q.A();
  // A test that does not run leaves slot 22 as it was; one that runs clears it first and so can
  // answer 0.
  if (!HitTestRuns(c, d)) return q.pos;
  guest::Write32(bank + kSlotFlag, 0);
  const uint32_t set = guest::Read32(c + 328), contacts = guest::Read32(d + 332);
  // Hit records are 64 bytes long. Those with either low flag bit set are passed over, and the
  // first one that touches ends the search.
  for (uint32_t i = 0; i < guest::Read32(set + 52); ++i) {
    const uint32_t h = guest::Read32(set + 60) + 64 * i;
    if ((guest::Read32(h) & 3) != 0) continue;
    if (guest::Call(ctx, sub_00072070, {contacts, set, h}) == 0) continue;
    ctx.esp -= 16;
    const uint32_t m0 = ctx.esp;
    guest::Call(ctx, sub_0004D170, {contacts, m0});
    const Real half(ctx, 0.5);
    for (uint32_t k = 0; k < 3; ++k) {
      const Real second = Fld(ctx, h + 48 + 4 * k);
      // First the middle of the record's two points, then the middle between that and m0. With 2
      // and 6 in the record and 10 in m0, m1 is 4 and the result is 7.
      const Real m1 = ((Fld(ctx, h + 32 + 4 * k) - second) * half + second).Stored();
      const Real mean = Fld(ctx, m0 + 4 * k);
      Fstp(o.a + 4 * k, (m1 - mean) * half + mean);
    }
    ctx.esp += 16;
    const uint32_t u = guest::Read32(guest::Read32(c + 56) + 464);
    // Unsigned wrap-around is intended: u = 0x1000 gives 0xFFFFB000, which is -0x5000.
    guest::Call(ctx, sub_00079CA0, {o.b, 0u - 0x4000u - u, 0u - 0x4000u - guest::Read32(c + 640)});
    guest::Write32(bank + kSlotFlag, 1);
    break;
  }
  return q.pos;
}

}  // namespace

// ShapeCommandFamily (environment, bank, instruction).
GUEST_FUNCTION(0009C970) {
  const uint32_t env = guest::Arg(ctx, 0), bank = guest::Arg(ctx, 1), ip = guest::Arg(ctx, 2);
  const uint32_t op = guest::Read8(ip + 1);
  // Set before the range check, so an op past the table answers its own address.
  ctx.eax = ip;
  if (op >= 4) return guest::Return(ctx);
  switch (kShapeCases.Case(op)) {
    case 0:
      ctx.eax = AttachSpheres(ctx, env, bank, ip);
      break;
    case 1:
      ctx.eax = ContactQuery(ctx, env, bank, ip);
      break;
    case 2:
      ctx.eax = ObjectStep(ctx, bank, ip);
      break;
    case 3:
      ctx.eax = HitTest(ctx, bank, ip);
      break;
    default:
      return kShapeCases.Jump(ctx, op);
  }
  guest::Return(ctx);
}

namespace {

uint32_t ViewMatrix(X86Context& ctx, uint32_t bank, uint32_t ip, uint32_t view) {
  const Operands o = Two(ctx, bank, ip);
  // Selectors 0 and 1 take the operand's value as the address of a matrix. Selector 2 stores in
  // the operand itself a pointer to the view's own matrix, not a copy, so later changes to the
  // view show through it.
  switch (o.B()) {
    case 0:
      guest::Call(ctx, sub_0006B8A0, {o.A(), view + kViewMatrix});
      break;
    case 1:
      guest::Call(ctx, sub_0003C5A0, {view + kViewMatrix, o.A()});
      break;
    case 2:
      guest::Write32(o.a, view + kViewMatrix);
      break;
    default:
      break;
  }
  return o.pos;
}

uint32_t ViewPoints(X86Context& ctx, uint32_t bank, uint32_t ip, uint32_t view) {
  const Operands o = Two(ctx, bank, ip);
  const uint32_t eye = guest::Read32(view + kViewEye) + kPointPosition;
  const uint32_t target = guest::Read32(view + kViewTarget) + kPointPosition;
  switch (o.B()) {
    case 0:
      Copy3(o.a, eye);
      break;
    case 1:
      Copy3(o.a, target);
      break;
    case 2: {
      // The intermediate vector needs guest memory, since the called routines take addresses; it
      // is finished with once o.a has been written.
      ctx.esp -= 16;
      guest::Call(ctx, sub_0003C470, {ctx.esp, eye, target});
      guest::Call(ctx, sub_0003C400, {o.a, ctx.esp});
      ctx.esp += 16;
      break;
    }
    default:
      break;
  }
  return o.pos;
}

uint32_t NodeEffects(X86Context& ctx, uint32_t env, uint32_t bank, uint32_t ip, bool long_form) {
  const Operands o = Two(ctx, bank, ip);
  const SlotRange range = RangeOf(env, o.A());
  uint32_t last = o.a;
  for (uint32_t i = range.first; i < range.end; ++i) {
    const uint32_t instance = guest::Read32(ModelSlot(env, i) + kSlotInstance);
    const uint32_t x =
        guest::Call(ctx, sub_000A81C0, {0, NodeWorld(instance, o.W(0)), o.W(1), o.W(2), o.W(3)});
    // Slot 23 ends up with the effect of the last slot visited, or 0 if that one failed. A failure
    // does not stop the remaining slots.
    last = x;
    if (x == 0) continue;
    WriteBigEndian(x + 76, o.W(4));
    WriteBigEndian(x + 80, o.W(5));
    guest::Write32(x + 104, o.W(6));
    guest::Write32(x + 108, o.W(7));
    guest::Write32(x + 116, o.W(8));
    // Operand b goes in as an address: +96 points at the operand, it does not hold its value.
    guest::Write32(x + 96, o.b);
    if (long_form) {
      for (uint32_t k = 0; k < 3; ++k) guest::Write32(x + 56 + 4 * k, o.W(9 + k));
    }
  }
  guest::Write32(bank + kSlotValue, last);
  // The short form has nine inline words; the long form adds W9 to W11, three words that go to
  // +56.
  return o.pos + (long_form ? 48 : 36);
}

uint32_t ParticleEffect(X86Context& ctx, uint32_t env, uint32_t bank, uint32_t ip) {
  const Operands o = Two(ctx, bank, ip);
  const uint32_t resource = NodeEffectResource(ctx);
  // Here A names a single slot. Unlike NodeEffects there is no RangeOf, so a negative value does
  // not mean the slots in use.
  const uint32_t instance = guest::Read32(ModelSlot(env, o.A()) + kSlotInstance);
  const uint32_t x =
      guest::Call(ctx, sub_000AB280, {0x420001, 0, resource, NodeWorld(instance, o.W(0)), 0});
  if (x != 0) {
    const uint32_t k = o.W(1);
    // Three parallel tables share the index k. The first holds floats and is cut to an integer;
    // the other two are copied as they are.
    guest::Write32(x + 20, crt::TruncateToInt(ctx, guest::ReadF32(0x960730 + 4 * k)));
    guest::Write32(x + 24, guest::Read32(0x960750 + 4 * k));
    guest::Write32(x + 28, guest::Read32(0x9A7310 + 4 * k));
    guest::Write16(x + 132, static_cast<uint16_t>(o.W(2)));
    guest::Write16(x + 140, static_cast<uint16_t>(o.W(3)));
    // A 16-bit write: the upper half of the word at +44 stays as the entry was created.
    guest::Write16(x + 44, static_cast<uint16_t>(o.W(4)));
    guest::Write32(x + 48, o.W(5));
    guest::Write16(x + 134, static_cast<uint16_t>(o.W(6)));
    guest::Write16(x + 138, static_cast<uint16_t>(o.W(7)));
    guest::Write32(x + 52, o.W(8));
    guest::Write32(x + 56, o.W(9));
    guest::Write32(x + 128, o.W(10));
    guest::Write32(x + 60, o.W(11));
  }
  guest::Write32(bank + kSlotValue, x);
  return o.pos + 48;
}

}  // namespace

// ViewEffectCommandFamily (environment, bank, instruction).
GUEST_FUNCTION(0009CDB0) {
  const uint32_t env = guest::Arg(ctx, 0), bank = guest::Arg(ctx, 1), ip = guest::Arg(ctx, 2);
  const uint32_t op = guest::Read8(ip + 1);
  ctx.eax = ip;
  if (op >= 7) return guest::Return(ctx);
  const int which = kViewCases.Case(op);
  if (which == guest::JumpTable::kUnknown) return kViewCases.Jump(ctx, op);
  // The view is fetched for the matrix and point commands alone; the other bodies do not use it.
  const uint32_t view = which <= 1 ? guest::Call(ctx, sub_0003E210, {0}) : 0;
  switch (which) {
    case 0:
      ctx.eax = ViewMatrix(ctx, bank, ip, view);
      break;
    case 1:
      ctx.eax = ViewPoints(ctx, bank, ip, view);
      break;
    case 2:
      // Both forms of the node effects share this body, so the op number itself tells the long one
      // apart.
      ctx.eax = NodeEffects(ctx, env, bank, ip, op == 3);
      break;
    case 3:
      ctx.eax = ParticleEffect(ctx, env, bank, ip);
      break;
    case 4: {
      const Operands o = Two(ctx, bank, ip);
      guest::Write32(bank + kSlotValue, guest::Call(ctx, sub_000A77A0, {o.W(0), o.A(), o.B()}));
      ctx.eax = o.pos + 4;
      break;
    }
    default: {
      const Operands o = One(ctx, bank, ip);
      guest::Call(ctx, sub_00028000, {o.A()});
      ctx.eax = o.pos;
    }
  }
  guest::Return(ctx);
}
