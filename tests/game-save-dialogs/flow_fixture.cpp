/*
 * Supplies the world in which the top-level flows run: routines that stand in for the message
 * screen, error screens, unit operation and frame services, and the fixture that prepares guest
 * memory for them. The routines have no access to the test object, so they share one FlowWorld,
 * which scripts the pad and collects what was shown. SetUp resets that world, writes the dispatch
 * tables and starts the heap and tasks before taking the heap baseline. A test then runs a flow,
 * reads the records and calls ExpectSettled to compare the heap and globals with that baseline.
 */
#include "tests/game-save-dialogs/flow_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"

GUEST_DECLARE(0007A140);  // GameHeapLargestFree
GUEST_DECLARE(0007A200);  // GameHeapCountUsed

extern "C" void sub_000BA990(X86Context& ctx, uint8_t*) {
  auto& w = save_dialogs_test::FlowWorld::Get();
  // The dialog flags are copied at the moment of showing, since a flow may have changed them by
  // the time a test looks.
  w.shown.push_back({w.frame, guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                     guest::Read32(game::save_dialogs::kDialogFlags)});
  guest::Return(ctx);
}

namespace save_dialogs_test {

namespace {

constexpr uint32_t kSaveExists = 0x9A41C8;
constexpr int kFrameLimit = 20000;

void Nothing(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

// An error screen that shows its word and counts its timer down (the timed
// screens) or ends the flow at once (every other screen).
void ErrorScreens(X86Context& ctx, uint8_t*) {
  auto& w = FlowWorld::Get();
  const uint32_t rec = guest::Arg(ctx, 0), step = guest::Arg(ctx, 1), msg = guest::Arg(ctx, 2);
  game::save_dialogs::Steps s(ctx, rec, msg);
  // Consecutive runs of step 15 are recorded once, with the timer as it was on entry. A screen
  // entered with 120 leaves one entry of 120, not one for each frame of the countdown.
  if (w.errors.empty() || w.errors.back().step != step || step != 15)
    w.errors.push_back({step, s.Message(), s.Timer()});
  if (step == 15) {
    guest::Call(ctx, sub_000BA990, {0, s.Message(), 8});
    // The state changes only when the countdown reports its end, so until then the flow comes back
    // to this step.
    if (s.CountDown()) s.SetState(game::save_dialogs::state::kClosing);
  } else {
    s.SetState(game::save_dialogs::state::kClosing);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

}  // namespace save_dialogs_test

// The error screens' step groups and the unit operation steps, in every test
// of this binary.
extern "C" void sub_000BD180(X86Context& ctx, uint8_t* base) {
  save_dialogs_test::ErrorScreens(ctx, base);
}
extern "C" void sub_000BCFE0(X86Context& ctx, uint8_t* base) {
  // Shares its body and its record with sub_000BD180, so `errors` does not tell which of the two
  // groups a flow entered.
  save_dialogs_test::ErrorScreens(ctx, base);
}
extern "C" void sub_000BB6A0(X86Context& ctx, uint8_t*) {
  ++save_dialogs_test::FlowWorld::Get().unit_operations;
  // The result is nonzero, so the caller gets an outcome from the first call without any operation
  // step having run.
  ctx.eax = 0xFFFFFFFF;
  guest::Return(ctx);
}

namespace save_dialogs_test {

FlowWorld& FlowWorld::Get() {
  // One instance lives as long as the test binary, so what a test leaves in it would reach the
  // next one without ResetWorld.
  static FlowWorld w;
  return w;
}

void FlowTest::SetUp() {
  SaveDialogsTest::SetUp();
  ResetWorld();
  WriteWrapperTables();
  WriteGroupTables();
  using game::heap::kGameHeap;
  CallCdecl(sub_00079F50, {kGameHeap, Scratch(), 0x80000});
  CallCdecl(sub_0007BE30);
  // The save flow's tables: its states to its thirteen bodies.
  for (uint32_t st = 0; st < 0xF2; ++st) {
    uint32_t entry = 12;
    if (st <= 7) entry = st;
    if (st == 9) entry = 8;
    if (st == 0x11) entry = 9;
    if (st == 0xF0) entry = 10;
    if (st == 0xF1) entry = 11;
    guest::Write8(0xBE7BC + st, static_cast<uint8_t>(entry));
  }
  WriteTable(0xBE788, {0xBE1A7, 0xBE1F8, 0xBE240, 0xBE281, 0xBE291, 0xBE2EB, 0xBE365, 0xBE3FE,
                       0xBE4DF, 0xBE58D, 0xBE5BD, 0xBE615, 0xBE62A});
  SaveImageRoutines().snapshot = Nothing;
  SaveImageRoutines().saved = Nothing;
  // Copies the image from the guest address in its first argument and reports 1, so a load becomes
  // visible in kSaveImage.
  SaveImageRoutines().restore = [](X86Context& ctx, uint8_t*) {
    std::vector<uint8_t> b(game::save_dialogs::kSaveImageBytes);
    guest::ReadBytes(guest::Arg(ctx, 0), b.data(), b.size());
    guest::WriteBytes(kSaveImage, b.data(), b.size());
    ctx.eax = 1;
    guest::Return(ctx);
  };
  // Measured last, so that whatever the setup itself took from the heap belongs to the baseline.
  heap_ = Heap();
}

void FlowTest::ResetWorld() {
  RegisterStorage();
  world() = FlowWorld{};
  for (uint32_t word : {kDialogFlags, kLoaderFlags, kWorkBlock, kLoadBuffer, kSaveBuffer,
                        kFallbackBuffer, kNewSaveBuffer, kSaveExists})
    guest::Write32(word, 0);
  // The record lies at 0xF0000, beyond the 0x80000 bytes given to the heap. Its stamp at +0x24
  // equals kUnitStamp, so the unit starts out as the known one; tests of a changed unit overwrite
  // one side.
  unit().unit_record = Scratch() + 0xF0000;
  guest::Write32(unit().unit_record + 0x24, 0x5EED);
  guest::Write32(unit().unit_record + 0x38, 0);
  guest::Write32(kUnitStamp, 0x5EED);
  guest::Write32(kSaveDirty, 1);
}

int FlowTest::Shown(uint32_t id) const {
  int n = 0;
  for (const auto& m : FlowWorld::Get().shown) n += m.id == id;
  return n;
}

std::vector<uint32_t> FlowTest::ShownIn(int frame) const {
  std::vector<uint32_t> ids;
  for (const auto& m : FlowWorld::Get().shown)
    if (m.frame == frame) ids.push_back(m.id);
  return ids;
}

int FlowTest::FirstFrameOf(uint32_t id) const {
  for (const auto& m : FlowWorld::Get().shown)
    if (m.id == id) return m.frame;
  return -1;
}

int FlowTest::RunTask(uint32_t data, int limit) {
  // The node is worked out before the first run, because the task may release its data when it
  // ends.
  const uint32_t node = tasks::NodeOf(data);
  for (int frames = 1; frames <= limit; ++frames) {
    guest::Write32(kPadWord, world().pad);
    CallCdecl(sub_0007BE50);
    // Advanced after the tasks have run, so messages of the first run after a reset carry frame 0.
    // A task gone after its second run returns 2.
    ++world().frame;
    if (!tasks::Linked(node)) return frames;
  }
  ADD_FAILURE() << "the task never ended";
  return limit;
}

HeapState FlowTest::Heap() {
  return {CallCdecl(sub_0007A200, {game::heap::kGameHeap}),
          CallCdecl(sub_0007A140, {game::heap::kGameHeap})};
}

void FlowTest::FillImage(uint8_t seed) {
  // Seeds 61 and 3 differ by 58 at every byte, so two images filled with them have no byte in
  // common at the same offset.
  for (uint32_t i = 0; i < game::save_dialogs::kSaveImageBytes; ++i)
    guest::Write8(kSaveImage + i, static_cast<uint8_t>(seed + i * 7));
}

std::vector<uint8_t> FlowTest::Image() {
  std::vector<uint8_t> b(game::save_dialogs::kSaveImageBytes);
  guest::ReadBytes(kSaveImage, b.data(), b.size());
  return b;
}

// Both heap figures must be back: the used count catches a block still held, the largest room also
// a split free area. Of the dialog flags only the running and finished bits are compared, so
// others such as the panel bit may remain.
void FlowTest::ExpectSettled(const HeapState& before) {
  EXPECT_TRUE(Heap() == before);
  for (uint32_t global : {kWorkBlock, kLoadBuffer, kSaveBuffer, kFallbackBuffer, kNewSaveBuffer})
    EXPECT_EQ(guest::Read32(global), 0u) << std::hex << global;
  EXPECT_EQ(guest::Read32(kLoaderFlags) & kLoaderSaving, 0u);
  EXPECT_EQ(guest::Read32(kDialogFlags) &
                (game::save_dialogs::kFlowRunning | game::save_dialogs::kFlowFinished),
            game::save_dialogs::kFlowFinished);
}

}  // namespace save_dialogs_test

// The frame services the flows call every frame: the loader step does
// nothing, the pad update writes the scripted pad word and the present
// counts the frame.
extern "C" void sub_00078D70(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  guest::Write32(save_dialogs_test::kPadWord, save_dialogs_test::FlowWorld::Get().pad);
  guest::Return(ctx);
}
extern "C" void sub_00079220(X86Context& ctx, uint8_t*) {
  // A flow looping inside one guest call never gets back to the test, so a failed expectation
  // could not stop it; aborting can.
  if (++save_dialogs_test::FlowWorld::Get().frame > save_dialogs_test::kFrameLimit) {
    std::fprintf(stderr, "the flow never closed\n");
    std::abort();
  }
  guest::Return(ctx);
}
