// What the test screens call, recorded: every call of a faked routine with
// its first arguments, in order; the pads pressed words frame by frame; a
// menu step that runs the item procedure with the code the test chooses; a
// value stepper that adds the test's step within the range it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/test_screens/test_screens.h"
#include "tests/harness/guest_test.h"

namespace screens_test {

struct Call {
  uint32_t routine;
  std::vector<uint32_t> args;
  bool operator==(const Call&) const = default;
};

struct World {
  std::vector<Call> calls;
  std::vector<uint32_t> pressed;  // pressed word for each pad update; then the last
  uint32_t pad_updates = 0;
  int32_t menu_code = 0;   // the code the menu step runs; 0 runs nothing
  int32_t step = 0;        // what the value stepper adds
  uint32_t bank_kind = 2;  // what a bank load answers
};
World& W();

// The calls of one routine, in order.
std::vector<std::vector<uint32_t>> CallsOf(uint32_t routine);

class ScreensTest : public harness::GuestTest {
 protected:
  void SetUp() override;
  uint32_t record() const { return Scratch() + 0x1000; }
};

}  // namespace screens_test
