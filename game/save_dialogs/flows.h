// What the top-level save-data flows share: their states beyond the step
// groups' ranges, the work block, the frame loop of the modal flows and the
// small steps they all take (waiting for the unit, pauses, questions, the
// closing step). Also the step groups of the unit operations and the error
// screens, which belong to the flows' neighbours.
#pragma once

#include <cstdint>

#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"

namespace game::save_dialogs {

namespace state {
constexpr uint32_t kNewSave = 0x51, kLoad = 0x61, kSave = 0x71, kUnitOperation = 0x81,
                   kErrors = 0xC1, kFindError = 0xCE, kTimedError = 0xD0;
constexpr uint32_t kClosing = 0xF0, kFreed = 0xF1;
// States from here on select the flow's range step, as do states of the
// image's tables that name it.
constexpr uint32_t kRangeSteps = 0xF2;
constexpr uint32_t kRangeSize = 16;
inline bool In(uint32_t s, uint32_t base) {
  return s >= base && s < base + kRangeSize;
}
}  // namespace state

// Dialog flag bits of a running flow.
constexpr uint32_t kFlowRunning = 0x2, kFlowFinished = 0x4;
// The SaveImage's dirty word: nonzero after a change that is not saved.
constexpr uint32_t kSaveDirty = 0x9C1FC0;
constexpr uint32_t kSaveName = 0x9916B8;
constexpr uint32_t kFlowTaskPriority = 19;
// Message ids the flows store themselves.
namespace message {
constexpr uint32_t kStatusFailed = 27, kNoSaveFound = 62, kDeclined = 65, kCloseFailed = 32,
                   kLastId = 72;
}  // namespace message

// The 64 KB work block in g_save_work_block, filled with 0xFF; 0 when the
// heap has no room.
uint32_t NewWorkBlock(X86Context& ctx);
void FreeWorkBlock(X86Context& ctx);

// The unit check of a flow step: on a missing unit, timer 0 and the error
// screens.
bool UnitGone(Steps& s);
// Waits up to the timer's frames for the unit to answer; true when the
// flow goes on to `next` in this frame.
bool AwaitUnit(Steps& s, uint32_t next);
// Counts a pause down under notice 15; true when the flow goes on to `next`.
bool Paused(Steps& s, uint32_t next);
// The yes/no selector under a question and the pad's choice for it; true
// when the player confirmed.
bool Asked(Steps& s);
// The closing step: settles the unit, leaves the dialog flags
// (flags & ~clear) | finished and frees the work block.
void Close(Steps& s, uint32_t clear);

// To the error screen of state `st`, with its timer.
inline void ToErrors(Steps& s, uint32_t st, int16_t timer) {
  s.SetTimer(timer);
  s.SetState(st);
}

// An answer to show on an error screen: a message id, else 67.
inline uint32_t ShownAnswer(uint32_t answer) {
  return answer >= 1 && answer <= message::kLastId ? answer : message::kGeneral;
}

// Creates a flow task with `handler` at the flows' priority, its state 0
// and its argument set; the task's data, or 0.
uint32_t StartFlowTask(X86Context& ctx, uint32_t handler, uint32_t argument);

// The unit-operation steps at state `st` of a flow or task: done → the unit
// check again, unit missing → the error screens, a message → the timed one.
void UnitOperationRange(Steps& s, uint32_t st);

// The neighbours' step groups (record, step, &message).
uint32_t UnitOperationSteps(Steps& s, uint32_t step);
uint32_t LoadErrorSteps(Steps& s, uint32_t step);
uint32_t SaveErrorSteps(Steps& s, uint32_t step);

}  // namespace game::save_dialogs
