// The object-script module: the pools the object scripts take their groups,
// threads and effect records from, the scene entry that draws the module's
// view, and the call table through which scripts post object events and
// start effects at the model parts of a character.
//
// Event globals (read back by the script groups through their operands):
//   g_event_target  target group id + 1, 0 = no target
//   g_event_code    the event code the waiting threads match
//   g_call_words    W0 event object, W1/W2 node matrices or operand values, W3, W4
//   g_message_args  P0..P4, the broadcast words (game/tasks/broadcast.h)
//   g_event_values  F0..F4
//   g_event_position, g_event_direction  three floats each
//
// The ActorRecord fields read here are described in game/actors.
#pragma once

#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::object_scripts {

// Event globals.
constexpr uint32_t kEventTarget = 0x9BFB94;
constexpr uint32_t kEventCode = 0x9BFB98;
constexpr uint32_t kMessageArgs = tasks::broadcast::kRecord;
constexpr uint32_t kEventValues = 0x9BFFA0;
constexpr uint32_t kCallWords = 0x9C03A0;
constexpr uint32_t kEventPosition = 0x9C0AA0;
constexpr uint32_t kEventDirection = 0x9C0AB0;

constexpr uint32_t kCallTable = 0x9605F0;
constexpr uint32_t kSceneEntryBlock = 0x9A72D8;  // g_scene_entry_block
constexpr uint32_t kViewOwner = 0x9605B0;
constexpr uint32_t kLayerByte = 0x9C3B59;

// The messages object events travel as, and the priority of the groups that
// receive them.
constexpr uint32_t kEventMessage = 0x800;
constexpr uint32_t kGroupPriority = 16;

// Effect gates.
constexpr uint32_t kOptionsA = match_setup::kOptionsAFlags;
constexpr uint32_t kOptionsB = 0x9BFB1C;
constexpr uint32_t kEffectsOn = 0x8, kSparksOn = 0x10;

using namespace game::actors;
constexpr uint8_t kFacing = 4;

// The GameHeap release, handed to the entry lists as a cleanup.
constexpr uint32_t kHeapRelease = 0x8C180;  // (block): back to the GameHeap
// The console library's texture routines, reached at the library's addresses
// where the runtime's stand-ins are registered.
constexpr uint32_t kSetTexture = 0xEB370;  // stdcall (stage, texture)
constexpr uint32_t kSetPalette = 0xEB520;  // stdcall (stage, palette)

// The effect gates of the game options.
inline bool EffectsOn() {
  return (guest::Read32(kOptionsA) & kEffectsOn) != 0;
}
inline bool SparksOn() {
  return (guest::Read32(kOptionsA) & kSparksOn) != 0;
}
inline bool DoubleSparksAllowed() {
  return guest::Read16(kOptionsB) != 0;
}

inline guest::Ref<uint32_t> Message(uint32_t i) {
  return guest::At<uint32_t>(kMessageArgs + 4 * i);
}
inline guest::Ref<uint32_t> Value(uint32_t i) {
  return guest::At<uint32_t>(kEventValues + 4 * i);
}
inline guest::Ref<uint32_t> Word(uint32_t i) {
  return guest::At<uint32_t>(kCallWords + 4 * i);
}
// A colour word stored most significant byte first.
inline void WriteBigEndian(uint32_t address, uint32_t word) {
  for (uint32_t i = 0; i < 4; ++i)
    guest::Write8(address + i, static_cast<uint8_t>(word >> (24 - 8 * i)));
}

// Three 32-bit words (a vector) copied as they are.
inline void Copy3(uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(to + 4 * i, guest::Read32(from + 4 * i));
}

// Data word i of a handler's inline data.
inline uint32_t D(uint32_t data, uint32_t i) {
  return guest::Read32(data + 4 * i);
}

// The group number a target record names, plus one; 0 for no record.
inline uint32_t TargetOf(uint32_t record) {
  return record != 0 ? guest::Read32(record + 20) + 1 : 0;
}

// Sends the event to the priority-16 groups; the first group that restarts a
// thread ends the walk.
void SignalObjectEvent(X86Context& ctx);

// The world matrix of an actor's numbered part (through its part map).
uint32_t NodeMatrix(X86Context& ctx, uint32_t actor, uint32_t part);
// The SceneNode of ModelNode `index` of a ModelInstance, without remapping.
uint32_t ModelNodeScene(uint32_t instance, uint32_t index);
bool Facing(uint32_t actor);
// 4096 - yaw for an actor that faces the other way.
uint32_t MirroredYaw(uint32_t actor, uint32_t yaw);
// AnglesToDirection3 of pitch p and yaw y (1/4096 turns), rotated by the
// rotation part of matrix m, into out.
void TurnedDirection(X86Context& ctx, uint32_t out, uint32_t m, uint32_t p, uint32_t y);
// Three words of a matrix's translation column into out.
void PositionOf(uint32_t out, uint32_t m);
// The world matrix of ModelNode 0 of an actor's ModelInstance.
uint32_t RootMatrix(uint32_t actor);
// The direction an actor faces, from its pitch and the sum of its yaws.
void FacingDirection(X86Context& ctx, uint32_t out, uint32_t actor);
// The resource the node effects draw from.
uint32_t NodeEffectResource(X86Context& ctx);
// Draw class t: three words from the EffectOrderTables at record + 0, 4, 8.
void WriteDrawClass(X86Context& ctx, uint32_t record, uint32_t t);

}  // namespace game::object_scripts

GUEST_DECLARE(0008F8F0);  // ObjectScriptPoolsCreate()
GUEST_DECLARE(0008FA00);  // ObjectScriptPoolsFree()
GUEST_DECLARE(0008FF80);  // ObjectScriptStart()
GUEST_DECLARE(0008FDF0);  // ObjectScriptStop()
GUEST_DECLARE(0008FE10);  // SceneDrawHandler(entry)
GUEST_DECLARE(0008FFD0);  // ObjectScriptCall(env, code, number, target, object, data)
