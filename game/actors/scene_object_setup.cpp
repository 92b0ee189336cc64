// The ground probe under a point, and the scene object's starting state.
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/actors/shape_sets.h"
#include "game/item_marks/item_marks.h"
#include "game/maths/guest_floats.h"
#include "game/model/collision/shape_records.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;
using game::render_device::Locals;
using maths::Fld;
using maths::Real;
namespace n = game::model::collision;

namespace {

namespace collision = game::model::collision;

// Head of the chain of shape sets hit by the last test on the wall probe list. TouchedSurfaceBits
// walks it, so it describes that one test only.
constexpr uint32_t kHitChain = n::kWallProbeList + collision::kListHits;
// The mask covers bits 12 to 15, 30 and 31. It leaves bit 0 free, so Probe can OR these bits into
// its own 0 or 1 result.
constexpr uint32_t kSurfaceBits = 0xC000F000;
constexpr uint32_t kSurfaceValue = 20;  // word of the nearest shape handed back
constexpr uint32_t kSetupActive = 0x9C1F6C, kSetupOptions = 0x9BFB34, kMatchMode = 0x9C18F0;

// A body's place in this list is the case number that ObjectMode switches on, so the list and the
// switch must keep the same order.
constexpr uint32_t kFlagBodies[] = {0x6AFC5, 0x6AFCA, 0x6AFCF, 0x6B011, 0x6AFD6, 0x6B018};
constexpr guest::JumpTable kFlagCases{"scene object modes", 0x6B198, kFlagBodies};
// EntryMode depends on the order of this list in the same way.
constexpr uint32_t kDamageBodies[] = {0x6B09A, 0x6B0AB, 0x6B0BC, 0x6B0C9};
constexpr guest::JumpTable kDamageCases{"scene object entry modes", 0x6B1B8, kDamageBodies};
// The two tables start 0x20 bytes apart, room for eight 4-byte entries. Both mode functions return
// before the lookup for modes from 8 up.
constexpr uint32_t kModes = 8;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) | bits);
}

// A shape took part in the last test when it is on and bound and its depth
// is not zero.
bool Touched(X86Context& ctx, uint32_t shape) {
  // A depth of either sign counts as a touch; only an exact zero does not.
  return (R(shape) & (kOff | kUnbound)) == 0 &&
         !(Fld(ctx, shape + kShapeDepth) == Fld(ctx, kImageZero));
}

// The surface value under `point` when the nearest surface lies above zero.
void Nearest(X86Context& ctx, uint32_t point, float limit, uint32_t out, bool& found) {
  // The height comes back on the x87 stack and has to be popped even when it is not used further.
  // `out` is written only on success, so the zero Probe put there stands for "nothing found".
  guest::Call(ctx, sub_0006FE40, {point, n::kWallProbeList, guest::F(limit)});
  const Real h(ctx, x87::Pop(ctx));
  found = h > Fld(ctx, kImageZero);
  if (found) guest::Write32(out, R(R(n::kContactShape) + kSurfaceValue));
}

// Tests a vertical line through the point's x and z against the wall probe list, first with
// selector 2 and, only if that hits nothing, with selector 4. Without a status record it returns 0
// at once and leaves `out` as it was.
uint32_t Probe(X86Context& ctx, uint32_t point, uint32_t out, uint32_t collect) {
  if (R(R(kMatchRecordPointer) + 44) == 0) return 0;
  Locals local(ctx, 64);
  const uint32_t shape = local.at();
  const float x = guest::ReadF32(point), z = guest::ReadF32(point + 8);
  guest::Write32(shape + kShapeFlags, collision::kCapsule);
  guest::Write32(shape + 4, kIdentityBlock);
  guest::Write32(shape + 12, kIdentityBlock);
  // Two end points of four floats each. The line always runs from -1000 to 1000, so the point's
  // own height plays no part in whether it hits.
  const float ends[] = {x, -1000.0f, z, 0.0f, x, 1000.0f, z, 0.0f};
  guest::WriteBytes(shape + 32, ends, sizeof ends);
  guest::Write32(out, 0);
  uint32_t result = 0;
  bool found = false;
  // A hit here leaves the result at 0 even when a surface value is found; callers see it only
  // through `out`.
  if (guest::Call(ctx, sub_00072310, {shape, 2, 0, n::kWallProbeList}) != 0) {
    Nearest(ctx, point, 1000.0f, out, found);
  } else if (guest::Call(ctx, sub_00072310, {shape, 4, 0, n::kWallProbeList}) != 0) {
    // The second pass limits the search to the point's own height, and it alone can set the result
    // to 1. Setup and ProbeBelow pass a height of 1000, which makes both limits equal.
    Nearest(ctx, point, guest::ReadF32(point + 4), out, found);
    if (found) result = 1;
  }
  // Must come before any other test on the same list, because the bits are gathered from the chain
  // that test would replace.
  if (collect != 0) result |= TouchedSurfaceBits(ctx, kSurfaceBits);
  return result;
}

}  // namespace

// Walks each set of the hit chain and each shape in it, and merges the masked flag words. An empty
// chain gives 0.
uint32_t game::actors::TouchedSurfaceBits(X86Context& ctx, uint32_t mask) {
  uint32_t bits = 0;
  for (uint32_t set = R(kHitChain); set != 0; set = R(set + collision::kSetHitNext)) {
    const uint32_t count = R(set + kSetCount);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t s = ShapeAt(set, k);
      if (Touched(ctx, s)) bits |= R(s) & mask;
    }
  }
  return bits;
}

namespace {

// Returns false when an unknown table entry took over the rest.
bool ObjectMode(X86Context& ctx, uint32_t object, uint32_t mode) {
  // The mode is unsigned, so a negative argument also ends here and changes nothing.
  if (mode >= kModes) return true;
  switch (kFlagCases.Case(mode)) {
    case 0:
      Or(object, 0x3);
      return true;
    case 1:
      // Bit 0x40 reaches Occlusion as flag 1 through EntryNodes, which turns off the node marks
      // and the depth check there.
      Or(object, 0x43);
      return true;
    case 2:
      Or(object, 0x83);
      // Bit 0x80 makes EntryNodes skip the occlusion test for every entry of the object.
      return true;
    case 3:
      Or(object, kObjectHoldAtMaximum);
      return true;
    case 4: {
      // This mode needs the burst shape set to be in place already: its count and shapes are read
      // straight from the slot.
      const uint32_t set = R(object + kObjectBurstShapes);
      guest::Call(ctx, sub_0006F360, {set, 0});
      const uint32_t count = R(set + kSetCount);
      for (uint32_t k = 0; k < count; ++k) Or(ShapeAt(set, k), kOff | kUnbound);
      return true;
    }
    case 5:
      return true;
    default:
      // Control passes to the address in the table, so the caller must stop; false carries that up
      // through Setup to the entry point.
      kFlagCases.Jump(ctx, mode);
      return false;
  }
}

// Turns the mode into a starting damage value, which EntryNodes later reads as a stage: negative
// is broken, above half the maximum is damaged, anything else is intact.
bool EntryMode(X86Context& ctx, uint32_t e, uint32_t mode) {
  if (mode >= kModes) return true;
  const bool ignored = (R(e) & kEntryIgnored) != 0;
  const int16_t maximum = Field16(e + kEntryMaximum);
  switch (kDamageCases.Case(mode)) {
    case 0:
      // One point short of the maximum. A maximum of 10 gives 9, which is above 5 and shows the
      // damaged node; a maximum of 2 gives 1, which is not above 1 and still shows the intact
      // node.
      if (!ignored) guest::Write16(e + kEntryDamage, static_cast<uint16_t>(maximum - 1));
      return true;
    case 1:
      if (!ignored) {
        // 0xFFFF reads back as -1, the broken stage. With the timer at 0 as well, the next
        // unpaused update turns the entry's shape off at once.
        guest::Write16(e + kEntryDamage, 0xFFFF);
        guest::Write16(e + kEntryShapeTimer, 0);
      }
      return true;
    case 2:
      // Broken too, but the shape timer keeps its value, so a positive timer leaves the shape on
      // until it has run down.
      if (!ignored) guest::Write16(e + kEntryDamage, 0xFFFF);
      return true;
    case 3:
      // The one case that also changes entries with the ignored flag.
      guest::Write16(e + kEntryDamage, 0);
      return true;
    default:
      kDamageCases.Jump(ctx, mode);
      return false;
  }
}

// Returns false when an unknown table entry took over the rest.
bool Setup(X86Context& ctx, uint32_t object, uint32_t mode) {
  if (R(object + kObjectEntries) == 0) return true;
  {
    // The block ends the local's life before ObjectMode can hand control to a table entry.
    Locals point(ctx, 12);
    const float p[] = {guest::ReadF32(object + kObjectX), 1000.0f,
                       guest::ReadF32(object + kObjectZ)};
    guest::WriteBytes(point.at(), p, sizeof p);
    guest::Call(ctx, sub_0006A1B0, {point.at(), object + kObjectGround, 0});
  }
  // The low two bits are cleared first, so they end up set only if the chosen mode sets them.
  guest::Write32(object, R(object) & ~3u);
  if (R(kSetupActive) != 0) {
    const uint8_t options = guest::Read8(kSetupOptions);
    // The tests run in order and the last match wins: options 0x18 give mode 0, and 0x38 give mode
    // 2.
    if (options & 0x8) mode = 3;
    if (options & 0x10) mode = 0;
    if (options & 0x20) mode = 2;
  }
  if (!ObjectMode(ctx, object, mode)) return false;
  const uint32_t match_mode = R(kMatchMode);
  if (match_mode == 4 || match_mode == 1) {
    // A plain write, not an OR: it drops all flags ObjectMode has just set. The mode changed here
    // affects only the entries, since ObjectMode has already run.
    guest::Write32(object, kObjectHoldAtMaximum);
    mode = 1;
  } else if (match_mode == 8 || match_mode == 9) {
    // kObjectNoDamage also makes AddGauge return early, so an object set up this way gains no
    // gauge.
    guest::Write32(object, (R(R(kMatchRecordPointer)) & 0x100000) ? 0x3 : kObjectNoDamage);
    mode = 1;
  }
  const int32_t count = static_cast<int32_t>(R(object + kObjectEntryCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = EntryAt(object, static_cast<uint32_t>(i));
    if (!EntryMode(ctx, e, mode)) return false;
    if ((R(e) & kEntryMarkItems) == 0) continue;
    const uint32_t instance =
        R(object + ((R(e) & kEntryInFlaggedModel) ? kObjectFlaggedPartsModel : kObjectPartsModel));
    for (const uint32_t field : {kEntryIntactNode, kEntryDamagedNode, kEntryBrokenNode}) {
      // A negative index means the entry has no node for that stage.
      const int16_t k = Field16(e + field);
      if (k >= 0) guest::Call(ctx, sub_00075780, {instance, static_cast<uint32_t>(k)});
    }
  }
  return true;
}

}  // namespace

// (point, out, collect) -> 0 or 1, with the touched surfaces' bits when
// collecting.
GUEST_FUNCTION(0006A1B0) {
  ctx.eax = Probe(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (object, mode): the starting state of the object and its entries.
GUEST_FUNCTION(0006AF30) {
  // After a jump into a table entry, that code has taken over the rest of the call, so the return
  // is done only when Setup ran to its end.
  if (Setup(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1))) guest::Return(ctx);
}
