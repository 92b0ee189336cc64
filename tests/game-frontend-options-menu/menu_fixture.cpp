#include "tests/game-frontend-options-menu/menu_fixture.h"
#include "game/pads/pad_words.h"

namespace menu_test {

MenuCalls& Heard() {
  static MenuCalls s_calls;
  return s_calls;
}

void MenuTest::SetUp() {
  PagesTest::SetUp();
  Heard() = MenuCalls{};
  // Guest memory outlives a test: the pads, the set-up words, the UI page
  // and the player count start clear.
  guest::Fill(pads::PlayerState(0) + pads::word::kRepeat, 0, 0x110);
  for (uint32_t word : {0x9BFB9Cu, 0x9C18ECu, 0x9C18F0u, 0x955200u, 0x9A7650u, 0x9C1FC0u})
    guest::Write32(word, 0);
  Table(0x88D5C, {0x88C97, 0x88CAB, 0x88CBB, 0x88D22, 0x88D2F, 0x88D3C});
  Table(0x88C1C, {0x8892D, 0x88947, 0x889AB, 0x889C9, 0x88A2C, 0x88A4A});
  // Sub-state 0 hides the help lines for the controller settings and keeps
  // them for the records page.
  Table(0x88C34, {kHideHelp, kKeepHelp});
  Table(0x88C44, {kHideHelp, kKeepHelp});
  guest::Write8(0x88C3C, 0);
  guest::Write8(0x88C4C, 1);
}

uint32_t MenuTest::OptionsScreen(uint32_t cursor) {
  // The main menu's elements and the option pages' own, each separate; the
  // records page's cells all share one element (a few screens fit in the
  // scratch memory).
  const uint32_t r = Take(1800);
  for (uint32_t o = 0; o <= 132; o += 4) guest::Write32(r + o, Element());
  for (uint32_t o = page::kMenuRows; o < page::kCells; o += 4)
    if (o < page::kUsedTrack) guest::Write32(r + o, Element());
  const uint32_t cell = Element();
  for (uint32_t o = page::kCells; o < 1800; o += 4) guest::Write32(r + o, cell);
  guest::Write32(r + page::kCursorRow, cursor);
  guest::Write32(r + page::kChosenTrack, 0x5000);
  guest::Write32(r + page::kUsedTrack, 0x5100);
  return r;
}

uint32_t MenuTest::Frame(uint32_t record, uint32_t argument) {
  return CallCdecl(sub_00088C60, {record, argument});
}

void MenuTest::Pads(uint32_t steps, uint32_t pressed) {
  guest::Write32(pads::combined::kRepeat, steps);
  guest::Write32(pads::combined::kPressed, pressed);
}

std::vector<int32_t> MenuTest::MenuSoundsOf(uint32_t id) {
  std::vector<int32_t> parameters;
  for (const auto& s : Recorded().sounds)
    if (s[0] == static_cast<int32_t>(id)) parameters.push_back(s[1]);
  return parameters;
}

}  // namespace menu_test
