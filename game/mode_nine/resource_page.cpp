// The viewer's resource page: a cached resource of kind 8 picked by number,
// then an entry and a sub-entry of its data. The entry and sub-entry
// numbers are kept within the current data's counts, so a resource that
// changed under the same number is never read past its end.
#include "game/mode_nine/mode_nine.h"
#include "game/mode_nine/print_line.h"
#include "game/pause_menus/pause_block.h"
#include "game/resources/resource_cache.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace mode_nine;
using guest::Read16;
using guest::Read32;

namespace {

constexpr uint32_t kKind = 8;
constexpr uint32_t kRecordData = 56;
constexpr uint32_t kPrintBodies[] = {0x8CA1F, 0x8CA3E, 0x8CA68, 0x8CA84, 0x8CAAD};
constexpr guest::JumpTable kPrints{"resource page prints", 0x8CAB8, kPrintBodies};
constexpr uint32_t kPrintClasses = 0x8C9CA;
constexpr uint32_t kTitle = 0x148610, kNumberFormat = 0x1485FC, kEntryFormat = 0x1485E8,
                   kSubEntryFormat = 0x1485D4, kValueFormat = 0x1485C4;

// The current data and what of it the numbers may address.
struct View {
  // Zero in a field means that level does not exist; the levels below it are then zero too.
  uint32_t data = 0, entries = 0, entry = 0, sub_entries = 0;
};

// Resets a number outside [0, count) to 0.
void Keep(uint32_t at, uint32_t count) {
  const int16_t v = S16(at);
  // With a count of 0 every number becomes 0, so a kept number is not proof that an entry exists.
  // Callers still have to compare it with the count.
  if (v < 0 || static_cast<uint32_t>(v) >= count) guest::Write16(at, 0);
}

// Reads the data's layout: a 16-bit count, then entry addresses from offset 4. Entry 2 is
// therefore read at offset 12. An entry begins with its own 16-bit count of sub-entries.
View Current(uint32_t b) {
  View v;
  v.data = Read32(b + state::kResourceData);
  if (v.data == 0) return v;
  v.entries = Read16(v.data);
  Keep(b + state::kEntry, v.entries);
  // Needed for data with no entries, where the number is 0 but there is no address to read.
  if (static_cast<uint32_t>(S16(b + state::kEntry)) < v.entries) {
    v.entry = Read32(v.data + 4 + 4 * Wide(S16(b + state::kEntry)));
  }
  v.sub_entries = v.entry ? Read16(v.entry) : 0;
  Keep(b + state::kSubEntry, v.sub_entries);
  return v;
}

// Looks the resource up by number and stores its data address, or 0 when the lookup finds none, so
// an old address is not kept.
void SetResource(X86Context& ctx, uint32_t b) {
  const uint32_t r = guest::Call(ctx, sub_00074A50, {kKind, 0, Wide(S16(b + state::kResource))});
  guest::Write32(b + state::kResourceData, r ? Read32(r + kRecordData) : 0);
}

// Bit 0 of the stepper's result is passed on; the entry selector uses it to decide whether to
// reset the sub-entry.
bool Step(X86Context& ctx, uint32_t at, uint32_t min, uint32_t max) {
  return guest::Call(ctx, sub_0007A610, {at, min, max, 1}) & 1;
}

}  // namespace

GUEST_FUNCTION(0008C840) {
  const uint32_t b = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1) & 0xFFFF;
  // Cleared before anything else, so the early return below leaves no data address behind when no
  // resource of this kind is cached.
  guest::Write32(b + state::kResourceData, 0);
  const uint32_t k = guest::Call(ctx, sub_00074AB0, {kKind, 0});
  ctx.eax = 0;
  if (k == 0) return guest::Return(ctx);
  // When the number is past the count, the lower numbers belonged to a resource that is gone, so
  // all four start over.
  if (S16(b + state::kResource) >= static_cast<int32_t>(k)) {
    for (const uint32_t f : {state::kResource, state::kEntry, state::kSubEntry, state::kFourth}) {
      guest::Write16(b + f, 0);
    }
  }
  SetResource(ctx, b);
  // Runs for print messages as well as selectors, so both see numbers already fitted to the
  // present data.
  const View v = Current(b);
  const bool free = (Read32(kHeldWord) & kSelectorBlock) == 0;
  uint32_t result = 0;
  switch (message) {
    case 1:
      if (free) {
        Step(ctx, b + state::kResource, 0, k - 1);
        // The data address follows the new number at once. The three lower numbers go to 0 whether
        // or not the step changed anything, since the step's result is not looked at here.
        SetResource(ctx, b);
        for (const uint32_t f : {state::kEntry, state::kSubEntry, state::kFourth}) {
          guest::Write16(b + f, 0);
        }
      }
      break;
    case 2:
      if (free && Step(ctx, b + state::kEntry, 0, v.entries - 1)) {
        guest::Write16(b + state::kSubEntry, 0);
      }
      break;
    case 3:
      if (free) Step(ctx, b + state::kSubEntry, 0, v.sub_entries - 1);
      break;
    case 4:
      // This number has a fixed range of 0 to 999 and is not tied to the data's counts.
      if (free) Step(ctx, b + state::kFourth, 0, 999);
      break;
    case 256:
      PrintLabel(ctx, kTitle);
      break;
    case 257:
      PrintLine(kNumberFormat).Word(Wide(S16(b + state::kResource))).Word(k).Print(ctx);
      break;
    default: {
      // Message 0, those from 5 to 255 and those above 511 answer 1. The others go through the
      // byte table to a print case.
      if (message < 258 || message > 511) {
        result = 1;
        break;
      }
      const uint32_t index = guest::ByteTableEntry(kPrintClasses, message);
      switch (kPrints.Case(index)) {
        case 0:
          PrintLine(kEntryFormat).Word(Wide(S16(b + state::kEntry))).Word(v.entries).Print(ctx);
          break;
        case 1:
          PrintLine(kSubEntryFormat)
              .Word(Wide(S16(b + state::kSubEntry)))
              .Word(v.sub_entries)
              .Print(ctx);
          break;
        case 2:
          PrintLine(kValueFormat).Word(Wide(S16(b + state::kFourth))).Print(ctx);
          break;
        case 3:
          // Without data nothing is drawn, yet the message still answers 0.
          if (v.data != 0) {
            guest::Call(ctx, sub_00075A80,
                        {v.data, Wide(S16(b + state::kEntry)), Wide(S16(b + state::kSubEntry)),
                         Wide(S16(b + state::kFourth)), 0});
          }
          break;
        case 4:
          result = 1;
          break;
        default:
          // Leaves through the table entry itself, so the result and return below are skipped.
          return kPrints.Jump(ctx, index);
      }
      break;
    }
  }
  ctx.eax = result;
  guest::Return(ctx);
}
