// The step routine over recording fakes of the drivers it runs.
#include <string>

#include "runtime/cpu/dispatch.h"
#include "tests/game-ring-menu/ring_fixture.h"

GUEST_DECLARE(000687D0);
GUEST_DECLARE(00068916);

namespace ring_test {
namespace {

// The code address of each step block. Their order matters, because SetUp writes them as the jump
// table and the byte table selects them by position.
constexpr uint32_t kBlocks[] = {0x6881F, 0x688A4, 0x688AF, 0x688D5,
                                0x68904, 0x689F2, 0x68A23, 0x68A51};
constexpr uint32_t kMessages = 0x300000;  // a message record in the image range

std::vector<std::string> g_trace;
uint32_t g_cursor_answer = 0, g_option_answer = 0;
// What the strong fakes of the placement and the cursor step run.
X86Function g_placement = nullptr, g_cursor_step = nullptr, g_option_page = nullptr;
// The replacements at the end of the file call through these pointers. SetUp assigns them all
// again, so a test that swaps one does not affect the next test.
X86Function g_random_display = nullptr, g_flashing = nullptr, g_finish = nullptr;

// Traces the call and then answers as a guest routine does, with the result in eax and the return
// address popped.
void Fake(const char* name, X86Context& ctx, uint32_t eax = 0) {
  g_trace.push_back(name);
  ctx.eax = eax;
  guest::Return(ctx);
}

class StepTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    g_trace.clear();
    WriteTable(0x68A5C, {kBlocks[0], kBlocks[1], kBlocks[2], kBlocks[3], kBlocks[4], kBlocks[5],
                         kBlocks[6], kBlocks[7]});
    // Step s runs block s % 8, so step 10 reaches block 2. The eight table words end at 0x68A5C +
    // 32 = 0x68A7C, where these bytes begin. Step 240 is the last one covered.
    for (uint32_t s = 0; s <= 240; ++s) guest::Write8(0x68A7C + s, static_cast<uint8_t>(s % 8));
    // The per-mode query: mode 3 answers 1, mode 4 answers 0.
    WriteTable(0x5E708, {0x5E6E8, 0x5E6F0, 0x5E6E8, 0x5E6E8});
    // The byte selects a word of the table above: mode 3 takes 0x5E6F0 and mode 4 takes 0x5E6E8.
    // The answer decides whether the broadcast block goes on to step 5 or to 240.
    guest::Write8(0x5E718 + 3, 1);
    guest::Write8(0x5E718 + 4, 0);
    g_placement = [](X86Context& c, uint8_t*) { Fake("placement", c); };
    // The port arrives in edi, so the trace shows which ports were stepped and in what order.
    g_cursor_step = [](X86Context& c, uint8_t*) {
      g_trace.push_back("cursor " + std::to_string(c.edi));
      c.eax = g_cursor_answer;
      guest::Return(c);
    };
    g_random_display = [](X86Context& c, uint8_t*) { Fake("random display", c); };
    g_flashing = [](X86Context& c, uint8_t*) { Fake("flashing", c); };
    g_option_page = [](X86Context& c, uint8_t*) { Fake("option page", c, g_option_answer); };
    g_finish = [](X86Context& c, uint8_t*) { Fake("finish", c); };
    guest::Write32(match_setup::kMatchRecord, kMessages);
    // Owners 2 and 3 differ from the side numbers 0 and 1, so a message that carried the side
    // instead of its port would be noticed.
    SetV(view::kSidePort, 2);
    SetV(view::kSidePort + 4, 3);
  }
  // The result is read as signed: -1 is a cancel, 0 comes from the last block, and 1 is what the
  // other steps return.
  int32_t Step(uint32_t word = 0) {
    return static_cast<int32_t>(CallCdecl(sub_000687D0, {state(), view(), word}));
  }
  int32_t StateWord() const { return S(state::kStep); }
};

// The cursor step is called once per port, so with none it is not traced, nothing is counted as
// choosing, and the step moves on at once.
TEST_F(StepTest, WithNoPortsTheCursorBlockMarksNoneChoosingAndAdvances) {
  guest::Write32(match_setup::kPortCount, 0);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(StateWord(), 1);
  EXPECT_EQ(guest::Read8(match_setup::kFlags) & 1, 1);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"placement"}));
}

TEST_F(StepTest, PortsStillChoosingHoldTheState) {
  g_cursor_answer = 1;
  guest::Write32(view() + view::kLayout, layout::kRandomCursor1 | layout::kFlashing0);
  // On entry eax holds the state record, so the counter has to be raised before eax is overwritten
  // with the answer. A count above zero is what keeps the step at 0.
  g_cursor_step = [](X86Context& c, uint8_t*) {
    g_trace.push_back("cursor " + std::to_string(c.edi));
    SetInt(c.eax + state::kStillChoosing, Int(c.eax + state::kStillChoosing) + 1);
    c.eax = 1;
    guest::Return(c);
  };
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(StateWord(), 0);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"placement", "cursor 0", "cursor 1",
                                               "random display", "flashing"}));
}

TEST_F(StepTest, TheBroadcastBlockWaitsForItsCountdownThenTellsBothSides) {
  SetS(state::kStep, 4);
  guest::Write32(match_setup::kMode, 4);
  // A counter of 1 costs one whole call: the first only lowers it to 0, and the messages go out on
  // the second.
  SetV(view::kCounters + 8, 1);
  EXPECT_EQ(Step(), 1);
  EXPECT_TRUE(g_broadcasts.empty());
  EXPECT_EQ(V(view::kCounters + 8), 0);
  EXPECT_EQ(Step(), 1);
  ASSERT_EQ(g_broadcasts.size(), 6u);
  for (const Broadcast& b : g_broadcasts) EXPECT_EQ(b.message, 0x100u);
  // Every message is built in the same record, so after six of them it holds the last one,
  // addressed to port 3, the owner of side 1.
  EXPECT_EQ(guest::Read32(kMessages + 0x34), 24u);
  EXPECT_EQ(guest::Read32(kMessages + 0x38), 3u) << "side 1 last";
  EXPECT_EQ(guest::Read32(kMessages + 0x3C), 38u);
  EXPECT_EQ(guest::Read32(kMessages + 0x44), 0x20000000u);
  EXPECT_EQ(StateWord(), 240) << "mode 4's query answers 0";
}

TEST_F(StepTest, SixMessagesSideZeroFirstAndNoneWithoutARecord) {
  SetS(state::kStep, 4);
  guest::Write32(match_setup::kMode, 3);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(g_broadcasts.size(), 6u);
  EXPECT_EQ(StateWord(), 5);
  EXPECT_EQ(g_trace.back(), "finish");

  g_broadcasts.clear();
  // Without a record nothing is broadcast, yet the step still advances to 5, so the menu does not
  // stall.
  guest::Write32(match_setup::kMatchRecord, 0);
  SetS(state::kStep, 4);
  EXPECT_EQ(Step(), 1);
  EXPECT_TRUE(g_broadcasts.empty());
  EXPECT_EQ(StateWord(), 5);
}

TEST_F(StepTest, TheBroadcastLoopEntryRunsFromTheSideInEbx) {
  guest::Write32(match_setup::kMode, 4);
  const uint32_t top = ctx().esp;
  // The three arguments are pushed in reverse with the return marker on top, as a call would leave
  // them. The return pops only the marker, so esp ends 12 bytes below where it began.
  for (uint32_t w : {0x55u, view(), state()}) guest::Push(ctx(), w);
  guest::Push(ctx(), guest::kReturnMarker);
  // The loop counts sides in ebx. Starting at 1 skips side 0, which leaves three of the six
  // messages.
  ctx().ebx = 1;
  ctx().ebp = view();
  ctx().esi = state();
  ctx().edi = 0x55;
  x86_icall(ctx(), kernel::g_base, 0x68916);
  EXPECT_EQ(ctx().esp, top - 12);
  EXPECT_EQ(ctx().eax, 1u);
  EXPECT_EQ(g_broadcasts.size(), 3u) << "side 1 only";
  EXPECT_EQ(guest::Read32(kMessages + 0x38), 3u);
  EXPECT_EQ(StateWord(), 240);
}

TEST_F(StepTest, WaitingAndCountdownBlocks) {
  SetS(state::kStep, 10);  // the settle block
  SetV(view::kCounters, 3);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(StateWord(), 10) << "side 0 still settling";
  SetV(view::kCounters, 0);
  EXPECT_EQ(Step(), 1);
  // The block stores 2 outright; adding one to step 10 would have given 11.
  EXPECT_EQ(StateWord(), 2);

  SetS(state::kStep, 3);
  guest::Write32(view() + view::kLayout, layout::kLocked1 | layout::kForward);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(StateWord(), 3) << "a locked side waits";
  guest::Write32(view() + view::kLayout, layout::kForward);
  EXPECT_EQ(Step(), 1);
  // Once no side is locked, this block loads the countdown that later blocks wait on.
  EXPECT_EQ(V(view::kCounters + 8), 30);

  SetS(state::kStep, 5);
  SetV(view::kCounters + 8, 0);
  g_option_answer = 1;
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(StateWord(), 6);
  // As in the broadcast block, a counter of 1 holds the step for one call, and the move to 240
  // comes on the next.
  SetV(view::kCounters + 8, 1);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(StateWord(), 6) << "0x68A23 counts down first";
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(StateWord(), 240);
  SetS(state::kStep, 7);
  EXPECT_EQ(Step(), 0);
  // One past the byte table's last index, so no block may be looked up: placement runs, the result
  // is 1 and nothing else happens.
  SetS(state::kStep, 241);
  g_trace.clear();
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"placement"}));
}

TEST_F(StepTest, ACancelReturnsAtOnceWhateverTheWordAndRegistersAreKept) {
  for (uint32_t word : {0u, 0xFFFFFFFFu}) {
    g_trace.clear();
    SetS(state::kStep, 1);
    guest::Write16(kCombinedPressed, 0);
    // ebx, esi and edi must survive a cdecl call, and the routine uses all three itself for the
    // side, the state and its third argument.
    ctx().ebx = 0x11;
    ctx().esi = 0x22;
    ctx().edi = 0x33;
    EXPECT_EQ(Step(word), 1);
    EXPECT_EQ(StateWord(), 1);
    EXPECT_EQ(ctx().ebx, 0x11u);
    EXPECT_EQ(ctx().esi, 0x22u);
    EXPECT_EQ(ctx().edi, 0x33u);
    // The trace is not cleared before this call, so the single "placement" expected below belongs
    // to the call before it.
    guest::Write16(kCombinedPressed, 0x20);
    EXPECT_EQ(Step(word), -1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"placement"})) << "a cancel stops before it";
  }
}

extern "C" void StrangeStepBlock(X86Context& ctx, uint8_t*) {
  ctx.eax = 99;
  guest::Return(ctx);
}

TEST_F(StepTest, AnUnknownBlockRunsAsCode) {
  // The address is none of the usual blocks. The step must therefore read the jump table from
  // guest memory and call whatever is registered there, passing its eax back unchanged.
  guest::Write32(0x68A5C + 4 * 7, 0x123450);
  RegisterGuest(0x123450, StrangeStepBlock);
  SetS(state::kStep, 7);
  EXPECT_EQ(Step(), 99);
}

}  // namespace
}  // namespace ring_test

// The drivers the step runs, replaced in this binary.
extern "C" void sub_00067EB0(X86Context& ctx, uint8_t* base) {
  // Going through the pointer lets each test choose the behaviour, although the guest symbol can
  // be defined only once in the binary.
  ring_test::g_placement(ctx, base);
}
extern "C" void sub_00067F70(X86Context& ctx, uint8_t* base) {
  ring_test::g_cursor_step(ctx, base);
}
extern "C" void sub_00068600(X86Context& ctx, uint8_t* base) {
  ring_test::g_option_page(ctx, base);
}
extern "C" void sub_00067BC0(X86Context& ctx, uint8_t* base) {
  ring_test::g_random_display(ctx, base);
}
extern "C" void sub_00067D20(X86Context& ctx, uint8_t* base) {
  // Traced, along with the random display, in the test that sets the matching layout flags.
  ring_test::g_flashing(ctx, base);
}
extern "C" void sub_000678A0(X86Context& ctx, uint8_t* base) {
  // With mode 3 this is the last driver traced by the broadcast step.
  ring_test::g_finish(ctx, base);
}
