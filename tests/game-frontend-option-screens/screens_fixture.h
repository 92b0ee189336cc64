// The option screens' fixture: a menu ScreenRecord with the main menu's
// entries and panels as well as the option pages' elements, the pad words
// of one frame, and what the save-data dialog and media player recorders
// of screens_fakes.cpp saw.
#pragma once

#include <cstdint>
#include <vector>

#include "game/frontend/options/option_pages.h"
#include "tests/game-frontend-option-pages/pages_fixture.h"

namespace screens_test {

using namespace pages_test;

struct ScreenCalls {
  int loads = 0, saves = 0;                  // save-data dialogs started
  std::vector<std::vector<uint32_t>> plays;  // media player starts (movie, option)
  uint32_t play_result = 0x5000;             // 0: the track did not start
  uint32_t player_state = 0;                 // the state word
  int32_t player_busy = 0;
};
ScreenCalls& Player();

class ScreensTest : public PagesTest {
 protected:
  void SetUp() override;
  // A ScreenRecord with the main menu's entry and label elements too.
  uint32_t FullScreen(uint32_t page_number, uint32_t row);
  // The pad words of the next frame: repeated (and held) and new presses.
  static void Pads(uint32_t repeated, uint32_t pressed = 0);
  static uint32_t Item(uint32_t record, uint32_t i) { return At(record, page::kRows + 4 * i); }
  static int32_t Pixels(uint32_t element, uint32_t f) {
    return static_cast<int32_t>(F(element, f)) >> 16;
  }
  static int32_t Cursor(uint32_t record) {
    return static_cast<int32_t>(At(record, page::kCursorRow));
  }
  // Tracks of the record's items: used 0x7000, leave 0x7100.
  static constexpr uint32_t kUsedTrack = 0x7000, kLeaveTrack = 0x7100;
};

}  // namespace screens_test
