// The line under the settings menu's buttons: unsaved changes, or how the
// last save went.
#pragma once

#include <imgui.h>

#include <chrono>

namespace cfgmenu {

using Clock = std::chrono::steady_clock;

struct Note {
  const char* text;  // null: no line
  ImVec4 colour;
};

// Records a save's outcome at `when`; a successful one clears the unsaved
// mark.
void RecordSave(bool saved, Clock::time_point when);
void MarkDirty();
// The line to show at `now`: for 3 s after a save its outcome (a failure
// before anything else), otherwise the unsaved mark.
Note SaveNote(bool english, Clock::time_point now);

}  // namespace cfgmenu
