// Scene objects in guest memory on top of the fighters' fixture: a view, a
// match record with a camera and status record, models whose nodes carry
// SceneNodes, objects with entries and shape sets, and recording fakes of
// the collision, camera, task, entry and effect routines they call.
#pragma once

#include <deque>

#include "game/actors/scene_object.h"
#include "tests/game-actors/actor_fixture.h"

namespace actors_test {

// LcgRandom's next values; 0 once the script runs out.
std::deque<uint32_t>& RandomScript();
// Task data blocks handed out by the task-create fake (0 = fail).
std::deque<uint32_t>& TaskBlocks();

class SceneObjectTest : public ActorTest {
 protected:
  void SetUp() override;

  // A model of `nodes` ModelNodes; node j has a SceneNode when scenes[j] (all
  // by default), at world position (j, 0, -10).
  uint32_t NewModel(int nodes, std::vector<bool> scenes = {});
  uint32_t Node(uint32_t model, int n) const { return ModelNodeAt(model, n); }
  uint32_t Scene(uint32_t model, int n) const { return SceneOf(ModelNodeAt(model, n)); }
  void Place(uint32_t model, int n, float x, float y, float z);
  bool Hidden(uint32_t model, int n) const {
    return (guest::Read32(Scene(model, n) + 20) & 0x10) != 0;
  }

  // An object of `entries` parts (node indexes, sounds and debris set -1),
  // with its parts model of 8 nodes, entry shapes and a burst shape set of 6.
  uint32_t NewObject(int entries);
  uint32_t Entry(uint32_t object, int i) const { return EntryAt(object, i); }
  void Set16(uint32_t a, int v) { guest::Write16(a, static_cast<uint16_t>(v)); }
  int16_t I16(uint32_t a) const { return static_cast<int16_t>(guest::Read16(a)); }
  void SetPaused(bool paused) { guest::Write16(kPauseWord, paused ? 1 : 0); }

  uint32_t view_ = 0, camera_ = 0;
};

}  // namespace actors_test
