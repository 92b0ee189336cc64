#include "runtime/app/game_info/title_hooks.h"

#include <array>
#include <atomic>

#include "runtime/app/game_info/messages.h"
#include "runtime/app/log.h"
#include "runtime/app/menu/menu.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;
namespace vk = msg::vk;

// One byte per virtual key, written by the window thread and read by the
// threads that poll pads; the bytes are independent of each other. A key
// reads as down while it is held, and also at the first poll after it went
// down: a tap that goes down and up between two polls (a frame slower than
// the tap) still reaches the game once, as a controller's button press
// does.
constexpr uint8_t kHeld = 1, kWentDown = 2;
std::array<std::atomic<uint8_t>, 256> s_keys;
std::atomic<bool> s_active{false};
thread_local bool s_raw_poll = false;
std::array<std::atomic<uint16_t>, 4> s_slot_rumble_left, s_slot_rumble_right;

// The start-up window: for 12 s after the first unblocked poll, or until the
// keyboard gives Start, host pads pass only their Start button, so a pad
// that happens to be held does not skip the title's opening.
constexpr int64_t kBootWindowNs = 11'999'999'999;
std::atomic<int64_t> s_boot_time{0};
std::atomic<bool> s_skipped_boot{false};

// The keys as one poll sees them; the taps since the last poll are taken.
struct KeysDown {
  std::array<bool, 256> down;
  bool operator()(uint32_t key) const { return down[key]; }
};

KeysDown TakeKeys() {
  KeysDown keys;
  for (size_t k = 0; k < s_keys.size(); ++k)
    keys.down[k] = s_keys[k].fetch_and(kHeld, std::memory_order_relaxed) != 0;
  return keys;
}

void ClearKeys() {
  for (auto& k : s_keys) k.store(0, std::memory_order_relaxed);
}

void ClearInput(input::Pad& pad) {
  pad.buttons = 0;
  for (uint8_t& a : pad.analog) a = 0;
  pad.left_x = pad.left_y = pad.right_x = pad.right_y = 0;
}

bool BootWindowOpen(Clock::time_point now) {
  const int64_t t =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  int64_t expected = 0;
  // 0 marks "not yet"; a clock reading of exactly 0 is taken as 1 ns.
  s_boot_time.compare_exchange_strong(expected, t == 0 ? 1 : t);
  const int64_t start = s_boot_time.load();
  return t - start <= kBootWindowNs && !s_skipped_boot.load();
}

void KeyboardPad(input::Pad& pad, bool boot_window) {
  const uint8_t reserved = pad.reserved;
  pad = input::Pad{};
  pad.reserved = reserved;
  pad.connected = 1;
  s_active = true;
  const KeysDown held = TakeKeys();
  if (boot_window) {
    if (held(vk::kReturn) || held(vk::kSpace)) {
      pad.buttons |= input::kStart;
      s_skipped_boot = true;
    }
    return;
  }
  auto any = [&held](uint32_t a, uint32_t b) { return held(a) || held(b); };
  // Applied in order: with opposite directions held the later row sets the
  // stick while both pad bits stay set.
  if (any(vk::kUp, 'W')) pad.buttons |= input::kUp, pad.left_y = 32767;
  if (any(vk::kDown, 'S')) pad.buttons |= input::kDown, pad.left_y = -32767;
  if (any(vk::kLeft, 'A')) pad.buttons |= input::kLeft, pad.left_x = -32767;
  if (any(vk::kRight, 'D')) pad.buttons |= input::kRight, pad.left_x = 32767;
  if (any(vk::kReturn, vk::kSpace)) pad.buttons |= input::kStart;
  if (any(vk::kEscape, vk::kBack)) pad.buttons |= input::kBack;
  if (any('J', 'Z')) pad.analog[input::kA] = 255;
  if (any('K', 'X')) pad.analog[input::kB] = 255;
  if (any('U', 'C')) pad.analog[input::kX] = 255;
  if (any('I', 'V')) pad.analog[input::kY] = 255;
  if (any('E', '2')) pad.analog[input::kBlack] = 255;
  if (any('Q', '1')) pad.analog[input::kWhite] = 255;
  if (any(vk::kShift, vk::kLeftShift)) pad.analog[input::kLeftTrigger] = 255;
  if (any(vk::kRightShift, vk::kControl)) pad.analog[input::kRightTrigger] = 255;
}

}  // namespace

bool OnMessage(void*, uint32_t message, uint64_t wparam, int64_t lparam, int64_t*) {
  switch (message) {
    case msg::kKeyUp:
      if (wparam < 256) s_keys[wparam].fetch_and(uint8_t(~kHeld), std::memory_order_relaxed);
      return false;
    case msg::kKeyDown:
      if (wparam == vk::kF1 && (lparam & msg::kRepeatBit) == 0) {
        cfgmenu::Toggle();
        ClearKeys();
        return true;
      }
      if (cfgmenu::Open()) return true;  // nothing reaches the game under the menu
      if (wparam < 256) {
        // An auto-repeat is no new press.
        const bool repeat = (lparam & msg::kRepeatBit) != 0;
        s_keys[wparam].fetch_or(repeat ? kHeld : kHeld | kWentDown, std::memory_order_relaxed);
        if (!s_active.exchange(true)) {
          logx::Write(logx::kTrace, "game: keyboard controller activated by key %u",
                      static_cast<unsigned>(wparam));
        }
      }
      return false;
    case msg::kKillFocus:
      ClearKeys();
      return false;
    default:
      return false;
  }
}

void OnUi(double fps) {
  cfgmenu::Draw(fps);
}

void RemapPad(int port, input::Pad& pad, const PadHost& host, Clock::time_point now) {
  if (s_raw_poll) return;
  if (cfgmenu::Blocked()) {
    // The menu and the background hold back input, never presence: a port
    // that went away in the game's eyes would have it deal its players anew
    // and ask for the missing controller. Unblocked, ports 0 to 3 are
    // always connected (the keyboard, and the host pads mapped below).
    if (port >= 0 && port <= 3) pad.connected = 1;
    ClearInput(pad);
    return;
  }
  const bool boot_window = BootWindowOpen(now);
  if (port >= 1 && port <= 3) {
    s_raw_poll = true;
    pad = host.poll(port - 1);
    s_raw_poll = false;
    pad.connected = 1;
    if (boot_window) {
      const uint16_t start = pad.buttons & input::kStart;
      ClearInput(pad);
      pad.buttons = start;
    }
    return;
  }
  if (port == 0) KeyboardPad(pad, boot_window);
}

void RouteRumble(int port, uint16_t& left, uint16_t& right, const PadHost& host) {
  static thread_local bool inner = false;
  if (port < 0 || port > 3 || inner) return;
  inner = true;
  if (port >= 1) {
    s_slot_rumble_left[port - 1] = left;
    s_slot_rumble_right[port - 1] = right;
    host.rumble(port - 1, left, right);
  }
  // The caller drives host pad `port` next: keep it at the speeds of the
  // guest port it stands for.
  left = s_slot_rumble_left[port];
  right = s_slot_rumble_right[port];
  inner = false;
}

void EndStartUpWindow() {
  s_skipped_boot = true;
}

void ResetPadHooks() {
  ClearKeys();
  s_active = false;
  s_boot_time = 0;
  s_skipped_boot = false;
  for (auto& r : s_slot_rumble_left) r = 0;
  for (auto& r : s_slot_rumble_right) r = 0;
}

void OnPad(int port, input::Pad& pad) {
  RemapPad(port, pad, {input::Poll, input::Rumble}, Clock::now());
}

void OnRumble(int port, uint16_t& left, uint16_t& right) {
  RouteRumble(port, left, right, {input::Poll, input::Rumble});
}

}  // namespace app
