// The scripted binary's tests: a started system (64 particles, 8 emitters,
// 8 attachments) and the random fakes reset to their default of 0.5.
#pragma once

#include "tests/game-effects/effects_fixture.h"
#include "tests/game-effects/fake_random.h"

namespace effects_test {

class ScriptedTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    RandomFloats().clear();
    RandomWords().clear();
    DefaultRandomFloat() = 0.5f;
    StartSystem(64, 8, 8);
  }
};

}  // namespace effects_test
