// AlertPanelRecord: the task data of the controller alert panel, which the
// controller-removal watch makes and the panel's task handler runs.
#pragma once

#include <cstdint>

namespace frontend::pad_alert {

constexpr uint32_t kHandler = 0x89140;

// +0 i16 kind, +2 i16 value (missing pad numbers from 1, the second in the
// high byte; or request bits), +4 count of panels this task started, +6 i16
// reset from -1 by the drawing (the count's upper half), +8 state, +12 1 when
// this task froze the game, else 0.
constexpr uint32_t kKind = 0, kValue = 2, kStarted = 4, kDrawMark = 6, kState = 8, kFroze = 12;
constexpr uint32_t kRecordBytes = 16;

}  // namespace frontend::pad_alert
