// The controller step: applies a node's controller chain after its local
// matrix is rebuilt, in a fixed order: placement at the average of the
// position sources, aim, orientation copy, limits, then expressions.
// References that bound to no node are skipped throughout.
#include <cmath>

#include "game/debug/debug_print.h"
#include "game/heap/engine_heap.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/vector.h"
#include "game/render_device/render_device.h"
#include "game/scene/controller_update.h"
#include "game/scene/float_evaluator.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_axes.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87.h"

// Walks a node's linked list of controller records in several passes, each picking records by the
// kind and id packed in their control word. Kind 1 records refer to other nodes and feed
// placement, aim and orientation; kind 2 records are limits; kind 0 records are expressions.
// Results reach the node through a setter called with a property id and the address of a value in
// guest memory, except that limits write the node's fields directly. Later passes work on what
// earlier ones left, so their order matters.
GUEST_DECLARE(0001DF30);  // eax node, edi chain; (setter): aim
GUEST_DECLARE(0001DB60);  // eax direction, ebx up, esi scale; (node, setter): frame
GUEST_DECLARE(0001E050);  // ecx chain, edi node; (setter): orientation copy
GUEST_DECLARE(0001DC70);  // ecx chain, edx node: limits
GUEST_DECLARE(0001E190);  // ControllerExpression(block, id, node, setter)

using game::scene::kRotation;
using game::scene::kScale;
using game::scene::kTranslation;
using game::scene::kWorld;
using game::scene::kWorldScale;
using game::scene::Pending;
using namespace game::scene::controllers;
using maths::Fld;
using maths::Real;
using maths::Vec3;

namespace {

constexpr uint32_t kOne = 0x13FD18, kEpsilon = 0x13FDA8, kParallel = 0x140B80;
constexpr uint32_t kRotationInput = 0x140AA0, kOrientationIds = 0x14C1F8;
// One buffer and its capacity, counted in floats, are shared by every expression; each evaluation
// overwrites the previous inputs.
constexpr uint32_t kExprBuffer = 0x9A1F70, kExprCapacity = 0x9A1F74, kDefaultCapacity = 100;
constexpr uint32_t kCapacityLine = 1053, kCapacityText = 0x13FCD8;
// Property ids understood by the setter. Columns 0 to 2 are ids 50 to 52. The two derive ids are
// sent with a value of 0, after the columns they depend on.
enum Property : uint32_t {
  kColumn0 = 50,
  kColumn3 = 53,
  kDeriveRotation = 55,
  kDeriveTranslation = 56
};

void Refresh(X86Context& ctx, uint32_t node) {
  if (Pending(node)) guest::Call(ctx, sub_00018CA0, {node});
}
void Set(X86Context& ctx, uint32_t setter, uint32_t node, uint32_t id, uint32_t value) {
  guest::CallAddress(ctx, setter, {node, id, value});
}
// Guest stack space for the values handed to the setter.
struct Frame {
  X86Context& ctx;
  uint32_t saved, at;
  Frame(X86Context& c, uint32_t bytes) : ctx(c), saved(c.esp) {
    // Rounding down keeps the block 16-byte aligned and can only enlarge it: with esp 0x1008 and
    // 48 bytes, 0xFD8 becomes 0xFD0.
    ctx.esp = (ctx.esp - bytes) & ~15u;
    at = ctx.esp;
  }
  // Restores esp on every way out of the scope. Addresses inside the frame are dead from then on,
  // so a setter has to take its value during the call.
  ~Frame() { ctx.esp = saved; }
};
Vec3 WorldTranslation(X86Context& ctx, uint32_t node) {
  return {Fld(ctx, node + 80), Fld(ctx, node + 96), Fld(ctx, node + 112)};
}
// Rows are 16 bytes apart, so column 1 is read from m + 4, m + 20 and m + 36.
Vec3 WorldColumn(X86Context& ctx, uint32_t m, int c) {
  return {Fld(ctx, m + 4 * c), Fld(ctx, m + 16 + 4 * c), Fld(ctx, m + 32 + 4 * c)};
}

}  // namespace

// Averages the world positions of the active kind 1 records with the given id and returns how many
// there were. Sources at (0, 0, 0) and (4, 2, 0) give (2, 1, 0) and a count of 2.
GUEST_FUNCTION(0001DE40) {
  const uint32_t id = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2);
  Vec3 sum{Real(ctx, 0), Real(ctx, 0), Real(ctx, 0)};
  uint32_t count = 0;
  for (uint32_t r = guest::Arg(ctx, 0); r != 0; r = guest::Read32(r + kNext)) {
    const uint32_t control = guest::Read32(r + kControl);
    const uint32_t node = guest::Read32(r + kTarget);
    if ((control & kActive) == 0 || KindOf(control) != 1 || (control & kIdBits) != id ||
        node == 0) {
      continue;
    }
    Refresh(ctx, node);
    const Vec3 p = WorldTranslation(ctx, node);
    sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    ++count;
  }
  // With no source the output is not touched, which also avoids dividing by zero. The aim pass
  // relies on this to keep its default up vector.
  if (count > 0) {
    maths::StoreVec3(out, Scaled(sum, Fld(ctx, kOne) / Real(ctx, static_cast<double>(count))));
  }
  ctx.eax = count;
  guest::Return(ctx);
}

// Builds the node's three axes from a direction and an up vector: x along the direction, z as d ×
// u, y as z × d. Direction (1, 0, 0) with up (0, 1, 0) gives z (0, 0, 1) and y (0, 1, 0). The up
// vector need not be square to the direction, but must not be parallel to it, or z has no length.
GUEST_FUNCTION(0001DB60) {
  const uint32_t node = guest::Arg(ctx, 0), setter = guest::Arg(ctx, 1);
  Vec3 d = maths::LoadVec3(ctx, ctx.eax);
  const Vec3 u = maths::LoadVec3(ctx, ctx.ebx), s = maths::LoadVec3(ctx, ctx.esi);
  Vec3 z = maths::Stored(maths::Cross(d, u));
  d = game::scene::FastNormal(ctx, d);
  z = game::scene::FastNormal(ctx, z);
  // Both factors are normalised and at right angles by now, so y needs no normalising of its own.
  const Vec3 y = maths::Stored(maths::Cross(z, d));
  {
    const Frame f(ctx, 48);
    // The axes are multiplied by the scale because the columns sent to the setter replace the old
    // ones, which carried it.
    maths::StoreVec3(f.at, Scaled(d, s.x));
    maths::StoreVec3(f.at + 12, Scaled(y, s.y));
    maths::StoreVec3(f.at + 24, Scaled(z, s.z));
    for (uint32_t c = 0; c < 3; ++c) Set(ctx, setter, node, kColumn0 + c, f.at + 12 * c);
    // Sent only once all three columns are in place, since a rotation derived earlier would mix
    // old and new axes.
    Set(ctx, setter, node, kDeriveRotation, 0);
  }
  guest::Return(ctx);
}

namespace {
void Aim(X86Context& ctx) {
  const uint32_t node = ctx.eax, chain = ctx.edi, setter = guest::Arg(ctx, 0);
  const Frame f(ctx, 48);
  const uint32_t p = f.at, u = f.at + 12, s = f.at + 24;
  // Defaults: up along y and a scale of 1, used when no up source or no scale record exists.
  guest::WriteF32(u, 0), guest::WriteF32(u + 4, 1), guest::WriteF32(u + 8, 0);
  guest::WriteF32(s, 1), guest::WriteF32(s + 4, 1), guest::WriteF32(s + 8, 1);
  // Id 2 marks the aim targets. Without one the node's orientation is left as it is.
  if (guest::Call(ctx, sub_0001DE40, {chain, 2, p}) != 0) {
    const Vec3 n = WorldTranslation(ctx, node);
    const Vec3 target = maths::LoadVec3(ctx, p);
    const Vec3 d{target.x - n.x, target.y - n.y, target.z - n.z};
    maths::StoreVec3(p, d);
    if (guest::Call(ctx, sub_0001DE40, {chain, 3, u}) != 0) {
      const Vec3 up = maths::LoadVec3(ctx, u);
      // Id 3 sources are positions, so the averaged point is made relative to the node to become a
      // direction.
      maths::StoreVec3(u, {up.x - n.x, up.y - n.y, up.z - n.z});
    } else if (std::fabs((Fld(ctx, kOne) - d.y).value()) < guest::ReadF64(kParallel)) {
      guest::WriteF32(u + 4, 0), guest::WriteF32(u + 8, 1);
    }
    // The field holds the address of a record, not the scale itself; when it is 0 the unit scale
    // stays.
    if (const uint32_t record = guest::Read32(node + kWorldScale)) {
      for (uint32_t i = 0; i < 3; ++i) guest::Write32(s + 4 * i, guest::Read32(record + 4 * i));
    }
    guest::Call(ctx, sub_0001DB60, {node, setter}, {.eax = p, .ebx = u, .esi = s});
  }
}
}  // namespace

GUEST_FUNCTION(0001DF30) {
  Aim(ctx);
  guest::Return(ctx);
}

GUEST_FUNCTION(0001E050) {
  const uint32_t chain = ctx.ecx, node = ctx.edi, setter = guest::Arg(ctx, 0);
  uint32_t source = 0;
  for (uint32_t r = chain; r != 0 && source == 0; r = guest::Read32(r + kNext)) {
    const uint32_t control = guest::Read32(r + kControl);
    // Id 4 marks an orientation source. The first match ends the search, and if that record has no
    // target node nothing is copied.
    if ((control & kActive) != 0 && KindOf(control) == 1 && (control & kIdBits) == 4) source = r;
  }
  const uint32_t q = source != 0 ? guest::Read32(source + kTarget) : 0;
  if (q != 0) {
    Refresh(ctx, q);
    const Frame f(ctx, 96);
    const uint32_t local = f.at, v = f.at + 48, w = f.at + 64;
    // The source matrix is copied before the first setter call, so the columns read later in the
    // loop do not depend on what the setter changes.
    guest::Call(ctx, sub_00032810, {q + kWorld, local});
    const Real one = Fld(ctx, kOne), e = Fld(ctx, kEpsilon);
    for (int c = 0; c < 3; ++c) {
      maths::StoreVec3(v, WorldColumn(ctx, local, c));
      const Real lq(ctx, guest::CallFloat(ctx, sub_000338C0, {v}));
      // Guards the division: a length at or below the epsilon is used as the factor itself, which
      // keeps the result near zero instead of letting it blow up.
      const Real k = lq > e ? one / lq : lq;
      maths::StoreVec3(v, WorldColumn(ctx, node + kWorld, c));
      const Real ln(ctx, guest::CallFloat(ctx, sub_000338C0, {v}));
      // Takes the source's axis but the node's own length: a source column of length 2 and a node
      // column of length 3 give a factor of 1.5.
      maths::StoreVec3(w, Scaled(WorldColumn(ctx, local, c), ln * k));
      Set(ctx, setter, node, guest::Read32(kOrientationIds + 4 * c), w);
    }
    Set(ctx, setter, node, kDeriveRotation, 0);
  }
  guest::Return(ctx);
}

// Clamps the node's local rotation and translation against the kind 2 records. The active bit
// plays no part in this pass.
GUEST_FUNCTION(0001DC70) {
  const uint32_t node = ctx.edx;
  uint32_t r = ctx.ecx;
  while (r != 0 && KindOf(guest::Read32(r + kControl)) != 2) r = guest::Read32(r + kNext);
  bool seen = false;
  for (; r != 0; r = guest::Read32(r + kNext)) {
    const uint32_t control = guest::Read32(r + kControl);
    const uint32_t id = control & kIdBits;
    if (KindOf(control) != 2 || id < 1 || id > 12) continue;
    const int c = kLimitCases.Case(id - 1);
    if (c == guest::JumpTable::kUnknown) kLimitCases.Trap(ctx, id - 1);
    // Cases come in pairs, even for a lower limit and odd for an upper one, and half the case
    // number selects the field: case 3 is the upper limit of the second rotation component. Five
    // fields allow cases 0 to 9.
    constexpr uint32_t kFields[] = {kRotation, kRotation + 4, kRotation + 8, kTranslation,
                                    kTranslation + 4};
    const uint32_t field = node + kFields[c / 2];
    const float v = guest::ReadF32(field), limit = guest::ReadF32(r + kData);
    const bool lower = c % 2 == 0;
    if (lower ? v < limit : v > limit) guest::WriteF32(field, limit);
    seen = true;
  }
  // Called once after all limits, so that several clamps cost one call; it runs even when no value
  // was out of range.
  if (seen) guest::Call(ctx, sub_00018D30, {node});
  guest::Return(ctx);
}

namespace {
void Evaluate(X86Context& ctx) {
  const uint32_t block = guest::Arg(ctx, 0), id = guest::Arg(ctx, 1);
  const uint32_t node = guest::Arg(ctx, 2), setter = guest::Arg(ctx, 3);
  const uint32_t sources = guest::Read32(block + 4);
  // A count of -1 means the inputs have not been counted yet. The total is cached in the block, so
  // later changes to the source masks would need it set back to -1.
  if (static_cast<int32_t>(guest::Read32(block + 8)) == -1) {
    uint32_t count = 0;
    for (uint32_t s = sources; s != 0; s = guest::Read32(s + kSourceNext)) {
      count += guest::Call(ctx, sub_000266C0, {guest::Read32(s + kSourceMask)});
    }
    guest::Write32(block + 8, count);
  }
  const uint32_t count = guest::Read32(block + 8);
  if (guest::Read32(kExprBuffer) == 0) {
    // The capacity is fixed before the buffer is allocated, giving 400 bytes for the default of
    // 100 floats. The buffer is not resized afterwards, so the capacity word must keep matching
    // it.
    if (guest::Read32(kExprCapacity) == 0) guest::Write32(kExprCapacity, kDefaultCapacity);
    guest::Write32(kExprBuffer, guest::Call(ctx, sub_0001A7F0, {4 * guest::Read32(kExprCapacity)}));
  }
  const uint32_t buffer = guest::Read32(kExprBuffer);
  if (guest::Read32(kExprCapacity) < count || buffer == 0) {
    // Gathering would run past the buffer: the expression is not evaluated.
    guest::Call(ctx, sub_000147D0, {kReportFile, kCapacityLine, kCapacityText});
    return;
  }
  const Frame f(ctx, 32);
  uint32_t cursor = buffer;
  // Writes without a bounds check; the capacity test above is what protects the buffer.
  const auto append = [&](Real v) {
    maths::Fstp(cursor, v);
    cursor += 4;
  };
  const Real k = Fld(ctx, kRotationInput);
  for (uint32_t s = sources; s != 0; s = guest::Read32(s + kSourceNext)) {
    const uint32_t n = guest::Read32(s + kSourceNode), mask = guest::Read32(s + kSourceMask);
    if (n == 0) continue;
    Refresh(ctx, n);
    // Bits are taken from lowest to highest, so the inputs appear in source list order and, within
    // a source, in bit order. The walk stops when no higher bit is left.
    for (uint32_t bit = 1, b = 0; b < 32 && (mask >> b) != 0; bit <<= 1, ++b) {
      if ((mask & bit) == 0) continue;
      if (bit <= 0x10) {
        // The table is indexed by the bit's value less one, not its position: bit 4 reads entry 3.
        const uint32_t entry = guest::ByteTableEntry(kComponentBytes, bit - 1);
        switch (kComponentCases.Case(entry)) {
          case 0:
            append(Fld(ctx, n + kRotation) * k);
            break;
          case 1:
            append(Fld(ctx, n + kRotation + 4) * k);
            break;
          case 2:
            append(Fld(ctx, n + kRotation + 8) * k);
            break;
          case 3:
            append(Fld(ctx, n + kTranslation));
            break;
          case 4:
            break;
          default:
            kComponentCases.Trap(ctx, entry);
        }
      } else if (bit == 0x20 || bit == 0x40) {
        append(Fld(ctx, n + kTranslation + (bit == 0x20 ? 4 : 8)));
      } else if (bit >= 0x80 && bit <= 0x200) {
        // Bit positions 7 to 9 select the three scale components, so 0x100 reads the second.
        append(Fld(ctx, n + kScale + 4 * (b - 7)));
      } else if (bit >= 0x10000 && bit <= 0x40000) {
        guest::Call(ctx, sub_0001BEF0, {n + kWorld, f.at});
        append(Fld(ctx, f.at + 4 * (b - 16)) * k);
      } else if (bit >= 0x100000 && bit <= 0x400000) {
        // World translation, one matrix row per bit: 0x200000 is position 21 and reads n + 96.
        append(Fld(ctx, n + 80 + 16 * (b - 20)));
      } else if (bit >= 0x800000 && bit <= 0x2000000) {
        guest::Call(ctx, sub_0001C030, {n + kWorld, f.at});
        append(Fld(ctx, f.at + 4 * (b - 23)));
      }
    }
  }
  const uint32_t function = guest::Read32(block);
  double r;
  // Type 1 hands the function word to sub_000122A0 together with the inputs and their count.
  // Otherwise the word is a guest address, called with the buffer alone, and its result must be
  // popped to keep the x87 stack balanced.
  if (guest::Read8(block + 12) == 1) {
    r = guest::CallFloat(ctx, sub_000122A0, {function, buffer, count});
  } else {
    guest::CallAddress(ctx, function, {buffer});
    r = x87::Pop(ctx);
  }
  Real result(ctx, static_cast<float>(r));
  // Only ids 1 to 3 are scaled; results for other ids go to the setter as computed.
  if (id >= 1 && id <= 3) result = result * Fld(ctx, kLimitFactor);
  maths::Fstp(f.at + 16, result);
  Set(ctx, setter, node, id, f.at + 16);
}
}  // namespace

GUEST_FUNCTION(0001E190) {
  Evaluate(ctx);
  guest::Return(ctx);
}

// An active expression record without a function is skipped.
GUEST_FUNCTION(0001E5C0) {
  const uint32_t chain = guest::Arg(ctx, 0), node = guest::Arg(ctx, 1), setter = guest::Arg(ctx, 2);
  if (chain != 0) {
    {
      const Frame f(ctx, 16);
      // Id 1 marks the position sources. Column 3 is set first and the translation is then derived
      // from it.
      if (static_cast<int32_t>(guest::Call(ctx, sub_0001DE40, {chain, 1, f.at})) > 0) {
        Set(ctx, setter, node, kColumn3, f.at);
        Set(ctx, setter, node, kDeriveTranslation, 0);
      }
    }
    // Aim measures its direction from the node's world translation, so it follows placement. The
    // orientation copy comes after it and sets its own columns when the chain has both.
    guest::Call(ctx, sub_0001DF30, {setter}, {.eax = node, .edi = chain});
    guest::Call(ctx, sub_0001E050, {setter}, {.ecx = chain, .edi = node});
    guest::Call(ctx, sub_0001DC70, {}, {.ecx = chain, .edx = node});
    // Expressions run after the limits, so this step does not clamp their results.
    for (uint32_t r = chain; r != 0; r = guest::Read32(r + kNext)) {
      const uint32_t control = guest::Read32(r + kControl);
      if ((control & kActive) == 0 || KindOf(control) != 0 || guest::Read32(r + kFunction) == 0) {
        continue;
      }
      guest::Call(ctx, sub_0001E190, {r + kData, control & kIdBits, node, setter});
    }
  }
  guest::Return(ctx);
}
