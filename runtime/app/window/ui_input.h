// The mouse buttons and keys as the user-interface library sees them at each
// frame. The library reads button and key states once a frame, so a click
// or a key tap that goes down and up between two frames (a slow frame, a
// quick hand) would never reach it. The window's event handling records
// every change here, and each frame a button or key that went down since the
// last frame, and that the library already sees up again, is shown down for
// that one frame, where it went down, and released at the next.
#pragma once

#include <array>
#include <cstdint>

struct ImGuiIO;

namespace app {

class UiInput {
 public:
  static constexpr int kButtons = 3;  // left, right, middle
  static constexpr int kKeys = 512;   // the library's key indices

  // A mouse button went down or up at window point (x, y); buttons outside
  // 0..2 are ignored.
  void Button(int button, bool down, float x, float y);
  // The pointer moved to window point (x, y), or left the window.
  void Move(float x, float y);
  void Leave();
  // A key went down (an auto-repeat while held changes nothing) or up; the
  // index is the one the library's platform layer uses.
  void Key(int key, bool down);
  // The window lost the focus: nothing is held, no tap is pending.
  void Forget();
  // After the platform layer's frame and before the library's: applies the
  // taps since the last frame to what the library will see in this one.
  void Feed(ImGuiIO& io);

 private:
  struct State {
    bool held = false;       // as the window's events say
    bool went_down = false;  // since the last frame
    bool shown = false;      // shown down by the last frame although let go
  };
  static void FeedOne(State& s, bool& library_down);

  std::array<State, kButtons> buttons_{};
  std::array<State, kKeys> keys_{};
  // Where the latest press and release since the last frame happened.
  float down_x_ = 0, down_y_ = 0, up_x_ = 0, up_y_ = 0;
  bool release_pending_ = false;
  // Where the window's events last put the pointer.
  float x_ = 0, y_ = 0;
  bool inside_ = false;
};

// The game window's recorder (its events and the user-interface frame use it
// under app::UiLock()).
UiInput& TheUiInput();

// The platform layer's part of a user-interface frame (the window's size,
// time and pointer), then the taps recorded since the last frame; the
// renderers call it under app::UiLock() before the library's own frame.
void NewUiPlatformFrame();

}  // namespace app
