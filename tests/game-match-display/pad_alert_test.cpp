// The controller alert panel as the task ring runs it, with the pause block,
// the set-up words and the panel's image tables and formats written here.
// The pad layer's snapshot, count, frame update and request services are
// recording stand-ins in this binary (the pads have their own tests): they
// give each port's connection bits.
#include <gmock/gmock.h>

#include <array>

#include "game/frontend/pad_alert.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/tasks/tasks.h"
#include "tests/game-match-display/match_fixture.h"

GUEST_DECLARE(00089140);

namespace {

uint32_t g_snapshots = 0;  // four 16-byte snapshots, one per port
uint32_t g_connected = 0;
int g_frame_updates = 0, g_pad_steps = 0;
std::vector<std::pair<uint32_t, uint32_t>> g_served;
std::vector<uint32_t> g_port_resets;

}  // namespace

extern "C" void sub_00035BB0(X86Context& ctx, uint8_t*) {
  ctx.eax = g_snapshots + 16 * guest::Arg(ctx, 0);
  guest::Return(ctx);
}
extern "C" void sub_00035B70(X86Context& ctx, uint8_t*) {
  ctx.eax = g_connected;
  guest::Return(ctx);
}
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  ++g_frame_updates;
  guest::Return(ctx);
}
extern "C" void sub_0007ADF0(X86Context& ctx, uint8_t*) {
  ++g_pad_steps;
  guest::Return(ctx);
}
extern "C" void sub_0007ADC0(X86Context& ctx, uint8_t*) {
  g_served.emplace_back(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
extern "C" void sub_000409C0(X86Context& ctx, uint8_t*) {
  g_port_resets.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

namespace {

using match_test::Sprite;
using testing::ElementsAre;
using testing::Pair;

constexpr uint32_t kActive = 0x9A7158, kValue = 0x9A715C, kKind = 0x9A7160;

class AlertPanel : public match_test::MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The panel that is up (saved pause, active kind and value) and the
    // pads' inserted bits outlive a test.
    guest::Fill(0x9A7144, 0, 0x9A7164 - 0x9A7144);
    guest::Write32(0x9A50E4, 0);
    g_snapshots = Take(64);
    g_connected = 0;
    g_frame_updates = g_pad_steps = 0;
    g_served.clear();
    g_port_resets.clear();
    WriteTable(0x89444, {0x89174, 0x891FF, 0x89219, 0x89404, 0x89438});
    guest::Fill(0x89458, 4, 242);
    guest::Write8(0x89458, 0);
    guest::Write8(0x89458 + 240, 2);
    guest::Write8(0x89458 + 241, 3);
    WriteTable(0x8954C, {0x891D3, 0x89237, 0x89319, 0x891D3, 0x893E4, 0x8936B});
    WriteTable(0x89564, {0x89253, 0x89438});
    guest::Fill(0x8956C, 0, 8);
    guest::Write8(0x8956C + 1, 1);  // phase 1 waits without looking
    const std::pair<uint32_t, const char*> formats[] = {
        {0x1479A8, "gone"},   {0x147984, "[%s]"},       {0x147A1C, "pad %d"},
        {0x1479D0, "%d<%s>"}, {0x147A9C, "pads %d+%d"}, {0x147A48, "%d,%d<%s>"},
        {0x147B10, "ok?"},    {0x147AD0, "{%s}"},       {0x147BAC, "first"},
        {0x147B8C, "(%s)"},   {0x147B70, "second"},     {0x147B50, "(%s)"}};
    for (auto [at, text] : formats) WriteString(at, text);
    for (uint32_t i = 0; i < pads::pause::kRecordSize; ++i)
      guest::Write8(pads::pause::kRecord + i, static_cast<uint8_t>(0xA0 + i));
    guest::Write32(match_setup::kPhase, 2);
  }

  uint32_t Panel(int16_t kind, int16_t value) {
    const uint32_t bytes = frontend::pad_alert::kRecordBytes;
    const uint32_t t = CallCdecl(sub_0007BD30, {0, 0x89140, bytes});
    // Task data is not cleared when made: leftovers everywhere but the kind,
    // value and state, with the count one step from an upper half of -1,
    // which the drawing resets.
    guest::Fill(t, 0xFF, bytes);
    guest::Write32(t + 4, 0xFFFEFFFF);
    guest::Write16(t, static_cast<uint16_t>(kind));
    guest::Write16(t + 2, static_cast<uint16_t>(value));
    guest::Write32(t + 8, 0);
    return t;
  }
  // One frame of priority 0 with a fresh sprite pool and stream.
  void Frame() {
    NewFrame();
    CallCdecl(sub_0007BE80, {0, 1});
  }
  static std::array<uint8_t, 20> PauseBlock() {
    std::array<uint8_t, 20> b;
    guest::ReadBytes(pads::pause::kRecord, b.data(), b.size());
    return b;
  }
  static void Back(uint32_t port, uint32_t byte = 0) {
    guest::Write8(g_snapshots + 16 * port + byte, 0x10);
  }
  std::string Message() const {
    for (const std::string& s : Stream())
      if (s.rfind("inline ", 0) == 0) return s.substr(7);
    return "";
  }
};

TEST_F(AlertPanel, ThePauseBlockComesBackBitForBit) {
  for (uint32_t phase : {2u, 3u}) {
    guest::Write32(match_setup::kPhase, phase);
    const auto before = PauseBlock();
    const uint32_t t = Panel(1, 1);
    Frame();
    EXPECT_EQ(guest::Read32(t + 8), 240u);
    EXPECT_EQ(guest::Read16(pads::pause::kWord), 15u);
    EXPECT_EQ(guest::Read16(pads::pause::kState), 0u);
    EXPECT_EQ(guest::Read16(pads::pause::kAdvance), 15u);
    EXPECT_EQ(guest::Read32(pads::pause::kHandler), phase == 3 ? 0xABAAA9A8u : 0u);
    EXPECT_EQ(guest::Read32(kActive), 1u);
    EXPECT_EQ(guest::Read32(kValue), 1u);
    EXPECT_EQ(guest::Read32(kKind), 1u);
    EXPECT_EQ(Message(), "1<pad 1>");
    Frame();
    EXPECT_EQ(guest::Read32(t + 8), 240u);
    Back(0);
    Frame();
    EXPECT_EQ(guest::Read32(t + 8), 241u);
    Frame();
    EXPECT_EQ(PauseBlock(), before);
    EXPECT_EQ(guest::Read32(kActive), 0u);
    EXPECT_TRUE(Priority(0).empty());
    guest::Write8(g_snapshots, 0);
  }
}

TEST_F(AlertPanel, ASecondMissingPadJoinsThePanelThatIsUp) {
  const auto before = PauseBlock();
  const uint32_t first = Panel(1, 1);
  Frame();
  const uint32_t second = Panel(1, 2);
  Frame();
  EXPECT_EQ(guest::Read32(second + 8), 241u);
  EXPECT_EQ(guest::Read32(kValue), 0x201u);
  // Only the first panel drew: one backdrop.
  EXPECT_EQ(Sprites(5).size(), 1u);
  Frame();  // the second task ends without touching the freeze
  EXPECT_EQ(Message(), "1,2<pads 1+2>");
  EXPECT_THAT(Priority(0), ElementsAre(first));
  EXPECT_EQ(guest::Read32(kActive), 1u);
  EXPECT_EQ(guest::Read16(pads::pause::kWord), 15u);
  Back(1);  // pad 2 back: pad 1 still missing
  Frame();
  EXPECT_EQ(guest::Read32(kValue), 1u);
  Back(0);
  Frame();
  Frame();
  EXPECT_EQ(PauseBlock(), before);
  EXPECT_TRUE(Priority(0).empty());
}

TEST_F(AlertPanel, AWaitEndedWithAValueLeftStillUnfreezes) {
  const auto before = PauseBlock();
  Panel(3, 7);  // a kind whose wait ends at once
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(PauseBlock(), before);
  EXPECT_EQ(guest::Read32(kActive), 0u);
  EXPECT_EQ(guest::Read32(kValue), 0u);
  EXPECT_EQ(g_pad_steps, 0);
  // The next panel is not refused.
  const uint32_t t = Panel(4, 0);
  Frame();
  EXPECT_EQ(guest::Read32(kActive), 1u);
  EXPECT_EQ(Message(), "{ok?}");
  guest::Write32(pads::combined::kHeld, 0x10);
  Frame();
  EXPECT_EQ(guest::Read32(t + 8), 241u);
  EXPECT_EQ(g_frame_updates, 1);
}

TEST_F(AlertPanel, TooFewPadsEndsWithEnoughPadsOrGivesUp) {
  guest::Write32(match_setup::kPortsInPlay, 2);
  g_connected = 1;
  const uint32_t t = Panel(2, 0);
  Frame();
  Frame();
  EXPECT_EQ(guest::Read32(t + 8), 240u);
  EXPECT_EQ(g_pad_steps, 1);
  guest::Write32(pads::combined::kHeld, 0x200);
  guest::Write32(0x9BFB98, 9);
  Frame();
  EXPECT_EQ(guest::Read32(t + 8), 241u);
  EXPECT_EQ(guest::Read32(kValue), 0u);
  EXPECT_EQ(guest::Read32(match_setup::kPhase), 0u);
  EXPECT_EQ(guest::Read32(0x9BFB98), 0u);
  EXPECT_EQ(guest::Read32(match_setup::kRequest), 4u);
  EXPECT_THAT(g_port_resets, ElementsAre(0u));
  EXPECT_EQ(g_pad_steps, 1);  // the give-up ends the step at once

  guest::Write32(pads::combined::kHeld, 0);
  Frame();
  const uint32_t u = Panel(2, 0);
  Frame();
  g_connected = 2;
  Frame();
  EXPECT_EQ(guest::Read32(u + 8), 241u);
}

TEST_F(AlertPanel, RequestsAreServedPortByPort) {
  guest::Write8(0x9551D4 + 2, 1);
  const uint32_t t = Panel(5, 3);
  Frame();
  EXPECT_EQ(Message(), "(first)");
  Back(1, 4);
  Back(2, 4);
  Frame();
  EXPECT_THAT(g_served, ElementsAre(Pair(0u, 1u), Pair(1u, 2u)));
  EXPECT_EQ(guest::Read32(kValue), 0u);
  EXPECT_EQ(guest::Read32(t + 8), 241u);
}

TEST_F(AlertPanel, TheBackdropAndMessageAreDrawnEveryFrame) {
  Panel(1, 0x0302);
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_THAT(Sprites(5), ElementsAre(Sprite{0, 0, 0, 0, 0, 0, 640, 480, 0xA0}));
    EXPECT_THAT(Stream(),
                ElementsAre("op 133 1", "op 142 20", "char 18,18", "pos 293,211", "op 145 19",
                            "colour FFFFFFFF", "inline 2,3<pads 2+3>", testing::StartsWith("text "),
                            "op 144 -20", "op 142 22", "op 133 0"));
  }
  // Past the phases the panel shows the general text.
  guest::Write32(match_setup::kPhase, 8);
  Frame();
  EXPECT_EQ(Message(), "[gone]");
  EXPECT_EQ(guest::Read32(kValue), 2u);
}

}  // namespace
