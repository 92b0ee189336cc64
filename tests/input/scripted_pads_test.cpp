// Scripted pads, the whole-program tests' controllers: a press is what SDL
// reads from the present it is due at, with no event pump in between, so a
// whole run presses on the same frame every time (the window's loop pumps
// events on its own thread, at its own time).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "runtime/app/scripted_run/scripted_pads.h"
#include "tests/fixtures/scratch_folder.h"

namespace {

TEST(ScriptedPads, APressIsReadFromItsPresentOnWithoutAnEventPump) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  fixtures::ScratchFolder folder;
  const auto script = folder / "pads.txt";
  std::ofstream(script) << "pads 1\n5 0 a\n7 0\n";
  ASSERT_EQ(setenv("TARNWICK_PAD_SCRIPT", script.c_str(), 1), 0);
  // Pads another test of this program attached may still be there.
  const int before = SDL_NumJoysticks();
  ASSERT_TRUE(app::StartScriptedPads());
  ASSERT_EQ(SDL_NumJoysticks(), before + 1);
  SDL_Joystick* pad = SDL_JoystickOpen(before);
  ASSERT_NE(pad, nullptr);
  constexpr int kButtonA = SDL_CONTROLLER_BUTTON_A;

  app::StepScriptedPads(4);
  EXPECT_EQ(SDL_JoystickGetButton(pad, kButtonA), 0);
  app::StepScriptedPads(5);
  EXPECT_EQ(SDL_JoystickGetButton(pad, kButtonA), 1);
  app::StepScriptedPads(6);
  EXPECT_EQ(SDL_JoystickGetButton(pad, kButtonA), 1);
  app::StepScriptedPads(7);
  EXPECT_EQ(SDL_JoystickGetButton(pad, kButtonA), 0);

  SDL_JoystickClose(pad);
  unsetenv("TARNWICK_PAD_SCRIPT");
}

// The stick words push the left stick fully, read as the pad layer reads a
// controller: SDL's Y axis points down. Opposite words cancel, and the stick
// centres again once released; the triggers stay released meanwhile.
TEST(ScriptedPads, StickWordsPushTheLeftStickFully) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
  fixtures::ScratchFolder folder;
  const auto script = folder / "pads.txt";
  std::ofstream(script) << "pads 1\n1 0 stickup\n2 0 stickdown\n3 0 stickleft\n"
                           "4 0 stickright a\n5 0 stickup stickdown stickright\n6 0\n";
  ASSERT_EQ(setenv("TARNWICK_PAD_SCRIPT", script.c_str(), 1), 0);
  const int before = SDL_NumJoysticks();
  ASSERT_TRUE(app::StartScriptedPads());
  ASSERT_EQ(SDL_NumJoysticks(), before + 1);
  SDL_GameController* pad = SDL_GameControllerOpen(before);
  ASSERT_NE(pad, nullptr);
  struct Case {
    uint32_t present;
    int x, y;
  };
  constexpr Case kCases[] = {{1, 0, -32767}, {2, 0, 32767}, {3, -32767, 0},
                             {4, 32767, 0},  {5, 32767, 0}, {6, 0, 0}};
  for (const Case& c : kCases) {
    app::StepScriptedPads(c.present);
    EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX), c.x) << c.present;
    EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), c.y) << c.present;
    EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0) << c.present;
  }
  EXPECT_EQ(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A), 0);

  SDL_GameControllerClose(pad);
  unsetenv("TARNWICK_PAD_SCRIPT");
}

// Unplug takes the controller away as a player's goes (SDL posts its
// removal, which the pad layer follows); plug puts a fresh one in, holding
// nothing, and the port's presses go to it.
TEST(ScriptedPads, UnplugAndPlugTakeTheControllerOutAndPutItBack) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
  fixtures::ScratchFolder folder;
  const auto script = folder / "pads.txt";
  std::ofstream(script) << "pads 1\n1 0 a\n2 0 unplug\n3 0 plug\n4 0 b\n";
  ASSERT_EQ(setenv("TARNWICK_PAD_SCRIPT", script.c_str(), 1), 0);
  const int before = SDL_NumJoysticks();
  ASSERT_TRUE(app::StartScriptedPads());
  ASSERT_EQ(SDL_NumJoysticks(), before + 1);
  const SDL_JoystickID first = SDL_JoystickGetDeviceInstanceID(before);
  app::StepScriptedPads(1);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  app::StepScriptedPads(2);
  EXPECT_EQ(SDL_NumJoysticks(), before);
  SDL_PumpEvents();
  SDL_Event removed;
  EXPECT_EQ(SDL_PeepEvents(&removed, 1, SDL_GETEVENT, SDL_JOYDEVICEREMOVED, SDL_JOYDEVICEREMOVED),
            1);
  EXPECT_EQ(removed.jdevice.which, first);

  app::StepScriptedPads(3);
  ASSERT_EQ(SDL_NumJoysticks(), before + 1);
  EXPECT_NE(SDL_JoystickGetDeviceInstanceID(before), first);
  SDL_GameController* pad = SDL_GameControllerOpen(before);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A), 0);
  app::StepScriptedPads(4);
  EXPECT_EQ(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B), 1);

  SDL_GameControllerClose(pad);
  unsetenv("TARNWICK_PAD_SCRIPT");
}

// A script that does not read is refused: the caller ends the run rather than
// run it with no pad at all.
TEST(ScriptedPads, AScriptThatDoesNotReadIsRefusedAndAttachesNothing) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  fixtures::ScratchFolder folder;
  const auto script = folder / "pads.txt";
  std::ofstream(script) << "pads 1\n5 0 a\n9 0 jump\n";
  for (const auto& path : {script, folder / "missing.txt"}) {
    ASSERT_EQ(setenv("TARNWICK_PAD_SCRIPT", path.c_str(), 1), 0);
    const int before = SDL_NumJoysticks();
    EXPECT_FALSE(app::StartScriptedPads()) << path;
    EXPECT_EQ(SDL_NumJoysticks(), before) << path;
  }
  unsetenv("TARNWICK_PAD_SCRIPT");
}

}  // namespace
