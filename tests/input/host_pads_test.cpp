// The host pad layer with SDL2 virtual joysticks, read the way the game
// reads it: through the title's hooks, where guest port n > 0 is host slot
// n - 1.
#include <gtest/gtest.h>

#include <string>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/game_info/messages.h"
#include "runtime/app/game_info/title_hooks.h"
#include "runtime/input/host_pads.h"
#include "runtime/input/pad.h"
#include "tests/harness/guest_test.h"
#include "tests/input/virtual_pad.h"

namespace {

using testpads::NextPump;
using testpads::VirtualPad;
namespace msg = app::msg;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// SDL and the pad layer's slots live for the whole process: each test
// unplugs the pads it attached and lets the layer take the removals.
class PadTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    app::ResetPadHooks();
    log_start_ = harness::LogText().size();
  }
  // The log is one file for the process: this test's part of it.
  std::string Log() const { return harness::LogText().substr(log_start_); }
  void TearDown() override {
    testpads::UnplugAll();
    for (int port = 1; port <= 4; ++port) {
      NextPump();
      input::Poll(port);
    }
    GuestTest::TearDown();
  }

 private:
  size_t log_start_ = 0;
};

class HostPads : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    input::Init();
    // Start on the keyboard ends the title's start-up window, after which
    // host pads pass every button.
    app::kGame.on_message(nullptr, msg::kKeyDown, msg::vk::kReturn, 0, nullptr);
    input::Poll(0);
    app::kGame.on_message(nullptr, msg::kKeyUp, msg::vk::kReturn, 0, nullptr);
  }

  // Host slot `slot` as guest port slot + 1 sees it.
  static input::Pad Slot(int slot) {
    NextPump();
    return input::Poll(slot + 1);
  }
};

TEST_F(HostPads, StartsAndLogsTheVersion) {
  EXPECT_NE(Log().find("input: SDL 2."), std::string::npos);
}

TEST_F(HostPads, ControllerMapping) {
  VirtualPad pad = VirtualPad::Controller("Test Pad");
  EXPECT_EQ(Slot(0).connected, 1);
  EXPECT_NE(Log().find("input: controller 1 (gamepad) plugged in: Test Pad"), std::string::npos);

  // Triggers read 0..32767 through the mapping: virtual v gives
  // (v + 32768) * 32767 / 65535, so -32511 reads 128.
  struct AxisCase {
    int axis;
    int16_t value;
    uint8_t left_trigger, right_trigger;
    int16_t left_x, left_y, right_x, right_y;
  };
  const AxisCase kAxes[] = {
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 255, 0, 0, -1, 0, -1},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32511, 1, 0, 0, -1, 0, -1},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768, 0, 0, 0, -1, 0, -1},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 0, 255, 0, -1, 0, -1},
      {SDL_CONTROLLER_AXIS_LEFTY, 32767, 0, 0, 0, -32768, 0, -1},
      {SDL_CONTROLLER_AXIS_LEFTY, -32768, 0, 0, 0, 32767, 0, -1},
      {SDL_CONTROLLER_AXIS_LEFTX, -12345, 0, 0, -12345, -1, 0, -1},
      {SDL_CONTROLLER_AXIS_RIGHTX, 500, 0, 0, 0, -1, 500, -1},
      {SDL_CONTROLLER_AXIS_RIGHTY, 100, 0, 0, 0, -1, 0, -101},
  };
  for (const AxisCase& c : kAxes) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.value);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
      const bool trigger = a >= SDL_CONTROLLER_AXIS_TRIGGERLEFT;
      pad.Axis(a, a == c.axis ? c.value : trigger ? -32768 : 0);
    }
    const input::Pad p = Slot(0);
    EXPECT_EQ(p.analog[input::kLeftTrigger], c.left_trigger);
    EXPECT_EQ(p.analog[input::kRightTrigger], c.right_trigger);
    EXPECT_EQ(p.left_x, c.left_x);
    EXPECT_EQ(p.left_y, c.left_y);
    EXPECT_EQ(p.right_x, c.right_x);
    EXPECT_EQ(p.right_y, c.right_y);
  }

  struct ButtonCase {
    int button;
    uint16_t bit;
    int analog;
  };
  const ButtonCase kButtons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, input::kUp, -1},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, input::kDown, -1},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, input::kLeft, -1},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, input::kRight, -1},
      {SDL_CONTROLLER_BUTTON_START, input::kStart, -1},
      {SDL_CONTROLLER_BUTTON_BACK, input::kBack, -1},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, input::kLeftThumb, -1},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, input::kRightThumb, -1},
      {SDL_CONTROLLER_BUTTON_A, 0, input::kA},
      {SDL_CONTROLLER_BUTTON_B, 0, input::kB},
      {SDL_CONTROLLER_BUTTON_X, 0, input::kX},
      {SDL_CONTROLLER_BUTTON_Y, 0, input::kY},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, input::kBlack},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, input::kWhite},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0, -1},
  };
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(testing::Message() << "button " << c.button);
    pad.Button(c.button, true);
    const input::Pad p = Slot(0);
    pad.Button(c.button, false);
    EXPECT_EQ(p.buttons, c.bit);
    for (int a = 0; a < 6; ++a) EXPECT_EQ(p.analog[a], a == c.analog ? 255 : 0) << "analog " << a;
  }
}

TEST_F(HostPads, GenericJoystickWithHat) {
  VirtualPad pad = VirtualPad::Joystick("Stick", 2, 9, 1);
  EXPECT_EQ(Slot(0).connected, 1);
  EXPECT_NE(Log().find("input: controller 1 (generic joystick) plugged in: Stick"),
            std::string::npos);

  // The hat wins while the stick is inside the dead zone.
  pad.Hat(SDL_HAT_UP);
  pad.Axis(1, 3000);
  input::Pad p = Slot(0);
  EXPECT_EQ(p.buttons, input::kUp);
  EXPECT_EQ(p.left_y, 32767);

  pad.Hat(SDL_HAT_CENTERED);
  pad.Axis(1, -20000);
  pad.Axis(0, -4001);
  p = Slot(0);
  EXPECT_EQ(p.buttons, 0);
  EXPECT_EQ(p.left_y, 19999);
  EXPECT_EQ(p.left_x, -4001);

  // Nine buttons: 0..7 the analog buttons and triggers, 8 back; start and
  // the thumbs have no button to come from.
  for (int b = 0; b < 9; ++b) pad.Button(b, true);
  p = Slot(0);
  EXPECT_EQ(p.buttons, input::kBack);
  for (int a = 0; a < 8; ++a) EXPECT_EQ(p.analog[a], 255) << "analog " << a;
}

TEST_F(HostPads, ReplacedPadTakesTheFreedPort) {
  VirtualPad first = VirtualPad::Controller("First");
  Slot(0);
  VirtualPad second = VirtualPad::Controller("Second");
  second.Axis(SDL_CONTROLLER_AXIS_LEFTX, 2222);
  EXPECT_EQ(Slot(1).left_x, 2222);

  first.Unplug();
  Slot(0);
  VirtualPad third = VirtualPad::Controller("Third");
  third.Axis(SDL_CONTROLLER_AXIS_LEFTX, 3333);
  EXPECT_EQ(Slot(0).left_x, 3333);
  EXPECT_EQ(Slot(1).left_x, 2222);
  const std::string log = Log();
  EXPECT_NE(log.find("input: controller 1 unplugged"), std::string::npos);
  EXPECT_NE(log.find("input: controller 1 (gamepad) plugged in: Third"), std::string::npos);
  EXPECT_EQ(Count(log, "unplugged"), 1u);
}

// A hot-plug event names its controller by its place in SDL's device list,
// which later changes move: taken after the list has changed (a pad plugged
// in and another unplugged between two pumps), the place names another
// controller or none. Every controller still gets a port, lowest free first,
// in the order they came in, and the log numbers them as their ports.
TEST_F(HostPads, PadsChangedBetweenTwoPumpsTakePortsInTheirOrder) {
  VirtualPad first = VirtualPad::Controller("First");
  VirtualPad second = VirtualPad::Controller("Second");
  second.Axis(SDL_CONTROLLER_AXIS_LEFTX, 2222);
  Slot(0);
  VirtualPad third = VirtualPad::Controller("Third");
  first.Unplug();
  VirtualPad fourth = VirtualPad::Controller("Fourth");
  third.Axis(SDL_CONTROLLER_AXIS_LEFTX, 3333);
  fourth.Axis(SDL_CONTROLLER_AXIS_LEFTX, 4444);
  EXPECT_EQ(Slot(0).left_x, 3333);
  EXPECT_EQ(Slot(1).left_x, 2222);
  EXPECT_EQ(Slot(2).left_x, 4444);
  const std::string log = Log();
  const size_t unplugged = log.find("input: controller 1 unplugged");
  const size_t third_in = log.find("input: controller 1 (gamepad) plugged in: Third");
  const size_t fourth_in = log.find("input: controller 3 (gamepad) plugged in: Fourth");
  ASSERT_NE(unplugged, std::string::npos) << log;
  ASSERT_NE(third_in, std::string::npos) << log;
  ASSERT_NE(fourth_in, std::string::npos) << log;
  EXPECT_LT(unplugged, third_in);
  EXPECT_LT(third_in, fourth_in);
  EXPECT_EQ(Count(log, "plugged in: Third"), 1u);
  EXPECT_EQ(Count(log, "plugged in: Fourth"), 1u);
}

// A fifth controller has no port until one of the four is unplugged; then
// it takes the port freed.
TEST_F(HostPads, AFifthControllerTakesTheFirstPortFreed) {
  [[maybe_unused]] VirtualPad first = VirtualPad::Controller("First");
  VirtualPad second = VirtualPad::Controller("Second");
  [[maybe_unused]] VirtualPad third = VirtualPad::Controller("Third");
  [[maybe_unused]] VirtualPad fourth = VirtualPad::Controller("Fourth");
  Slot(0);
  VirtualPad fifth = VirtualPad::Controller("Fifth");
  fifth.Axis(SDL_CONTROLLER_AXIS_LEFTX, 5555);
  Slot(0);
  EXPECT_EQ(Count(Log(), "plugged in: Fifth"), 0u);
  second.Unplug();
  EXPECT_EQ(Slot(1).left_x, 5555);
  EXPECT_NE(Log().find("input: controller 2 (gamepad) plugged in: Fifth"), std::string::npos);
}

TEST_F(HostPads, AddedTwiceOpensOnce) {
  // A controller queues both a joystick-added and a controller-added event.
  VirtualPad pad = VirtualPad::Controller("Once");
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 77);
  EXPECT_EQ(Slot(0).left_x, 77);
  Slot(0);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "plugged in: Once"), 1u);
  EXPECT_EQ(Count(log, "input: controller 2"), 0u);
  EXPECT_EQ(Slot(1).connected, 1);  // the hook's port, not a host pad
  EXPECT_EQ(Slot(1).left_x, 0);
}

TEST_F(HostPads, GuestPortOneRumblesHostSlotZero) {
  VirtualPad pad = VirtualPad::Controller("Rumbler");
  Slot(0);
  input::Rumble(1, 0xFFFF, 0);
  ASSERT_FALSE(pad.rumbles().empty());
  EXPECT_EQ(pad.rumbles().front().low, 0xFFFF);
  EXPECT_EQ(pad.rumbles().front().high, 0);
  input::Rumble(1, 0, 0);
  EXPECT_EQ(pad.rumbles().back().low, 0);
}

TEST_F(HostPads, HotPlugTakenByTheWindowLoopReachesTheSlots) {
  // With a window, its loop waits on SDL's queue and so takes the hot-plug
  // events before the pad layer could: it hands them over.
  VirtualPad pad = VirtualPad::Controller("Handed");
  pad.Button(SDL_CONTROLLER_BUTTON_START, true);
  SDL_PumpEvents();
  SDL_Event e;
  int handed = 0;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED) > 0) {
    input::TakeDeviceEvent(e);
    ++handed;
  }
  EXPECT_GE(handed, 1);
  EXPECT_EQ(Slot(0).buttons, input::kStart);
  EXPECT_EQ(Count(Log(), "plugged in: Handed"), 1u);
}

TEST_F(HostPads, PortOutOfRangeReadsNothing) {
  VirtualPad pad = VirtualPad::Controller("Any");
  pad.Button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(Slot(0).buttons, input::kStart);
  const input::Pad p = input::Poll(5);
  EXPECT_EQ(p.connected, 0);
  EXPECT_EQ(p.buttons, 0);
}

using HostPadsAtStart = PadTest;

TEST_F(HostPadsAtStart, PadsPresentAtStartAreOpenedByInit) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  VirtualPad pad = VirtualPad::Controller("Early");
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 99);
  input::Init();
  EXPECT_NE(Log().find("input: controller 1 (gamepad) plugged in: Early"), std::string::npos);
}

}  // namespace
