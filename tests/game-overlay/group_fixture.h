// The group-drawing tests' world: the drawing world with the item tables,
// a group held by an entry, the sine table, the group drawing's image floats,
// a current view whose matrix the view routine hands out, and recording
// stand-ins for the line width, the render-state reset, the fog bracket, the
// orientation builders and the overlay's view apply (group_fixture.cpp).
#pragma once

#include "tests/game-overlay/drawing_fixture.h"

namespace overlay_test {

// Appends "name(args in hex)" to Calls() (drawing_fixture.cpp).
void Record(X86Context& ctx, const char* name, int args);

constexpr uint32_t kGroupView = 0x7000, kOtherView = 0x7100;

class GroupDrawing : public DrawingTest {
 protected:
  void SetUp() override;

  // A guest routine at `address` that only appends `name` to Calls().
  template <uint32_t kAt>
  static void Recorder(const char* name);
  uint32_t Vec(float x, float y, float z);
  uint32_t Identity();
  // The group drawn in phase 2 with the draws and calls before it forgotten.
  void Draw();

  uint32_t group_ = 0, entry_ = 0;
};

}  // namespace overlay_test
