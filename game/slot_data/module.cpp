// The slot-data module's life: the start and shutdown, its task at priority
// 19, the per-frame step that moves the frame index and takes the ring
// snapshots, and the state and value words the scripts and the actor
// commands read and set.
#include <atomic>

#include "game/heap/game_heap.h"
#include "game/pads/pause.h"
#include "game/slot_data/slot_data.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace slot_data;

namespace {

constexpr uint32_t kTaskPriority = 19, kTaskHandler = 0x5C480, kTaskDataSize = 8;
constexpr uint32_t kTaskState = 0, kTaskValue = 4;
constexpr uint32_t kEndRequested = 240, kEnding = 241;
constexpr uint32_t kPauseWord = pads::pause::kWord;  // i16

// The task's states pick one of five blocks, known by their order in the
// handler's code.
constexpr uint32_t kTaskStateBytes = 0x5C500;
constexpr guest::JumpTable kTaskBlocks =
    guest::JumpTable::Ranked("slot-data task states", 0x5C4EC, 5, 0x5C480, 0x5C4EC);
enum { kTaskStart, kTaskRun, kTaskSet241, kTaskDelete, kTaskIdle };

// States 1..6 pick the step's blocks.
constexpr guest::JumpTable kStepBlocks =
    guest::JumpTable::Ranked("slot-data step states", 0x5C0F4, 6, 0x5C030, 0x5C0F4);
enum { kStepRing, kStepMarked, kStepAdvance };

std::atomic<uint32_t> s_start_failures{0};

int32_t StateWord(uint32_t offset) {
  return static_cast<int32_t>(guest::Read32(kState + offset));
}
void SetStateWord(uint32_t offset, int32_t value) {
  guest::Write32(kState + offset, static_cast<uint32_t>(value));
}

// The data of a task of an earlier start that is still running (not told to
// end), or 0.
uint32_t LiveTask() {
  return tasks::FindTask(
      kTaskHandler, [](uint32_t data) { return guest::Read32(data + kTaskState) < kEndRequested; });
}

void Free(X86Context& ctx, uint32_t field) {
  if (const uint32_t block = guest::Read32(field)) {
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
    // A freed block is never named again: no second free, no later copy.
    guest::Write32(field, 0);
  }
}

void FreeEverything(X86Context& ctx) {
  for (uint32_t r = 0; r < kRecordCount; ++r) {
    for (uint32_t field : kCompanionBlocks) Free(ctx, Record(r) + field);
    for (uint32_t port = 0; port < kPadPorts; ++port)
      for (uint32_t field : kPortBlocks) Free(ctx, PortImage(r, port) + field);
  }
  for (uint32_t port = 0; port < kPadPorts; ++port)
    Free(ctx, kState + state::kPadBuffers + 4 * port);
}

void FailStart(X86Context& ctx, uint32_t task, bool new_task, const char* what) {
  FreeEverything(ctx);
  if (task != 0 && new_task) guest::Call(ctx, sub_0007C010, {task});
  SetStateWord(state::kOwner, 0);
  if (logx::FirstFew(s_start_failures, 1))
    logx::Write(logx::kError, "slot data: no memory for %s; recording stays off", what);
}

void AdvanceRing() {
  SetStateWord(state::kRingSlot, (StateWord(state::kRingSlot) + 1) % kRingRecords);
}

void Snapshot(X86Context& ctx, uint32_t mark) {
  guest::Call(ctx, sub_0005AB20,
              {guest::Read32(kState + state::kRingSlot), guest::Read32(kState + state::kFrameIndex),
               0, mark});
}

}  // namespace

// (owner, value): owner 0 leaves the module idle.
GUEST_FUNCTION(0005C600) {
  const uint32_t owner = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
  guest::Fill(kState, 0, state::kStartCleared);
  guest::Write32(kState + state::kOwner, owner);
  if (owner == 0) return guest::Return(ctx);

  // An earlier start's blocks are given back before the records forget them,
  // and its task, while it runs, serves this start too.
  FreeEverything(ctx);
  uint32_t task = LiveTask();
  const bool new_task = task == 0;
  if (new_task) task = guest::Call(ctx, sub_0007BD30, {kTaskPriority, kTaskHandler, kTaskDataSize});
  if (task == 0) return FailStart(ctx, 0, false, "its task"), guest::Return(ctx);
  if (new_task) guest::Write32(task + kTaskState, 0);
  guest::Write32(task + kTaskValue, value);

  for (uint32_t r = 0; r < kRecordCount; ++r) {
    guest::Write32(Record(r) + record::kMark, 0);
    guest::Write16(Record(r) + record::kFrame, 0xFFFF);
    for (uint32_t field : kCompanionBlocks) guest::Write32(Record(r) + field, 0);
    for (uint32_t port = 0; port < kPadPorts; ++port)
      for (uint32_t field : kPortBlocks) guest::Write32(PortImage(r, port) + field, 0);
  }
  for (uint32_t port = 0; port < kPadPorts; ++port) {
    const uint32_t buffer = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kPadBufferSize});
    if (buffer == 0) return FailStart(ctx, task, new_task, "its pad buffers"), guest::Return(ctx);
    guest::Write32(kState + state::kPadBuffers + 4 * port, buffer);
  }
  guest::Return(ctx);
}

// (): frees every copy block and both pad buffers; the task idles on.
GUEST_FUNCTION(0005A9C0) {
  SetStateWord(state::kModule, kIdle);
  FreeEverything(ctx);
  guest::Return(ctx);
}

// (data, message) -> 1 when the message ends the task, else 0.
GUEST_FUNCTION(0005C480) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    if ((message & 1) != 0) {
      guest::Write32(data + kTaskState, kEndRequested);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const uint32_t task_state = guest::Read32(data + kTaskState);
  if (task_state > kEnding) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kTaskStateBytes, task_state);
  switch (kTaskBlocks.Case(entry)) {
    case kTaskStart:
      guest::Write32(data + kTaskState, 1);
      [[fallthrough]];
    case kTaskRun:
      if (static_cast<int16_t>(guest::Read16(kPauseWord)) == 0)
        guest::Call(ctx, sub_0005C030, {guest::Read32(data + kTaskValue)});
      break;
    case kTaskSet241:
      guest::Write32(data + kTaskState, kEnding);
      [[fallthrough]];
    case kTaskDelete:
      guest::Call(ctx, sub_0007C010, {data});
      break;
    case kTaskIdle:
      break;
    default:
      return kTaskBlocks.Jump(ctx, entry);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// (value): ring snapshots and the frame index, by state.
GUEST_FUNCTION(0005C030) {
  const int32_t module_state = StateWord(state::kModule);
  if (module_state < 1 || module_state > kLastActiveState) return guest::Return(ctx);
  const uint32_t entry = static_cast<uint32_t>(module_state - 1);
  switch (kStepBlocks.Case(entry)) {
    case kStepRing:
      if (StateWord(state::kCountdown) != 0) {
        SetStateWord(state::kCountdown, StateWord(state::kCountdown) - 1);
      } else {
        Snapshot(ctx, 0);
        SetStateWord(state::kCountdown, kRingInterval);
        AdvanceRing();
      }
      break;
    case kStepMarked:
      Snapshot(ctx, 1);
      AdvanceRing();
      SetStateWord(state::kCountdown, kMarkedInterval);
      SetStateWord(state::kModule, kRecording);
      break;
    case kStepAdvance:
      break;
    default:
      return kStepBlocks.Jump(ctx, entry);
  }
  SetStateWord(state::kFrameIndex, StateWord(state::kFrameIndex) + 1);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005C250) {
  SetStateWord(state::kModule, kRecording);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005C260) {
  SetStateWord(state::kModule, kBeginRecording);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005C270) {
  SetStateWord(state::kModule, kIdle);
  guest::Return(ctx);
}

// (v) -> v, or the state when v < 0.
GUEST_FUNCTION(0005C400) {
  const int32_t v = static_cast<int32_t>(guest::Arg(ctx, 0));
  if (v >= 0) SetStateWord(state::kModule, v);
  ctx.eax = static_cast<uint32_t>(v < 0 ? StateWord(state::kModule) : v);
  guest::Return(ctx);
}

// (v) -> v, or the value word when v < 0.
GUEST_FUNCTION(0005C420) {
  const int32_t v = static_cast<int32_t>(guest::Arg(ctx, 0));
  if (v >= 0) SetStateWord(state::kValue, v);
  ctx.eax = static_cast<uint32_t>(v < 0 ? StateWord(state::kValue) : v);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005C440) {
  ctx.eax = kState;
  guest::Return(ctx);
}

// () -> 1 when a ring record holds a marked snapshot; records 3 and 4 are
// never marked.
GUEST_FUNCTION(0005C450) {
  ctx.eax = 0;
  for (uint32_t r = 0; r < kRingRecords; ++r)
    if ((guest::Read8(Record(r) + record::kMark) & 1) != 0) ctx.eax = 1;
  guest::Return(ctx);
}
