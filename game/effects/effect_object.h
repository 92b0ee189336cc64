// What every hand-coded effect object shares: a record that one creator
// fills, a task at priority 16 stepping its small state machine (the
// billboard has none), and an EntryRecord drawing it in pass 2 whose
// destruction runs the kind's release routine, the one place its memory is
// freed. This holds the record header, the messages and states, the
// creation and its undoing, and the render set-up pieces the kinds share.
#pragma once

#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/image_table.h"

namespace game::effects::object {

// Record header of the tasked kinds.
constexpr uint32_t kFlags = 0, kState = 4;
// Flag bits every kind reads.
constexpr uint32_t kDepthTest = 0x1, kDepthWrite = 0x2, kNoOwnerCheck = 0x4, kOwnerFlagCheck = 0x8;

// States past the running ones.
constexpr int32_t kFadeStart = 239, kFading = 240, kDestroy = 241;

// Messages.
constexpr uint32_t kEndMessage = 0x1, kEventMessage = 0x800;
constexpr uint32_t kEndAllEvent = 1001;

// How the entries are made and where they draw.
constexpr uint32_t kEntryId = 0x8000, kEntryList = 30, kEntryPriority = 0;
constexpr uint32_t kEffectLayer = 20, kFlareLayer = 44, kLastInLayer = 255;
constexpr uint32_t kDrawnPass = 2;
constexpr uint32_t kHeapReleaseTag = 117, kTaskReleaseTag = 112;
constexpr uint32_t kTaskPriority = 16;

// The words of the owner (an ActorRecord) the tick and events read.
constexpr uint32_t kOwnerGroup = actors::kActorInputPort;  // the group id, minus 1
constexpr uint32_t kOwnerModel = actors::kActorInstance;
constexpr uint32_t kOwnerMoveFlags = actors::kActorMoveFlags;

// Game-image constants of the family.
constexpr uint32_t kUnit = maths::kUnit;  // f32, u
constexpr uint32_t kHalf = 0x13FD00;      // f32, h

// What tells one tasked kind from another at creation.
struct TaskedKind {
  const char* name;      // for the refusal log
  uint32_t pool;         // guest word holding the kind's FreeListPool
  uint32_t handler;      // the state handler
  uint32_t draw;         // the draw handler
  uint32_t release;      // the release routine
  uint32_t record_size;  // bytes zeroed
  uint32_t layer;        // kEffectLayer or kFlareLayer
};

// Takes a task from the kind's pool with its entry linked and its release
// routine set, the record zeroed; the element block of `block_bytes` comes
// from the GameHeap before the release routine is set when `block_first`,
// after it otherwise. Returns the record, or 0 having given back whatever it
// took (the release routine never runs on a half-built record).
struct Made {
  uint32_t record = 0, entry = 0, block = 0;
};
Made CreateTasked(X86Context& ctx, const TaskedKind& kind, uint64_t block_bytes, bool block_first);

// An entry with the draw handler linked last into `layer`, or 0.
uint32_t MakeEntry(X86Context& ctx, uint32_t draw, uint32_t layer);
// Destroys an entry without running its release routine.
void DropEntry(X86Context& ctx, uint32_t entry);
// Logs a creator's refusal (the first few).
void Refuse(const char* kind, const char* why);

// The message rules every tasked kind shares: bit 0, or the object-script
// event with the end-all code, sets kDestroy and gives true (the state
// handler returns 1); `count_end_all` counts the end-all event as consumed.
bool EndsOnMessage(X86Context& ctx, uint32_t record, uint32_t message, bool count_end_all);
// Whether the posted event targets `owner` (its group plus 1) with `code`.
bool EventTargets(uint32_t owner, int32_t code);
bool Paused();
// The owner's model no longer the one the object was made for.
bool OwnerModelChanged(uint32_t owner, uint32_t model_at_creation);

// The kind's state dispatch: the case of `state` through the byte table and
// the address table, or kNotDispatched for a state outside 0..241.
constexpr int kNotDispatched = -2;
int StateCase(const guest::JumpTable& table, uint32_t bytes, int32_t state);

// The records' 16-bit words, and a 12-byte position copied as it stands.
inline int16_t S16(uint32_t at) {
  return static_cast<int16_t>(guest::Read16(at));
}
inline void W16(uint32_t at, int32_t v) {
  guest::Write16(at, static_cast<uint16_t>(v));
}
inline void Copy3(uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 12; i += 4) guest::Write32(to + i, guest::Read32(from + i));
}
using maths::Add;
using maths::Sub;
inline maths::Vec3 Scale(const maths::Vec3& a, maths::Real s) {
  return maths::Scaled(a, s);
}
inline maths::Real Length(const maths::Vec3& a) {
  return Sqrt(maths::Dot(a, a));
}

// The circular lists of points and strands: {data word, next, previous}
// nodes after a head whose data word is 1.
constexpr uint32_t kNodeData = 0, kNodeNext = 4, kNodePrevious = 8;
constexpr uint32_t kListEnd = 1;
void EmptyList(uint32_t head);
// Links `node` last, its data word its own address.
void AppendNode(uint32_t head, uint32_t node);
// Calls f(node) from the last linked node back to the first.
template <class F>
void ForEachBackward(uint32_t head, F f) {
  for (uint32_t n = guest::Read32(head + kNodePrevious); guest::Read32(n + kNodeData) != kListEnd;
       n = guest::Read32(n + kNodePrevious))
    f(n);
}

// A tasked kind's release: its element block back to the GameHeap, its
// task deleted.
void ReleaseTasked(X86Context& ctx, uint32_t record, uint32_t block_field);
// One tick of a fade: fade = counter / fade frames, the counter counted
// down; true when it has run out.
bool FadeStep(X86Context& ctx, uint32_t record, uint32_t counter, uint32_t fade,
              uint32_t fade_frames);

// Texture-stage shadow writes (marked dirty in one go by MarkStages).
void StageState(uint32_t stage, uint32_t state, uint32_t value);
void MarkStages(uint32_t bits);
// Stage 0 colour from the texture, alpha texture × vertex (state 19 given),
// stage 1 off.
void StageShadowA(uint32_t stage0_state19);

// The set-up's first steps: lighting on, the colour register (mode 4, the
// word at `colour_word`, skipped when 0), depth by flag bits 0 and 1.
void SetupHead(X86Context& ctx, uint32_t flags, uint32_t colour_word);
// Its last steps: alpha test off, colour writes on and alpha writes off, the
// view matrix when asked, state 147 = 0, the zero render setting.
void SetupTail(X86Context& ctx, bool view_matrix);
// The current view's matrix into the vertex-shader constants.
void LoadViewMatrix(X86Context& ctx);

}  // namespace game::effects::object
