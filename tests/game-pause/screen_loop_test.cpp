// The option screens' frame loop in order: the frame routines it calls are
// replaced by recording fakes (strong definitions in this binary); the state
// handler is the real one.
#include <string>
#include <vector>

#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_function.h"
#include "tests/harness/guest_test.h"

// Runs two guest screen loops and compares the calls they make, as one list of names, with the
// expected order. The recorders share g_trace, and the pad recorder also feeds the input, so the
// loop's own calls move it from menu start to confirm to write-back. The trace and the pad counter
// outlive a test, so the fixture clears them and writes the tables each time.
GUEST_DECLARE(00051B60);
GUEST_DECLARE(00051C00);

namespace {

std::vector<std::string> g_trace;
int g_pad_frames = 0;

void Rec(X86Context& ctx, const std::string& name, uint32_t eax = 0) {
  g_trace.push_back(name);
  ctx.eax = eax;
  guest::Return(ctx);
}

}  // namespace

extern "C" void sub_00079440(X86Context& ctx, uint8_t*) {
  Rec(ctx, "layer up");
}
extern "C" void sub_00079480(X86Context& ctx, uint8_t*) {
  Rec(ctx, "layer down");
}
extern "C" void sub_000791B0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "mode");
}
// The loop gets 1 here, the one non-zero result among the recorders, and the trace shows one pad
// read and one handler pass after it.
extern "C" void sub_000C20E0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "steps", 1);
}
// The counter is raised before the comparison, so calls 1, 2 and 3 store 0, 0x10 and 0: the press
// lasts a single frame.
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  // The confirm button on the second frame.
  guest::Write32(pads::combined::kPressed, ++g_pad_frames == 2 ? 0x10 : 0);
  Rec(ctx, "pads " + std::to_string(guest::Read32(0x9BFB7C)));
}
extern "C" void sub_0007BE80(X86Context& ctx, uint8_t*) {
  Rec(ctx,
      "tasks " + std::to_string(guest::Arg(ctx, 0)) + ".." + std::to_string(guest::Arg(ctx, 1)));
}
extern "C" void sub_000274B0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "entries");
}
extern "C" void sub_00079220(X86Context& ctx, uint8_t*) {
  Rec(ctx, "frame");
}
extern "C" void sub_0005A1F0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "empty");
}
extern "C" void sub_0007A450(X86Context& ctx, uint8_t*) {
  Rec(ctx, "menu init");
}
extern "C" void sub_0007AA00(X86Context& ctx, uint8_t*) {
  Rec(ctx, "menu step");
}
extern "C" void sub_000C2CF0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "sound");
}
extern "C" void sub_0003FB60(X86Context& ctx, uint8_t*) {
  Rec(ctx, "apply B");
}
extern "C" void sub_0003FC10(X86Context& ctx, uint8_t*) {
  Rec(ctx, "apply A");
}

namespace {

class ScreenLoop : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_trace.clear();
    g_pad_frames = 0;
    for (uint32_t table : {0x51820u, 0x51A58u}) {
      const uint32_t code = table == 0x51820 ? 0x51400 : 0x51940;
      WriteTable(table, {code, code + 0x10, code + 0x20, code + 0x30, code + 0x40});
      // Five 4-byte pointers take 20 bytes, so the byte table starts right behind them, at 0x51834
      // for the first table. Its 242 bytes default to 4, the index of the last pointer, and the
      // others stay within 0 to 3.
      const uint32_t bytes = table + 20;
      guest::Fill(bytes, 4, 242);
      guest::Write8(bytes + 1, 1);
      guest::Write8(bytes + 240, 2);
      guest::Write8(bytes + 241, 3);
      guest::Write8(bytes, 0);
    }
  }
};

TEST_F(ScreenLoop, FramesInOrderUntilTheScreenEnds) {
  const uint32_t esp = ctx().esp;
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00051B60, {0})), -1);
  EXPECT_EQ(ctx().esp, esp);
  const std::vector<std::string> frame = {"steps",   "pads 0",      "tasks 0..5",
                                          "entries", "tasks 5..25", "frame"};
  std::vector<std::string> expected = {"layer up", "mode"};
  // Frame 1 starts the menu, frame 2 steps it and sees the confirm, frame 3
  // writes back and ends; the loop draws that frame and leaves.
  auto add = [&](std::initializer_list<std::string> handler) {
    // The handler's calls go in after the first two entries of the frame, so frame 2 reads steps,
    // pads 0, menu step, sound, tasks 0..5 and so on.
    expected.insert(expected.end(), frame.begin(), frame.begin() + 2);
    expected.insert(expected.end(), handler);
    expected.insert(expected.end(), frame.begin() + 2, frame.end());
  };
  add({"menu init"});
  add({"menu step", "sound"});
  add({"apply B", "apply A"});
  expected.push_back("empty");
  expected.push_back("layer down");
  EXPECT_EQ(g_trace, expected);
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(0x9BFB8C)), -1);
}

TEST_F(ScreenLoop, AnUnknownVariantEndsAtOnce) {
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00051C00, {3})), -1);
  EXPECT_TRUE(g_trace.empty());
  // The refused call made no pad read, so g_pad_frames is still 0 and the confirm again comes on
  // the second frame of this run.
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00051C00, {2})), -1);
  EXPECT_EQ(g_trace[2], "steps");
  EXPECT_EQ(g_trace[4], "menu init");
}

}  // namespace
