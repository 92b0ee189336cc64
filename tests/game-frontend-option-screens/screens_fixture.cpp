/*
 * Builds the records and pad words that the option screen tests run on, and holds the one
 * ScreenCalls object that the recorders fill and the tests read.
 */
#include "tests/game-frontend-option-screens/screens_fixture.h"

#include "game/frontend/neighbours.h"
#include "game/frontend/screen_record.h"

namespace screens_test {

ScreenCalls& Player() {
  static ScreenCalls s_calls;
  return s_calls;
}

// The base fixture is set up first. The recorder object is static and outlives a test, so it is
// reset here, as are the pads.
void ScreensTest::SetUp() {
  PagesTest::SetUp();
  Player() = ScreenCalls{};
  Pads(0, 0);
}

uint32_t ScreensTest::FullScreen(uint32_t page_number, uint32_t row) {
  const uint32_t r = MenuScreen(page_number, row);
  for (uint32_t i = 0; i < frontend::screen::kEntries; ++i) {
    guest::Write32(frontend::screen::EntryText(r, i), Element());
    guest::Write32(frontend::screen::EntryLabel(r, i), Element());
  }
  guest::Write32(r + 468, kUsedTrack);
  guest::Write32(r + 472, kLeaveTrack);
  return r;
}

void ScreensTest::Pads(uint32_t repeated, uint32_t pressed) {
  guest::Write32(frontend::kPadRepeat, repeated);
  guest::Write32(frontend::kPadHeld, repeated);
  guest::Write32(frontend::kPadPressed, pressed);
}

}  // namespace screens_test
