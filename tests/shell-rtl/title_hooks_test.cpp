// The title's keyboard, pad and rumble hooks.
#include "runtime/app/game_info/title_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/game_info/messages.h"
#include "runtime/app/menu/menu.h"

namespace shell_rtl {
namespace {

using namespace std::chrono_literals;
namespace msg = app::msg;

// Host pads as a pad layer would report them: the layer calls the title's
// pad hook on every poll and its rumble hook before driving motors.
input::Pad g_host[4];
struct Driven {
  int slot;
  uint16_t left, right;
};
std::vector<Driven> g_driven;

input::Pad FakePoll(int slot) {
  input::Pad pad = g_host[slot];
  app::kGame.on_pad(slot, pad);
  return pad;
}
void FakeRumble(int slot, uint16_t left, uint16_t right) {
  app::kGame.on_rumble(slot, left, right);
  g_driven.push_back({slot, left, right});
}
constexpr app::PadHost kHost = {FakePoll, FakeRumble};

const auto t0 = std::chrono::steady_clock::time_point(1000s);

input::Pad Poll(int port, std::chrono::steady_clock::time_point now) {
  input::Pad pad;
  pad.reserved = 0x5A;
  app::RemapPad(port, pad, kHost, now);
  return pad;
}

bool Key(uint32_t message, uint32_t key, int64_t lparam = 0) {
  return app::OnMessage(nullptr, message, key, lparam, nullptr);
}

input::Pad HostPadWithAAndStart() {
  input::Pad p;
  p.connected = 1;
  p.buttons = input::kStart | input::kLeft;
  p.analog[input::kA] = 255;
  p.left_x = 1000;
  return p;
}

// The hooks keep process-wide state (held keys, the start-up window, rumble);
// every case starts from a fresh process's view of them.
class TitleHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ResetPadHooks();
    for (auto& pad : g_host) pad = input::Pad{};
    g_driven.clear();
    if (cfgmenu::Open()) cfgmenu::Toggle();
    cfgmenu::SetForeground(true);
  }
};

TEST_F(TitleHooks, RecordNamesTheTitle) {
  EXPECT_STREQ(app::kGame.settings_file, "settings.toml");
  EXPECT_STREQ(app::kGame.key, "tarnwick");
  ASSERT_EQ(app::kGame.images.size(), 1u);
  EXPECT_STREQ(app::kGame.images[0].guest, "default.xbe");
  EXPECT_TRUE(app::kGame.extra_settings.empty());
  EXPECT_EQ(app::kGame.on_load, nullptr);
}

TEST_F(TitleHooks, F1TogglesOncePerPressAndTheMenuSwallowsKeys) {
  EXPECT_TRUE(Key(msg::kKeyDown, msg::vk::kF1));
  EXPECT_TRUE(cfgmenu::Open());
  EXPECT_TRUE(Key(msg::kKeyDown, msg::vk::kF1, msg::kRepeatBit));  // auto-repeat
  EXPECT_TRUE(cfgmenu::Open());
  EXPECT_TRUE(Key(msg::kKeyDown, msg::vk::kF3));  // swallowed under the menu
  EXPECT_TRUE(Key(msg::kKeyDown, 'J'));
  EXPECT_FALSE(Key(msg::kKeyUp, msg::vk::kF1));
  EXPECT_TRUE(Key(msg::kKeyDown, msg::vk::kF1));
  EXPECT_FALSE(cfgmenu::Open());
  // J was swallowed: after the start-up window the keyboard pad shows nothing.
  EXPECT_EQ(Poll(0, t0).analog[input::kA], 0);
  EXPECT_EQ(Poll(0, t0 + 13s).analog[input::kA], 0);
  EXPECT_FALSE(Key(msg::kKeyDown, 'J'));
  EXPECT_EQ(Poll(0, t0 + 13s).analog[input::kA], 255);
  EXPECT_FALSE(Key(msg::kKillFocus, 0));
  EXPECT_EQ(Poll(0, t0 + 13s).analog[input::kA], 0);
}

TEST_F(TitleHooks, StartUpWindowPassesOnlyStartFromHostPads) {
  g_host[0] = HostPadWithAAndStart();
  input::Pad p = Poll(1, t0);
  EXPECT_EQ(p.connected, 1);
  EXPECT_EQ(p.buttons, input::kStart);
  EXPECT_EQ(p.analog[input::kA], 0);
  EXPECT_EQ(p.left_x, 0);
  EXPECT_EQ(Poll(1, t0 + 11999ms).analog[input::kA], 0);
  // A host pad's Start does not end the window; twelve seconds do.
  EXPECT_EQ(Poll(1, t0 + 12s - 1ns).analog[input::kA], 0);
  p = Poll(1, t0 + 12s);
  EXPECT_EQ(p.analog[input::kA], 255);
  EXPECT_EQ(p.buttons, input::kStart | input::kLeft);
  EXPECT_EQ(p.left_x, 1000);
}

TEST_F(TitleHooks, KeyboardStartEndsTheStartUpWindowForAllPorts) {
  g_host[0] = HostPadWithAAndStart();
  Poll(1, t0);
  Key(msg::kKeyDown, 'J');
  EXPECT_EQ(Poll(0, t0 + 1s).analog[input::kA], 0);  // only Start during the window
  Key(msg::kKeyDown, msg::vk::kReturn);
  EXPECT_EQ(Poll(0, t0 + 1s).buttons, input::kStart);
  EXPECT_EQ(Poll(1, t0 + 1s).analog[input::kA], 255);
  const input::Pad keyboard = Poll(0, t0 + 1s);
  EXPECT_EQ(keyboard.analog[input::kA], 255);
  EXPECT_EQ(keyboard.reserved, 0x5A);
}

TEST_F(TitleHooks, EndingTheStartUpWindowPassesEveryButtonAtOnce) {
  g_host[0] = HostPadWithAAndStart();
  EXPECT_EQ(Poll(1, t0).analog[input::kA], 0);
  app::EndStartUpWindow();
  const input::Pad p = Poll(1, t0 + 1ms);
  EXPECT_EQ(p.analog[input::kA], 255);
  EXPECT_EQ(p.buttons, input::kStart | input::kLeft);
  EXPECT_EQ(p.left_x, 1000);
}

TEST_F(TitleHooks, PortsMapToHostPads) {
  g_host[0].connected = 1;
  g_host[0].analog[input::kB] = 200;
  g_host[1].analog[input::kB] = 100;  // not connected: still reported as such
  const auto late = t0 + 20s;
  Poll(1, t0);
  EXPECT_EQ(Poll(0, late).analog[input::kB], 0);  // port 0 is always the keyboard
  EXPECT_EQ(Poll(0, late).connected, 1);
  EXPECT_EQ(Poll(1, late).analog[input::kB], 200);
  EXPECT_EQ(Poll(2, late).analog[input::kB], 100);
  EXPECT_EQ(Poll(3, late).connected, 1);
  input::Pad untouched;
  untouched.buttons = 0x1234;
  app::RemapPad(4, untouched, kHost, late);
  EXPECT_EQ(untouched.buttons, 0x1234);
}

// The menu and the background hold back input, never presence: under
// either block every port reads as connected just as it does unblocked (the
// keyboard always, ports 1 to 3 whether their host pad is there or not), so
// the game never sees its controllers go away, and nothing else gets through.
TEST_F(TitleHooks, BlockedPortsReportNoInputButStayConnected) {
  struct Cause {
    const char* name;
    void (*block)();
    void (*unblock)();
  };
  const Cause causes[] = {
      {"menu open", cfgmenu::Toggle, cfgmenu::Toggle},
      {"background", [] { cfgmenu::SetForeground(false); }, [] { cfgmenu::SetForeground(true); }},
  };
  for (const Cause& cause : causes) {
    for (const uint8_t host_present : {uint8_t{1}, uint8_t{0}}) {
      for (int port = 0; port < 4; ++port) {
        SCOPED_TRACE(testing::Message() << cause.name << ", host pads present " << int{host_present}
                                        << ", port " << port);
        for (auto& host : g_host) {
          host = HostPadWithAAndStart();
          host.connected = host_present;
        }
        cause.block();
        input::Pad blocked = g_host[port];  // as the pad layer read host slot `port`
        blocked.reserved = 0x5A;
        app::RemapPad(port, blocked, kHost, t0);
        cause.unblock();
        const input::Pad unblocked = Poll(port, t0 + 20s);
        EXPECT_EQ(blocked.connected, unblocked.connected);
        EXPECT_EQ(blocked.connected, 1);
        EXPECT_EQ(blocked.buttons, 0);
        for (uint8_t analog : blocked.analog) EXPECT_EQ(analog, 0);
        EXPECT_EQ(blocked.left_x, 0);
        EXPECT_EQ(blocked.left_y, 0);
        EXPECT_EQ(blocked.right_x, 0);
        EXPECT_EQ(blocked.right_y, 0);
        EXPECT_EQ(blocked.reserved, 0x5A);
      }
    }
  }
}

TEST_F(TitleHooks, TheStartUpWindowStartsAtTheFirstUnblockedPoll) {
  g_host[0] = HostPadWithAAndStart();
  cfgmenu::SetForeground(false);
  input::Pad p = HostPadWithAAndStart();
  app::RemapPad(1, p, kHost, t0);
  EXPECT_EQ(p.analog[input::kA], 0);
  cfgmenu::SetForeground(true);
  EXPECT_EQ(Poll(1, t0 + 30s).analog[input::kA], 0);
}

TEST_F(TitleHooks, KeyboardMapping) {
  Poll(0, t0);
  const auto late = t0 + 13s;
  Key(msg::kKeyDown, msg::vk::kUp);
  Key(msg::kKeyDown, 'S');
  Key(msg::kKeyDown, 'A');
  Key(msg::kKeyDown, msg::vk::kRightShift);
  Key(msg::kKeyDown, msg::vk::kEscape);
  Key(msg::kKeyDown, 'C');
  input::Pad p = Poll(0, late);
  EXPECT_EQ(p.buttons, input::kUp | input::kDown | input::kLeft | input::kBack);
  EXPECT_EQ(p.left_y, -32767);
  EXPECT_EQ(p.left_x, -32767);
  EXPECT_EQ(p.analog[input::kRightTrigger], 255);
  EXPECT_EQ(p.analog[input::kX], 255);
  EXPECT_EQ(p.analog[input::kLeftTrigger], 0);
  Key(msg::kKeyUp, 'S');
  Key(msg::kKeyDown, 'D');
  p = Poll(0, late);
  EXPECT_EQ(p.left_y, 32767);
  EXPECT_EQ(p.left_x, 32767);
  EXPECT_EQ(p.buttons, input::kUp | input::kLeft | input::kRight | input::kBack);
}

// A key that goes down and up between two polls (a tap shorter than a
// frame) reads as down at the next poll, once; a held key reads down until
// it is let go, and an auto-repeat is no new press.
TEST_F(TitleHooks, ATapBetweenTwoPollsReachesTheGameOnce) {
  Poll(0, t0);
  const auto late = t0 + 13s;
  Key(msg::kKeyDown, 'J');
  Key(msg::kKeyUp, 'J');
  EXPECT_EQ(Poll(0, late).analog[input::kA], 255);
  EXPECT_EQ(Poll(0, late).analog[input::kA], 0);

  Key(msg::kKeyDown, 'K');
  EXPECT_EQ(Poll(0, late).analog[input::kB], 255);
  Key(msg::kKeyDown, 'K', msg::kRepeatBit);
  EXPECT_EQ(Poll(0, late).analog[input::kB], 255);
  Key(msg::kKeyDown, 'K', msg::kRepeatBit);
  Key(msg::kKeyUp, 'K');
  EXPECT_EQ(Poll(0, late).analog[input::kB], 0);

  // Two taps between polls are one press; the focus lost and F1 forget taps.
  Key(msg::kKeyDown, msg::vk::kUp);
  Key(msg::kKeyUp, msg::vk::kUp);
  Key(msg::kKeyDown, msg::vk::kUp);
  Key(msg::kKeyUp, msg::vk::kUp);
  EXPECT_EQ(Poll(0, late).buttons, input::kUp);
  EXPECT_EQ(Poll(0, late).buttons, 0);
  Key(msg::kKeyDown, 'J');
  Key(msg::kKeyUp, 'J');
  Key(msg::kKillFocus, 0);
  EXPECT_EQ(Poll(0, late).analog[input::kA], 0);
  Key(msg::kKeyDown, 'J');
  Key(msg::kKeyUp, 'J');
  Key(msg::kKeyDown, msg::vk::kF1);
  Key(msg::kKeyDown, msg::vk::kF1);
  EXPECT_EQ(Poll(0, late).analog[input::kA], 0);
}

// In the start-up window a tapped Return is the keyboard's Start all the
// same, and ends the window.
TEST_F(TitleHooks, ATappedReturnEndsTheStartUpWindow) {
  g_host[0] = HostPadWithAAndStart();
  Poll(1, t0);
  Key(msg::kKeyDown, msg::vk::kReturn);
  Key(msg::kKeyUp, msg::vk::kReturn);
  EXPECT_EQ(Poll(0, t0 + 1s).buttons, input::kStart);
  EXPECT_EQ(Poll(0, t0 + 1s).buttons, 0);
  EXPECT_EQ(Poll(1, t0 + 1s).analog[input::kA], 255);
}

TEST_F(TitleHooks, RumbleFollowsTheGuestPort) {
  uint16_t left = 100, right = 200;
  app::RouteRumble(2, left, right, kHost);
  ASSERT_EQ(g_driven.size(), 1u);
  EXPECT_EQ(g_driven[0].slot, 1);
  EXPECT_EQ(g_driven[0].left, 100);
  EXPECT_EQ(g_driven[0].right, 200);
  EXPECT_EQ(left, 0);  // host pad 2 keeps its own (unset) speeds
  EXPECT_EQ(right, 0);

  left = 7, right = 8;
  app::RouteRumble(3, left, right, kHost);  // drives host pad 2
  left = 1, right = 1;
  app::RouteRumble(2, left, right, kHost);
  EXPECT_EQ(left, 7);
  EXPECT_EQ(right, 8);

  left = 5, right = 6;
  app::RouteRumble(0, left, right, kHost);  // the keyboard has no motors
  EXPECT_EQ(g_driven.size(), 3u);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  left = 5;
  app::RouteRumble(7, left, right, kHost);
  EXPECT_EQ(left, 5);
}

}  // namespace
}  // namespace shell_rtl
