// The blocks a snapshot keeps, and the one guarded copy every snapshot and
// restore makes between a live block and its copy block.
#pragma once

#include <cstdint>

#include "game/slot_data/slot_data.h"
#include "runtime/cpu/context.h"

namespace slot_data {

// Which live block a field of a port image mirrors.
uint32_t FirstBlockOf(uint32_t object);  // the script program's memory block
uint32_t ProgramMemory(uint32_t task);   // +24 of a script program's task data, 0 for 0
uint32_t CompanionSource(uint32_t other, uint32_t field);  // field: a companion:: block field

// A block field with its length word, and how that length was found.
struct Kept {
  uint32_t field;      // guest address of the record's block field
  uint32_t length;     // guest address of its length word
  bool sized_by_live;  // the length was the live block's usable size
};

inline Kept FirstKept(uint32_t image) {
  return {image + image::kFirst, image + image::kFirstLength, true};
}
inline Kept InstanceKept(uint32_t image, uint32_t slot) {
  const uint32_t field = image + image::kInstances + 4 * KeptIndex(slot);
  return {field, field + image::kLengthAfter, true};
}
inline Kept SlotCompanionKept(uint32_t image, uint32_t slot) {
  const uint32_t field = image + image::kCompanions + 4 * KeptIndex(slot);
  return {field, field + image::kLengthAfter, true};
}
inline Kept ExtraKept(uint32_t image) {
  return {image + image::kExtra, image + image::kExtraLength, true};
}
// field: one of kCompanionBlocks; the arrays' lengths come from their counts.
Kept CompanionKept(uint32_t record, uint32_t field);

// Copies the kept bytes between the live block and the field's copy block.
// Nothing moves when either is 0; at most the stored length and the copy
// block's usable size move, and for a length taken from a live block's size
// also no more than that block's usable size now.
void Save(X86Context& ctx, const Kept& kept, uint32_t live);
void Restore(X86Context& ctx, const Kept& kept, uint32_t live);

}  // namespace slot_data
