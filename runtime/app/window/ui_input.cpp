#include "runtime/app/window/ui_input.h"

#include <imgui.h>

namespace app {

void UiInput::Button(int button, bool down, float x, float y) {
  if (button < 0 || button >= kButtons) return;
  State& s = buttons_[button];
  s.held = down;
  Move(x, y);
  if (down) {
    s.went_down = true;
    down_x_ = x, down_y_ = y;
    release_pending_ = false;
  } else {
    up_x_ = x, up_y_ = y;
    release_pending_ = true;
  }
}

void UiInput::Move(float x, float y) {
  x_ = x, y_ = y;
  inside_ = true;
}

void UiInput::Leave() {
  inside_ = false;
}

void UiInput::Key(int key, bool down) {
  if (key < 0 || key >= kKeys) return;
  State& s = keys_[key];
  if (down && !s.held) s.went_down = true;
  s.held = down;
}

void UiInput::Forget() {
  // What the last frame showed is still released at the next.
  for (State& s : buttons_) s.held = s.went_down = false;
  for (State& s : keys_) s.held = s.went_down = false;
  release_pending_ = false;
}

void UiInput::FeedOne(State& s, bool& library_down) {
  if (s.shown && !s.held) library_down = false;
  s.shown = false;
  if (s.went_down && !library_down) {
    library_down = true;
    s.shown = !s.held;
  }
  s.went_down = false;
}

void UiInput::Feed(ImGuiIO& io) {
  bool pressed = false;
  for (const State& s : buttons_) pressed = pressed || s.went_down;
  // The pointer is where the window's events put it (the platform layer's
  // own reading of the pointer may lag behind them); a frame that shows a
  // press or a release shows it where it happened.
  if (pressed) {
    io.MousePos = ImVec2(down_x_, down_y_);
  } else if (release_pending_) {
    io.MousePos = ImVec2(up_x_, up_y_);
    release_pending_ = false;
  } else if (inside_) {
    io.MousePos = ImVec2(x_, y_);
  }
  for (int b = 0; b < kButtons; ++b) FeedOne(buttons_[b], io.MouseDown[b]);
  for (int k = 0; k < kKeys; ++k) FeedOne(keys_[k], io.KeysDown[k]);
}

UiInput& TheUiInput() {
  static UiInput s_input;
  return s_input;
}

}  // namespace app
