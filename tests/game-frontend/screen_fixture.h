// The title, drum and main menu over the element fixture: a ScreenRecord
// whose drum, panel and title elements were made through the creator and
// given a stop track as the scripts do, the game image's entry colours and
// texts, connected pads, and recording fakes of the option screens' routines
// and (strong definitions in this binary) of the modal save-data flow and
// the script-program start.
#pragma once

#include <string>
#include <vector>

#include "game/frontend/drum_layout.h"
#include "game/frontend/screens.h"
#include "tests/game-frontend/frontend_fixture.h"

namespace frontend_test {

// Calls of the fakes, "name eax=.. esi=.. args..", in order.
extern std::vector<std::string> g_calls;
// The task the fake program start returns (0: none) and its bank block.
extern uint32_t g_program_task;

std::string ToHex(uint32_t v);

class ScreenTest : public FrontendTest {
 public:
  static uint32_t SoundCount();

 protected:
  void SetUp() override;
  void TearDown() override;

  uint32_t Element(uint32_t offset) const { return guest::Read32(record_ + offset); }
  uint32_t Text(uint32_t entry) const { return Element(4 * entry); }
  uint32_t Second(uint32_t entry) const { return Element(screen::kEntryLabel + 4 * entry); }
  uint32_t Cursor() const { return guest::Read32(record_ + screen::kCursor); }
  void SetCursor(uint32_t c) { guest::Write32(record_ + screen::kCursor, c); }

  static void SetPads(uint32_t connected);
  // The main menu's eleven entry bodies, in the image's order.
  static void WriteEntryBodies();
  static void Unlock(uint32_t word, uint8_t bits) {
    guest::Write32(frontend::kUnlockWord, word);
    guest::Write8(frontend::kUnlockBits, bits);
  }
  // Pad words of the next step: new presses, presses with repeat, held.
  static void Pads(uint32_t pressed, uint32_t repeat = 0, uint32_t held = 0);

  uint32_t Step(X86Function routine) { return CallCdecl(routine, {record_, kArgument}); }
  // One frame: the command, then priorities 0..29 with a fresh display list.
  uint32_t Frame(X86Function routine);

  // Screen events heard by a listening task: (message, broadcast parameter).
  std::vector<std::pair<uint32_t, uint32_t>> Events() const;

  static uint32_t EntryColour(uint32_t i) { return 0x10203000 + 0x01010100 * 6 * i + 0x11; }

  static constexpr uint32_t kArgument = 0x5A5A;
  uint32_t record_ = 0;
  uint32_t centre_track_ = 0, other_track_ = 0, chosen_track_ = 0;
};

}  // namespace frontend_test
