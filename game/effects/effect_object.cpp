/*
 * Creates, ends and takes down effect objects made of a task record, a draw entry and a heap
 * block, and writes the render state their drawing needs. CreateTasked takes the three parts in
 * turn and ties the release routine to the entry, or gives back what it took. EndsOnMessage only
 * moves the record's state word to kDestroy; ReleaseTasked later frees the block and then the
 * task. Lists are circular, with the head linked to itself when empty.
 */
#include "game/effects/effect_object.h"

#include <atomic>

#include "game/effects/effect_system.h"
#include "game/effects/neighbours.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/model/model_instance.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/tasks/task_ring.h"
#include "runtime/app/log.h"
#include "runtime/hle/d3d8/guest_data.h"

namespace game::effects::object {

namespace {

std::atomic<uint32_t> s_refusals{0};

// The size arrives in 64 bits so that a large one is refused, not cut short: 0x100000010 would
// otherwise ask the heap for 16 bytes. Callers see the 0 as a failed allocation.
uint32_t HeapBlock(X86Context& ctx, uint64_t bytes) {
  if (bytes > 0xFFFFFFFFu) return 0;
  return guest::Call(ctx, sub_00079FF0, {heap::kGameHeap, static_cast<uint32_t>(bytes)});
}

}  // namespace

void Refuse(const char* kind, const char* why) {
  if (logx::FirstFew(s_refusals, 8))
    logx::Write(logx::kError, "effects: no %s made: %s", kind, why);
}

uint32_t MakeEntry(X86Context& ctx, uint32_t draw, uint32_t layer) {
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kEntryId, kEntryList, kEntryPriority});
  if (entry != 0) guest::Call(ctx, sub_00027710, {entry, draw, layer, kLastInLayer});
  return entry;
}

void DropEntry(X86Context& ctx, uint32_t entry) {
  entries::Entry{entry}.cleanup_flag() = entries::kNone;
  guest::Call(ctx, sub_00028000, {entry});
}

Made CreateTasked(X86Context& ctx, const TaskedKind& kind, uint64_t block_bytes, bool block_first) {
  Made m;
  m.record =
      guest::Call(ctx, sub_0007BDA0, {kTaskPriority, kind.handler, guest::Read32(kind.pool)});
  if (m.record == 0) return {};
  m.entry = MakeEntry(ctx, kind.draw, kind.layer);
  if (m.entry == 0) {
    guest::Call(ctx, sub_0007C010, {m.record});
    Refuse(kind.name, "no entry");
    return {};
  }
  auto block = [&] {
    m.block = HeapBlock(ctx, block_bytes);
    return m.block != 0;
  };
  bool ok = !block_first || block();
  if (ok) {
    guest::Call(ctx, sub_00028510, {m.entry, kTaskReleaseTag, kind.release, m.record});
    ok = block_first || block();
  }
  // In either order the entry goes first, with its clean-up switched off by DropEntry, and the
  // task is then deleted by hand, so the task is deleted once.
  if (!ok) {
    DropEntry(ctx, m.entry);
    guest::Call(ctx, sub_0007C010, {m.record});
    Refuse(kind.name, "no element block");
    return {};
  }
  // Zeroing comes last and wipes the record, so the creator must store the block address in it
  // afterwards for ReleaseTasked to find. The block itself is not cleared here.
  guest::Fill(m.record, 0, kind.record_size);
  return m;
}

bool EndsOnMessage(X86Context& ctx, uint32_t record, uint32_t message, bool count_end_all) {
  const bool end_all =
      (message & kEventMessage) && guest::Read32(effects::kEventCode) == kEndAllEvent;
  if (!(message & kEndMessage) && !end_all) return false;
  guest::Write32(record + kState, kDestroy);
  // Message 0x801 with code 1001 ends the object through bit 0, so the event is not counted even
  // when the caller asks for it.
  if (!(message & kEndMessage) && count_end_all) guest::Call(ctx, sub_0007BEF0);
  return true;
}

bool EventTargets(uint32_t owner, int32_t code) {
  return guest::Read32(effects::kEventTarget) == guest::Read32(owner + kOwnerGroup) + 1 &&
         static_cast<int32_t>(guest::Read32(effects::kEventCode)) == code;
}

bool Paused() {
  return guest::Read16(effects::kPauseWord) != 0;
}

bool OwnerModelChanged(uint32_t owner, uint32_t model_at_creation) {
  return guest::Read32(owner + kOwnerModel) != model_at_creation;
}

int StateCase(const guest::JumpTable& table, uint32_t bytes, int32_t state) {
  // The range check must precede the lookup: state -1 would become index 0xFFFFFFFF in the byte
  // table.
  if (state < 0 || state > kDestroy) return kNotDispatched;
  return table.Case(guest::ByteTableEntry(bytes, static_cast<uint32_t>(state)));
}

void EmptyList(uint32_t head) {
  guest::Write32(head + kNodeData, kListEnd);
  guest::Write32(head + kNodeNext, head);
  guest::Write32(head + kNodePrevious, head);
}

// An empty list needs no special case, since the last node is then the head itself. The node must
// not be linked already: appending the last node again would make its previous link point to
// itself, and ForEachBackward would not end.
void AppendNode(uint32_t head, uint32_t node) {
  const uint32_t last = guest::Read32(head + kNodePrevious);
  guest::Write32(last + kNodeNext, node);
  guest::Write32(node + kNodeNext, head);
  guest::Write32(node + kNodePrevious, last);
  guest::Write32(head + kNodePrevious, node);
  guest::Write32(node + kNodeData, node);
}

void ReleaseTasked(X86Context& ctx, uint32_t record, uint32_t block_field) {
  guest::Call(ctx, sub_00079FA0, {heap::kGameHeap, guest::Read32(record + block_field)});
  guest::Call(ctx, sub_0007C010, {record});
}

// A counter of 2 over 2 frames writes 1, 0.5 and 0, and the third call returns true with the
// counter at -1. A fade thus takes one tick more than its count, and the frame count must not be
// 0.
bool FadeStep(X86Context& ctx, uint32_t record, uint32_t counter, uint32_t fade,
              uint32_t fade_frames) {
  const int32_t c = S16(record + counter);
  maths::Fstp(record + fade,
              maths::Real(ctx, c) /
                  maths::Real(ctx, static_cast<int32_t>(guest::Read32(record + fade_frames))));
  W16(record + counter, c - 1);
  return c - 1 < 0;
}

void StageState(uint32_t stage, uint32_t state, uint32_t value) {
  guest::Write32(d3d::guest_data::kStageShadow + 128 * stage + 4 * state, value);
}

void MarkStages(uint32_t bits) {
  const uint32_t at = d3d::guest_data::kDirtyFlags;
  guest::Write32(at, guest::Read32(at) | bits);
}

void StageShadowA(uint32_t stage0_state19) {
  StageState(0, 12, 2);
  StageState(0, 14, 2);
  StageState(0, 16, 4);
  StageState(0, 18, 2);
  StageState(0, 19, stage0_state19);
  StageState(1, 12, 1);
  MarkStages(0x800);
}

// Flags 0x3 pass {1, 0x201, 1} to the depth call, and flags 0x2 pass {0, 0x207, 1}.
void SetupHead(X86Context& ctx, uint32_t flags, uint32_t colour_word) {
  guest::Call(ctx, sub_00035380, {1});
  if (colour_word != 0) guest::Call(ctx, sub_00035750, {4, guest::Read32(colour_word)});
  guest::Call(ctx, sub_000354A0,
              {flags & kDepthTest, (flags & kDepthTest) ? 0x201u : 0x207u, (flags >> 1) & 1});
}

void LoadViewMatrix(X86Context& ctx) {
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  render_device::Locals m(ctx, 48);
  guest::Call(ctx, sub_00014600, {view, m.at()});
  guest::Call(ctx, sub_00035360, {m.at(), 0});
}

void SetupTail(X86Context& ctx, bool view_matrix) {
  guest::Call(ctx, sub_000354E0, {0x207, 0});
  guest::Call(ctx, sub_000353E0, {1});
  guest::Call(ctx, sub_000353B0, {0});
  if (view_matrix) LoadViewMatrix(ctx);
  guest::Call(ctx, sub_00035530, {0});
  guest::Call(ctx, sub_0006F2C0);
}

}  // namespace game::effects::object
