// The options menu's fixture: its selector tables of the game image in the
// routines' case order, a screen record that also carries the main menu's
// elements, a controller settings record, and what the recorders of
// menu_fakes.cpp saw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game-frontend-option-pages/pages_fixture.h"

namespace menu_test {

using namespace pages_test;

struct MenuCalls {
  std::vector<uint32_t> save_flows;                   // the save-data flow's argument
  std::vector<std::vector<uint32_t>> program_starts;  // (name, priority, value)
  uint32_t program_task = 0;                          // what the program start answers
  uint32_t pads = 1;                                  // connected pads
  // The option pages' steps by address: (address, eax, ecx, edi).
  std::vector<std::vector<uint32_t>> pages;
  uint32_t page_result = 1;
};
MenuCalls& Heard();

// Addresses inside the menu step that its help-line tables name.
constexpr uint32_t kHideHelp = 0x88960, kKeepHelp = 0x88990;

class MenuTest : public PagesTest {
 protected:
  void SetUp() override;
  // A ScreenRecord on the options menu (sub-state 0) with the main menu's
  // entries, panels and labels as well.
  uint32_t OptionsScreen(uint32_t cursor = 1);
  // One frame of the options screen.
  uint32_t Frame(uint32_t record, uint32_t argument = 0);
  // Combined pad words: cursor steps and new presses.
  static void Pads(uint32_t steps, uint32_t pressed);
  static std::vector<int32_t> MenuSoundsOf(uint32_t id = 768);
};

}  // namespace menu_test
