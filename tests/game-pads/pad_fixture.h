// The game's pad code over the real controller hooks, with a pad source the
// test sets, the game image's tables and constants written by the test, and
// recording fakes for the sound requests and the text list.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/input/pad.h"
#include "tests/harness/guest_test.h"

namespace padtest {

// Image values the tests choose (the game image holds its own).
constexpr uint32_t kMaskA = 0x100, kMaskB = 0x200, kMaskWhite = 0x2000;  // analog i -> 0x100 << i
constexpr float kThreshold = 0.5f, kDeadZone = 0.25f, kFullScale = 0.75f;
constexpr uint32_t kDelay1 = 20, kInterval1 = 5, kDelay2 = 10, kInterval2 = 2;
constexpr uint32_t kKindCases[4] = {0x7B650, 0x7B668, 0x7B680, 0x7B698};

struct Sound {
  uint32_t id, parameter, a, b;
};

extern input::Pad g_pads[4];
extern std::vector<Sound> g_sounds;
extern std::vector<uint32_t> g_printed;
extern int g_text_clears, g_sound_services;
struct Motor {
  int port;
  uint16_t low, high;
};
extern std::vector<Motor> g_motors;

class PadTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  // Controllers in the ports of `mask` at start-up, then the pad set-up.
  void Start(uint32_t mask);
  // A controller plugged into or pulled from a port, as the port poller sees it.
  void Plug(int port);
  void Pull(int port);
  void Frame();  // PadFrameUpdate
  void Poll();   // the driver alone
  uint32_t Snapshot(int port);
  uint32_t Word(uint32_t player, uint32_t offset);
};

}  // namespace padtest
