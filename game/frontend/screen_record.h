// ScreenRecord: the data of a front-end screen task that the user-interface
// script owns and passes to the screen commands as operand A. Each screen
// uses its own part of it; the title, the main menu and its drum share
// +0..+168, the option screens use +172.. and +456..+496.
#pragma once

#include <cstdint>

namespace frontend::screen {

constexpr uint32_t kEntries = 11;  // main-menu entries 0..10

constexpr uint32_t kEntryText = 0;  // + 4 i: text element of entry i
constexpr uint32_t kPanels = 44;    // eight panel elements, +44..+72
constexpr uint32_t kPanelCount = 8;
constexpr uint32_t kTitleA = 76, kTitleB = 80;  // drawn at scale 3.0 after the intro
constexpr uint32_t kTitleStop = 84;             // its track stops when the intro ends
constexpr uint32_t kTitleD = 88;
constexpr uint32_t kEntryLabel = 92;    // + 4 i: second element of entry i
constexpr uint32_t kChosenTrack = 136;  // given to the chosen entry's element
constexpr uint32_t kCentreTrack = 140;  // given to the highlighted entry's second element
constexpr uint32_t kOtherTrack = 144;   // given to the other second elements
constexpr uint32_t kMenuFlags = 148;    // bit 1: an entry was chosen
constexpr uint32_t kMenuCounter = 152;
constexpr uint32_t kCursor = 156;       // highlighted entry 0..10
constexpr uint32_t kDelay = 160;        // frames before the screen reacts
constexpr uint32_t kRepeatDelay = 164;  // cursor repeat delay
constexpr uint32_t kIdleFrames = 168;   // start wait; cleared on cancel

// Option-screen state cleared by the title start.
constexpr uint32_t kOptionFlags = 476, kOptionRow = 480, kOptionSpare = 484, kOptionPage = 488,
                   kOptionCountdown = 492, kOptionInputDelay = 496;

constexpr uint32_t kChosen = 2;  // in kMenuFlags

inline uint32_t EntryText(uint32_t record, uint32_t i) {
  return record + kEntryText + 4 * i;
}
inline uint32_t EntryLabel(uint32_t record, uint32_t i) {
  return record + kEntryLabel + 4 * i;
}

}  // namespace frontend::screen
