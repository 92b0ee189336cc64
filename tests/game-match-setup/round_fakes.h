// What the round tests replace by strong definitions: the script program
// start (which hands out prepared objects), the two name builders (which
// write known names), the file cache's loads and releases and the movie
// start, all recording into the set-up fixture's trace.
#pragma once

#include <cstdint>

#include "tests/game-match-setup/setup_fixture.h"

namespace setup_test {

// The task data the next program starts return (0: none started), and the
// object the first program's bank names; each later start names the object
// 0x1000 bytes further on.
void PrepareProgram(uint32_t task, uint32_t object);
// The loading flags word while the last program was started.
uint32_t FlagsAtLastStart();

// A reset set-up with the tables that give each port its loading flags.
class ObjectsTest : public SetupTest {
 protected:
  void SetUp() override;
};

}  // namespace setup_test
