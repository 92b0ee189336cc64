// From the player's hands to the game's pad words: the keyboard through the
// window message hook, and an SDL2 virtual pad, read by the game's pad code
// through the real pad layer, title hooks and controller functions; the
// game's vibration back to the pad's motors.
#include "game/pads/pad_words.h"
#include "game/pads/player_ports.h"
#include "game/tasks/tasks.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/game_info/messages.h"
#include "runtime/hle/xapi/controller_ports.h"
#include "tests/game-pads/pad_fixture.h"
#include "tests/harness/fresh_process.h"
#include "tests/input/virtual_pad.h"

GUEST_DECLARE(0013A410);
GUEST_DECLARE(0007B610);

namespace {

using namespace padtest;
using testpads::NextPump;
using testpads::VirtualPad;
namespace msg = app::msg;

class EndToEnd : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    xapi::g_pad_source = {input::Poll, input::Rumble};
    input::Init();
  }
  void Key(uint32_t message, uint32_t key) {
    app::kGame.on_message(nullptr, message, key, 0, nullptr);
  }
  void GameFrame() {
    NextPump();
    Frame();
  }
  uint32_t PlayerOfPort(uint32_t port) { return guest::Read8(pads::kPlayerOfPort + port); }
};

TEST_F(EndToEnd, KeyboardAndVirtualPadReachThePlayers) {
  // The first input init starts the port poller and opens the pads it finds:
  // a session from its start.
  harness::InFreshProcess([this] {
    VirtualPad pad = VirtualPad::Controller("Player Pad");
    NextPump();
    CallStdcall(sub_0013A410, {0, 0});
    Start(guest::Read32(xapi::kPresentNow));
    ASSERT_EQ(guest::Read32(xapi::kPresentNow), 0xFu);

    // Start first: until the keyboard gives start, only start passes.
    Key(msg::kKeyDown, msg::vk::kReturn);
    GameFrame();
    const uint32_t keyboard_player = pads::PlayerState(PlayerOfPort(0));
    EXPECT_EQ(guest::Read32(keyboard_player + pads::word::kHeld), pads::kButtonStart);
    EXPECT_EQ(guest::Read32(keyboard_player + pads::word::kPressed), pads::kButtonStart);
    Key(msg::kKeyUp, msg::vk::kReturn);
    Key(msg::kKeyDown, 'J');
    GameFrame();
    EXPECT_EQ(guest::Read32(keyboard_player + pads::word::kHeld), kMaskA);
    EXPECT_EQ(guest::Read32(keyboard_player + pads::word::kReleased), pads::kButtonStart);
    Key(msg::kKeyUp, 'J');
    GameFrame();

    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    GameFrame();
    const uint32_t player = PlayerOfPort(1);
    EXPECT_EQ(guest::Read32(pads::PlayerState(player) + pads::word::kHeld), kMaskA);
    EXPECT_EQ(guest::Read32(pads::PlayerState(player) + pads::word::kPressed), kMaskA);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);

    // The countdown task at priority 27 runs with each frame's tick and its
    // end-of-frame message.
    ASSERT_NE(CallCdecl(sub_0007BD30, {27, 0x7AC50, 20}), 0u);
    EXPECT_EQ(CallCdecl(sub_0007B610, {player, 0, 2}), 1u);
    ASSERT_EQ(pad.rumbles().size(), 1u);
    EXPECT_EQ(pad.rumbles()[0].low, 0xFFFF);
    EXPECT_EQ(pad.rumbles()[0].high, 0);
    for (int frame = 0; frame < 3; ++frame) {
      GameFrame();
      CallCdecl(sub_0007BE80, {25, 30});
      CallCdecl(sub_0007BE80, {25, 30});
    }
    ASSERT_EQ(pad.rumbles().size(), 2u);
    EXPECT_EQ(pad.rumbles()[1].low, 0);
    EXPECT_EQ(pad.rumbles()[1].high, 0);
  });
}

}  // namespace
