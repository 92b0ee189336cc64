// A whole run that a test plays while it goes on, as a person at the
// keyboard would: the program runs in a window on its own X display, the
// test sends real key presses, mouse clicks and focus changes through the X
// server (xdotool) and follows the game's presents in the run's log.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/title/whole_run.h"

namespace wholerun {

class LiveRun {
 public:
  // Builds the title into `folder` (once per folder), starts the program and
  // waits for its window, which it gives the keyboard focus.
  LiveRun(const fixtures::ScratchFolder& folder, const Options& options);
  // Waits for the program's end if Finish did not.
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Waits until the game has made present `number`: false when the program
  // ended first (or never started).
  bool WaitForPresent(int number);
  // The last present the game has made.
  int Present() const { return present_; }

  // A key held from now until the game has made `presents` more presents,
  // so that the game's pad reading sees it (keys as xdotool names them).
  bool Hold(const std::string& key, int presents = 3);
  // A key pressed and let go at once: down and up between two of the
  // game's presents.
  void Tap(const std::string& key);
  // Waits until the settings menu has drawn `frames` frames in all.
  bool WaitForMenuFrames(int frames);
  // A left click at a point of the window, once the menu has seen the
  // pointer there; returns once the menu has seen the button go down and
  // up there. False when the run ended first.
  bool Click(int x, int y);
  // Waits until `file` holds `text`.
  bool WaitForText(const std::filesystem::path& file, const std::string& text);
  // The window gets the keyboard focus, or gives it to the desktop.
  void Focus(bool on);

  // Waits for the program's end: its status, log and printed output.
  Result Finish();

 private:
  // One frame of the settings menu, as its log line tells it.
  struct MenuFrame {
    int number, x, y;
    bool down;
  };
  bool Xdo(const std::string& arguments);
  bool Ended() const;
  void ReadLog();
  // Waits for a menu frame after frame `after` that `wanted` accepts; its
  // number, or 0 when the run ended first.
  template <typename Wanted>
  int WaitForMenu(int after, Wanted wanted, const char* what);

  const fixtures::ScratchFolder& folder_;
  Result result_;
  std::string display_;  // DISPLAY=... XAUTHORITY=... of the run's X server
  std::string window_;
  std::string log_;
  int present_ = 0;
  std::vector<MenuFrame> menu_;
  int settled_ = 0;  // the menu frame after which the last click's effect is laid out
  bool started_ = false, finished_ = false;
};

}  // namespace wholerun
