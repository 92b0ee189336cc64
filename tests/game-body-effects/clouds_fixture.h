// The cloud effects on the object-script runner's real pools, with the
// game's random numbers scripted (a value a test lines up, else 32768; with
// S = 1/32768 that makes every lerp land on its upper end) and the model's
// part matrices handed out by part number.
#pragma once

#include <deque>
#include <map>

#include "game/effects/bolt_cloud.h"
#include "game/effects/strand_cloud.h"
#include "game/object_scripts/object_scripts.h"
#include "tests/game-body-effects/body_fixture.h"

GUEST_DECLARE(000AB160);  // strand cloud creator
GUEST_DECLARE(000AB280);  // bolt cloud creator

namespace body_test {

std::deque<uint32_t>& RandomWords();
// Part number -> the matrix the part lookup returns.
std::map<uint32_t, uint32_t>& PartMatrices();

class CloudsTest : public BodyTest {
 protected:
  void SetUp() override;
  uint32_t HeapBlocksUsed();
};

}  // namespace body_test
