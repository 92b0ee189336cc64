// Slot data: records the pad words of ports 0 and 1 every frame and keeps
// byte snapshots of the two port objects and a companion object, so that a
// stretch of play can run again from a saved state and the live state be put
// back afterwards.
//
// SlotDataState (guest 0x9A5450, 64 bytes) is read by the actor commands'
// playback sequencer at +12, +20, +24 and +28: its layout is fixed. The five
// SlotDataRecords follow it: 0..2 a ring of snapshots of the objects' current
// model set, 3 the full snapshot from the start of recording, 4 the full
// snapshot of the live state taken before a playback.
#pragma once

#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace slot_data {

constexpr uint32_t kState = 0x9A5450;
namespace state {
constexpr uint32_t kModule = 0, kRingSlot = 4, kEndFrame = 8, kFrameIndex = 12, kCountdown = 16,
                   kValue = 20, kSequenceFrames = 24, kSequenceIndex = 28, kOwner = 48,
                   kPadBuffers = 52;  // port p's buffer at +52 + 4 p
// The start clears the words up to the unused area at +32..+47 (its first
// word included); begin recording clears them from the ring slot on.
constexpr uint32_t kStartCleared = 36, kRecordingCleared = 32;
}  // namespace state

// Module states the code writes itself; which blocks serve 1..6 is the game
// image's choice.
constexpr int32_t kIdle = 0, kRecording = 1, kBeginRecording = 2, kPlayback = 3, kPlayedOut = 4,
                  kLastActiveState = 6;

constexpr uint32_t kPadPorts = 2, kPadWords = 1800, kPadBufferSize = 2 * kPadWords;
constexpr int32_t kRingInterval = 20, kMarkedInterval = 360;
constexpr uint32_t kRingRecords = 3, kStartRecord = 3, kLiveRecord = 4, kRecordCount = 5;

// SlotDataRecord: 208 bytes, record r at 0x9A5490 + 208 r.
constexpr uint32_t kRecords = 0x9A5490, kRecordSize = 208;
namespace record {
constexpr uint32_t kMark = 0, kFrame = 4, kCounter = 6;  // i16 frame and counter
constexpr uint32_t kPorts = 8, kPortSize = 80;           // port p's image at +8 + 80 p
constexpr uint32_t kCompanion = 168;
}  // namespace record
inline uint32_t Record(uint32_t r) {
  return kRecords + kRecordSize * r;
}
inline uint32_t PortImage(uint32_t r, uint32_t port) {
  return Record(r) + record::kPorts + record::kPortSize * port;
}
inline bool Empty(uint32_t r) {
  return static_cast<int16_t>(guest::Read16(Record(r) + record::kFrame)) < 0;
}

// SlotPortImage: one block with its length, then three groups of three
// block fields followed by their three lengths. A kept slot k (0, 1, 2 for
// model slots 0, 1, 3) has its instance copy at +8 + 4 k and its companion
// block copy at +32 + 4 k; a length stands 12 bytes after its block field.
namespace image {
constexpr uint32_t kFirst = 0, kInstances = 8, kCompanions = 32, kExtra = 56, kUnused0 = 60,
                   kUnused1 = 64;
constexpr uint32_t kLengthAfter = 12;
constexpr uint32_t kFirstLength = 4, kExtraLength = 68;
}  // namespace image

// The companion image at record +168: (block, length) field pairs.
namespace companion {
constexpr uint32_t kProgram = 168, kProgramLength = 172, kArrayA = 176, kArrayB = 180,
                   kArrayALength = 184, kArrayBLength = 188, kBlockA = 192, kBlockB = 196,
                   kBlockALength = 200, kBlockBLength = 204;
}  // namespace companion

// The block fields in the order the shutdown frees them, record-relative.
constexpr uint32_t kCompanionBlocks[] = {companion::kProgram, companion::kArrayA,
                                         companion::kArrayB, companion::kBlockA,
                                         companion::kBlockB};
constexpr uint32_t kPortBlocks[] = {
    image::kFirst,         image::kExtra,         image::kUnused0,       image::kUnused1,
    image::kInstances,     image::kCompanions,    image::kInstances + 4, image::kCompanions + 4,
    image::kInstances + 8, image::kCompanions + 8};

// The owner object the script hands to the start: +16 a counter word each
// snapshot keeps 16 bits of, +44 the companion object (0 = none).
constexpr uint32_t kOwnerCounter = 16, kOwnerCompanion = 44;

// The companion object: +12 a script program's task data, +56 / +64 the
// element counts of the arrays at +60 (16-byte elements) / +68 (52-byte),
// two blocks at +72 / +76, six model instances from +16 and the value +172
// for the first of them.
namespace other {
constexpr uint32_t kProgram = 12, kInstances = 16, kInstanceCount = 6, kCountA = 56, kArrayA = 60,
                   kCountB = 64, kArrayB = 68, kBlockA = 72, kBlockB = 76, kFirstValue = 172;
constexpr uint32_t kSizeA = 16, kSizeB = 52;
}  // namespace other

// A script program's memory block (register banks, shared words and stacks)
// stands at +24 of its ScriptProgramTask data: the environment's banks word.
constexpr uint32_t kProgramMemory = 24;

// Port objects: kept model slots 0, 1 and 3, each a ModelInstance with a
// companion block 8 bytes further; slot 2 is never kept.
constexpr uint32_t kKeptSlots[] = {0, 1, 3};
inline uint32_t SlotInstance(uint32_t slot) {
  return game::actors::kActorParts + game::actors::kActorFormSize * slot;
}
inline uint32_t SlotCompanion(uint32_t slot) {
  return SlotInstance(slot) + game::actors::kPartBlock;
}
// The attack shape set's block, kept as raw bytes like the others.
constexpr uint32_t kObjectExtra = game::actors::kActorAttackShapes;
constexpr uint32_t kObjectShapeSets[] = {game::actors::kActorHurtShapes,
                                         game::actors::kActorBodyShapes};

inline uint32_t PortObject(uint32_t port) {
  return guest::Read32(match_setup::kActorTable + 4 * port);
}
inline uint32_t Owner() {
  return guest::Read32(kState + state::kOwner);
}
inline uint32_t CompanionObject() {
  const uint32_t owner = Owner();
  return owner == 0 ? 0 : guest::Read32(owner + kOwnerCompanion);
}

// Slot 3 takes part only when it holds a model of its own.
bool KeepsSlotThree(uint32_t object);
bool KeepsSlotThreeCompanion(uint32_t object);
// The kept slot (0, 1 or 3) whose model the object uses now.
uint32_t CurrentSlot(uint32_t object);
// Index 0..2 of a kept slot inside an image.
inline uint32_t KeptIndex(uint32_t slot) {
  return slot == 3 ? 2 : slot;
}

}  // namespace slot_data

// The module.
GUEST_DECLARE(0005C600);  // (owner, value) start
GUEST_DECLARE(0005A9C0);  // () shutdown
GUEST_DECLARE(0005C480);  // (data, message) task handler
GUEST_DECLARE(0005C030);  // (value) per-frame step
GUEST_DECLARE(0005C110);  // (port, word) -> the word to use
GUEST_DECLARE(0005C1F0);  // () begin recording
GUEST_DECLARE(0005C250);  // () state 1
GUEST_DECLARE(0005C260);  // () state 2
GUEST_DECLARE(0005C270);  // () state 0
GUEST_DECLARE(0005C280);  // (n) play back
GUEST_DECLARE(0005C330);  // (n) play back again
GUEST_DECLARE(0005C3D0);  // () return to live
GUEST_DECLARE(0005C400);  // (v) -> state; v >= 0 sets it
GUEST_DECLARE(0005C420);  // (v) -> value word; v >= 0 sets it
GUEST_DECLARE(0005C440);  // () -> SlotDataState
GUEST_DECLARE(0005C450);  // () -> 1 when a ring record holds a marked snapshot
// Records, snapshots and restores.
GUEST_DECLARE(0005BC10);  // (unused) -> 0: prepares the five records
GUEST_DECLARE(0005AB20);  // (record, frame, unused, mark) ring snapshot
GUEST_DECLARE(0005B5F0);  // (record, frame, unused, mark) full snapshot
GUEST_DECLARE(0005AF30);  // (record, unused) -> frame: restore from a ring record
GUEST_DECLARE(0005B8A0);  // (record, unused) -> frame: full restore
GUEST_DECLARE(0005ADF0);  // esi, edi port objects, ebx companion: rebuild
