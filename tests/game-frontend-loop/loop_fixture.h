// The front end's own loop over the real task ring and display lists; the
// frame services around it are fakes (loop_fakes.cpp) that write one trace,
// count frames and take each frame's pad and pause words from a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-overlay/overlay_fixture.h"

GUEST_DECLARE(00089580);  // the loop
GUEST_DECLARE(0008B180);  // list viewer
GUEST_DECLARE(0008B6C0);  // message-screen viewer

namespace loop_test {

// What the fakes saw, in call order.
extern std::vector<std::string> g_trace;

// Per frame (counted by the pad update): the newly pressed word the pad
// update stores, the pause step's result, and whether the frame's present
// sets the leave word (as a task would). Frames past the script press
// nothing, return 0 from the pause step and never leave.
struct Frame {
  uint32_t pressed = 0;
  int32_t pause = 0;
  bool leave = false;
};
extern std::vector<Frame> g_frames;
extern int g_frame;              // frames begun (pad updates)
extern int32_t g_leave_value;    // what a leaving frame stores
extern uint32_t g_picture_data;  // what the resource cache answers

// Case bodies of the viewers' entry tables, in address order.
uint32_t ListBody(uint32_t i);
uint32_t MessageBody(uint32_t i);

class LoopTest : public overlay_test::OverlayTest {
 protected:
  void SetUp() override;

  // A recording task at `priority`: each tick appends "p<priority>:<message>".
  void Recorder(int32_t priority);
  static std::vector<uint32_t> Tasks(int32_t priority);
  uint32_t RunLoop() { return CallCdecl(sub_00089580, {0}); }
  // The trace entries that begin with `prefix`.
  static std::vector<std::string> Only(const std::string& prefix);

  uint32_t list_ = 0;  // the current display list
};

}  // namespace loop_test
