// The state machine the save flow and the save task share. The flow runs it
// in its own frame loop with the message word on its stack; the task runs
// one frame of it per task message 0, with the message word in its data.
#pragma once

#include <cstdint>

#include "game/save_dialogs/steps.h"

namespace game::save_dialogs {

enum class SaveForm { kFlow, kTask };

// The steps of the save forms, in the order of the flow's jump table.
enum class SaveStep {
  kStart,
  kAwaitUnit,
  kCheck,
  kPause,
  kFreeSpace,
  kFind,
  kOpen,
  kOverwrite,
  kOtherUnit,
  kToSave,
  kClosing,
  kFreed,
  kRange,
};

// Runs one frame; false once the record (or the task) is gone.
bool SaveFrame(Steps& s, SaveForm form);

}  // namespace game::save_dialogs
