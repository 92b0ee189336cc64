// The option pages' fixture: the stepper's and the unlock test's tables of
// the game image in each routine's case order, and what the recorders of
// pages_fakes.cpp saw.
#pragma once

#include <cstdint>
#include <vector>

#include "game/frontend/options/option_pages.h"
#include "tests/game-frontend-options/options_fixture.h"

namespace pages_test {

using namespace options_test;

struct PageCalls {
  std::vector<std::vector<uint32_t>> vibration_starts, vibration_stops;
  std::vector<uint32_t> broadcasts, broadcast_parameters;
  int stop_requests = 0;
  std::vector<std::vector<uint32_t>> redraws;   // records page builder (eax, mode)
  std::vector<std::vector<uint32_t>> subjects;  // breakdown / matrix (eax, args...)
  std::vector<uint32_t> layer_modes;
};
PageCalls& Seen();

class PagesTest : public OptionsTest {
 protected:
  void SetUp() override;
  // A ScreenRecord that also has the menu screen's eight panel elements.
  uint32_t MenuScreen(uint32_t page_number, uint32_t row);
  // One step of the stepper on a ScreenRecord.
  uint32_t Step(uint32_t record, int32_t direction, uint32_t argument = 0) {
    return CallCdecl(sub_00085770, {argument, static_cast<uint32_t>(direction)}, {.edx = record});
  }
};

}  // namespace pages_test
