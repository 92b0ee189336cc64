// SystemInit, the frame begin, the whole frame, the two-dimensional layer
// and the halt, with recording fakes at the graphics library's and the game
// renderer's addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/heap/game_memory_block.h"
#include "game/random/lcg_random.h"
#include "game/system/frame.h"
#include "game/system/startup_service.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/hle/d3d8/vertical_blank_callback.h"
#include "runtime/hle/xapi/sync_objects.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/game_memory_block.h"
#include "tests/harness/guest_test.h"

// Declared by hand so that DrawingTask can call the generator. The tests share one pattern: fakes
// at guest addresses append their name and stack words to g_calls, the code under test runs
// through CallCdecl, and the log and guest memory are compared afterwards.
GUEST_DECLARE(0001D8D0);  // LcgRandom() -> value

namespace {

std::vector<std::string> g_calls;
// What the empty routine and the display's per-frame routine do in this
// test (the file services call them by name, so they are strong
// definitions below).
X86Function g_empty_routine = nullptr;
X86Function g_display_frame = nullptr;

// The streamed-sound pass of the service thread the start-up creates.
}  // namespace

// Null means do nothing and return, so code that runs with no handler set still gets through.
extern "C" void sub_0005A1F0(X86Context& ctx, uint8_t* base) {
  if (g_empty_routine != nullptr) {
    g_empty_routine(ctx, base);
  } else {
    guest::Return(ctx);
  }
}

extern "C" void sub_000B9FC0(X86Context& ctx, uint8_t* base) {
  if (g_display_frame != nullptr) {
    g_display_frame(ctx, base);
  } else {
    guest::Return(ctx);
  }
}

extern "C" void sub_000DD550(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

// Stands in for the service thread's routine: it says it runs, then parks
// on the host for good, so it never touches the guest while the test program
// tears the guest down.
std::atomic<bool> g_service_runs{false};

void ServiceParks(X86Context&, uint8_t*) {
  g_service_runs = true;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

namespace {

using namespace game::system;

constexpr uint32_t kTaskHandler = 0x51000;
constexpr uint32_t kView = 0x9A7000;  // the layer's view, written by the fake creation

// Upper-case, without prefix or leading zeros, so expected texts must read "0" and "2A" rather
// than "0x2a".
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// A fake that records its name and its stack words, pops `pops` bytes and
// answers `result`.
template <const char* kName, int kArgs, int kPops, uint32_t kResult>
void Fake(X86Context& ctx, uint8_t*) {
  // Fake<kController, 2, 8, 0> called with two zeros logs "controller 0 0" and pops 8 bytes. kPops
  // must be 4 for each word the routine itself removes and 0 where the caller cleans up, or the
  // guest stack would drift. It can differ from kArgs: the material fake pops one word that it
  // does not log.
  std::string text = kName;
  for (int i = 0; i < kArgs; ++i) text += " " + Hex(guest::Arg(ctx, i));
  g_calls.push_back(text);
  ctx.eax = kResult;
  guest::Return(ctx, kPops);
}

// The method's arguments come in ecx and edx, not on the stack, so the generic fake could not log
// them.
void WriteMethod(X86Context& ctx, uint8_t*) {
  g_calls.push_back("method " + Hex(ctx.ecx) + " " + Hex(ctx.edx));
  guest::Return(ctx);
}

// The task handler draws one random number.
void DrawingTask(X86Context& ctx, uint8_t*) {
  // One draw moves whichever seed the selector points at by one step, which shows which seed the
  // task ran on.
  guest::Call(ctx, sub_0001D8D0);
  guest::Return(ctx);
}

// Arrays at namespace scope, since a template argument needs an object with static storage, not a
// string literal. Calls matches by prefix, so names that begin alike are found together: "present"
// also matches "present frame" and "present option".
constexpr char kController[] = "controller", kCreate[] = "create device", kBack[] = "back buffer",
               kTarget[] = "render target", kDepth[] = "depth", kClear[] = "clear",
               kPresent[] = "present", kShaders[] = "shaders", kMaterial[] = "material",
               kState143[] = "state143", kState137[] = "state137", kState139[] = "state139",
               kState159[] = "state159", kClearScreen[] = "clear screen", kReset[] = "state reset",
               kPresentFrame[] = "present frame", kKind3[] = "kind3", kApply[] = "apply",
               kFade[] = "fade", kBatch[] = "batch draw", kHeapMap[] = "heap map",
               kObjects[] = "objects", kEmpty[] = "diagnostic", kDevice26790[] = "26790",
               kDevice267A0[] = "267A0", kOption[] = "present option", kVibration[] = "vibration",
               kViewCreate[] = "view create", kBatchMode[] = "batch mode",
               kBatchAdd[] = "batch add", kBatchRemove[] = "batch remove", kViewCall[] = "view",
               kRelease[] = "release", kDrawNow[] = "draw now", kDelete[] = "delete";

class FrameTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_calls.clear();
    guest::Write32(kFrameCounter, 0);  // counts the frames of the whole process
    RegisterGuest(0x13A410, Fake<kController, 2, 8, 0>);
    RegisterGuest(0xF0390, Fake<kCreate, 6, 24, 0>);
    // Three different surface values, so a test can tell which one was stored in which word.
    RegisterGuest(0xEB180, Fake<kBack, 1, 4, 0x80001000>);
    RegisterGuest(0xEB1D0, Fake<kTarget, 0, 0, 0x80002000>);
    RegisterGuest(0xEB1F0, Fake<kDepth, 0, 0, 0x80003000>);
    RegisterGuest(0xEAAC0, Fake<kClear, 6, 24, 0>);
    RegisterGuest(0xEF4D0, Fake<kPresent, 1, 4, 0>);
    RegisterGuest(0xDCE50, Fake<kShaders, 0, 0, 0>);
    RegisterGuest(0xEAFD0, Fake<kMaterial, 0, 4, 0>);
    RegisterGuest(0xEE5C0, Fake<kState143, 1, 4, 0>);
    RegisterGuest(0xED970, Fake<kState137, 1, 4, 0>);
    RegisterGuest(0xED850, Fake<kState139, 1, 4, 0>);
    RegisterGuest(0xED6F0, Fake<kState159, 1, 4, 0>);
    RegisterGuest(kWriteMethod, WriteMethod);
    RegisterGuest(0x16C50, Fake<kClearScreen, 1, 0, 0>);
    RegisterGuest(0x16C80, Fake<kReset, 0, 0, 0>);
    RegisterGuest(0x26C60, Fake<kPresentFrame, 1, 0, 0>);
    RegisterGuest(0x13580, Fake<kKind3, 5, 0, 0>);
    RegisterGuest(0x143F0, Fake<kApply, 1, 0, 0>);
    RegisterGuest(0x28560, Fake<kFade, 0, 0, 0>);
    RegisterGuest(0x28A10, Fake<kBatch, 0, 0, 0>);
    RegisterGuest(0x7A2B0, Fake<kHeapMap, 3, 0, 0>);
    RegisterGuest(0x13320, Fake<kObjects, 0, 0, 0>);
    // This routine and sub_000B9FC0 are linked by name, so their fakes go in through the pointers
    // rather than RegisterGuest.
    g_empty_routine = Fake<kEmpty, 0, 0, 0>;
    RegisterGuest(0x26790, Fake<kDevice26790, 1, 0, 0>);
    RegisterGuest(0x267A0, Fake<kDevice267A0, 1, 0, 0>);
    RegisterGuest(0x26A00, Fake<kOption, 1, 0, 0>);
    RegisterGuest(0x135E0, Fake<kViewCreate, 0, 0, kView>);
    for (uint32_t a : {0x135B0u, 0x13550u, 0x134A0u, 0x13430u, 0x13520u, 0x13470u, 0x13360u,
                       0x13340u, 0x14070u, 0x133F0u, 0x13420u})
      RegisterGuest(a, Fake<kViewCall, 0, 0, 0>);
    RegisterGuest(0x28660, Fake<kBatchMode, 3, 0, 0>);
    RegisterGuest(0x289A0, Fake<kBatchAdd, 1, 0, 0>);
    RegisterGuest(0x289C0, Fake<kBatchRemove, 1, 0, 0>);
    RegisterGuest(0x52000, Fake<kRelease, 1, 0, 0>);
    RegisterGuest(0x52010, Fake<kDelete, 1, 0, 0>);
    RegisterGuest(kTaskHandler, DrawingTask);
    // Empty layers for the layer walk.
    guest::Write32(game::entries::kLayerHeads, Scratch() + 0x8000);
    guest::Write32(game::entries::kListHeads, Scratch() + 0x9000);
    g_display_frame = Fake<kDrawNow, 2, 0, 0>;
  }

  // The game memory block with the GameHeap and the task ring.
  void StartGameSide() {
    // Tests in one process share guest memory, so the block is rewound before the heap and the
    // ring are set up again.
    harness::RewindGameMemoryBlock();
    CallCdecl(sub_00033AA0);
    CallCdecl(sub_00079530, {0x1200000});
    CallCdecl(sub_0007BE30);
  }

  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : g_calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(FrameTest, SystemInitPreparesTheDeviceAndContinuesIntoTheStartUpStretch) {
  // The service thread it starts runs for the rest of the process, and the
  // dispatch rebuilds of later tests' set-ups must not race its calls.
  harness::InFreshProcess([this] {
    RegisterGuest(kServiceRoutine, &ServiceParks);
    // With every byte at 0xCC, the fields expected as 0 prove that the code wrote them.
    guest::Fill(kPresentParameters, 0xCC, kPresentParameterBytes);
    CallCdecl(sub_00079500);
    const uint32_t fields[][2] = {{0, 640}, {4, 480},   {8, 6},      {12, 2}, {16, 0}, {20, 1},
                                  {32, 1},  {36, 0x2A}, {40, 0x100}, {44, 0}, {48, 1}, {64, 0}};
    for (const auto& f : fields)
      EXPECT_EQ(guest::Read32(kPresentParameters + f[0]), f[1]) << "+" << f[0];
    EXPECT_EQ(guest::Read32(kLibraryFlag), 1u);
    EXPECT_EQ(guest::Read32(kBackBuffer), 0x80001000u);
    EXPECT_EQ(guest::Read32(kRenderTarget), 0x80002000u);
    EXPECT_EQ(guest::Read32(kDepthSurface), 0x80003000u);
    EXPECT_NE(guest::Read32(game::memory_block::kReserved), 0u);
    // The comparison is exact, so an added, missing or reordered call fails. The present falls
    // between two clears, and the start-up stretch's writes come after all the device state.
    const std::vector<std::string> expected = {
        "controller 0 0", "create device 0 1 0 40 9BF8E0 9BED70", "back buffer 0", "render target",
        "depth", "clear 0 0 F3 0 3F800000 0", "present 0", "clear 0 0 F3 0 3F800000 0", "shaders",
        "material", "state143 1", "method 40354 203", "method 4035C 1", "method 40310 0",
        "state137 0", "state139 1B02", "state159 0",
        // the start-up stretch
        "method 40304 1", "method 40344 302", "method 40348 303"};
    EXPECT_EQ(g_calls, expected);
    for (uint32_t a : {0xFA400u, 0xFA410u, 0xFA480u, 0xFA490u, 0xFA500u, 0xFA510u})
      EXPECT_EQ(guest::Read32(a), 1u) << std::hex << a;
    EXPECT_EQ(guest::Read32(0xFA634), 0x203u);
    EXPECT_EQ(guest::Read32(0xFA650), 1u);
    EXPECT_EQ(guest::Read32(kStateFlags) & 0x3A01u, 0x3A01u);
    EXPECT_NE(guest::Read32(kServiceEvent), 0u);
    EXPECT_NE(guest::Read32(kServiceThread), 0u);
    EXPECT_EQ(guest::Read32(d3d::kVerticalBlankCallback), kBlankCallback);
    // The limit turns a thread that never starts into a failed check instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g_service_runs && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(g_service_runs) << "the service thread starts its routine";
  });
}

TEST_F(FrameTest, FrameBeginResetsTheOverlaysFrameState) {
  StartGameSide();
  const uint32_t list = Scratch() + 0x1000, start = Scratch() + 0x2000, record = Scratch() + 0x3000;
  guest::Fill(list, 0, 64);  // scratch memory keeps what earlier tests wrote
  // Base and cursor start 0x80 apart, matching the used count, so the rewind of the cursor is
  // visible.
  guest::Write32(kFramePoolBase, 0x123400);
  guest::Write32(kFramePoolCursor, 0x123480);
  guest::Write32(kFramePoolUsed, 0x80);
  guest::Write32(kFramePoolItems, 3);
  guest::Fill(kSpriteLayers, 0x11, kSpriteLayerBytes);
  guest::Write32(kOverlayRecord, record);
  // All ones, so the later checks show that the word at +4 is cleared and that only bit 0 of the
  // first byte is: 0xFF becomes 0xFE.
  guest::Fill(record, 0xFF, 20);
  guest::Write32(kOverlayWord, 5);
  guest::Write32(kOverlayWordB0, 6);
  // The rounds without a list must come first: they expect the word at +12 to be still 0, and the
  // rounds with a list copy 7 into it from +20.
  for (bool with_list : {false, true}) {
    for (uint32_t suppress : {0u, 1u}) {
      guest::Write32(kDisplayList, with_list ? list : 0);
      guest::Write32(list + 40, start);
      guest::Write32(list + 44, start + 300);
      guest::Write32(list + 20, 7);
      guest::Write32(list + 24, 8);
      guest::Write32(list + 28, 9);
      guest::Write8(start, 0xAB);
      guest::Write32(kSuppressDisplayList, suppress);
      const uint32_t frames = guest::Read32(kFrameCounter);
      EXPECT_EQ(CallCdecl(sub_000791D0), 0u);
      EXPECT_EQ(guest::Read32(kFrameCounter), frames + 1);
      EXPECT_EQ(guest::Read32(kFramePoolCursor), 0x123400u);
      EXPECT_EQ(guest::Read32(kFramePoolUsed), 0u);
      EXPECT_EQ(guest::Read32(kFramePoolItems), 0u);
      for (uint32_t i = 0; i < kSpriteLayerBytes; i += 4)
        EXPECT_EQ(guest::Read32(kSpriteLayers + i), 0u);
      EXPECT_EQ(guest::Read32(kDisplayList), with_list ? list : 0u);
      // The position at +44 goes from start + 300 back to the start held at +40, but only when
      // kDisplayList names the list; with 0 there it stays.
      EXPECT_EQ(guest::Read32(list + 44), with_list ? start : start + 300);
      EXPECT_EQ(guest::Read32(list + 12), with_list ? 7u : 0u);
      // The first byte is cleared only with a list and no suppression; otherwise 0xAB stays.
      EXPECT_EQ(guest::Read8(start), with_list && suppress == 0 ? 0u : 0xABu);
      EXPECT_EQ(guest::Read32(record + 4), 0u);
      EXPECT_EQ(guest::Read8(record), 0xFEu);
      EXPECT_EQ(guest::Read32(kOverlayWord), 0u);
      EXPECT_EQ(guest::Read32(kOverlayWordB0), 0u);
      EXPECT_EQ(guest::Read32(random_numbers::kSeedSelector), random_numbers::kGameplaySeed);
    }
  }
  // The log holds all four rounds, so the frame begin clears the screen but presents in none of
  // them.
  EXPECT_EQ(Calls("clear screen").front(), "clear screen 0");
  EXPECT_TRUE(Calls("present frame").empty());
}

// Task 27 runs inside the frame begin and task 3 does not: the cosmetic seed moves one step and
// the gameplay seed stays at 1. The range 0 to 25 then runs task 3 and leaves out 27, so the
// gameplay seed moves one step as well.
TEST_F(FrameTest, TasksOfTheFrameBeginDrawOnTheCosmeticSeed) {
  StartGameSide();
  ASSERT_NE(CallCdecl(sub_0007BD30, {27, kTaskHandler, 8}), 0u);
  ASSERT_NE(CallCdecl(sub_0007BD30, {3, kTaskHandler, 8}), 0u);
  guest::Write32(random_numbers::kGameplaySeed, 1);
  guest::Write32(random_numbers::kCosmeticSeed, 1);
  CallCdecl(sub_000791D0);
  EXPECT_EQ(guest::Read32(random_numbers::kGameplaySeed), 1u);
  // One step from 1 is 214013 + 2531011 = 2745024; a second draw would give another value.
  EXPECT_EQ(guest::Read32(random_numbers::kCosmeticSeed), 1u * 214013u + 2531011u);
  // The rest of the frame's tasks run on the gameplay seed.
  CallCdecl(sub_0007BE80, {0, 25});
  EXPECT_EQ(guest::Read32(random_numbers::kGameplaySeed), 1u * 214013u + 2531011u);
  CallCdecl(sub_000791B0);
  EXPECT_EQ(guest::Read32(random_numbers::kSeedSelector), random_numbers::kGameplaySeed);
}

TEST_F(FrameTest, AWholeFramePresentsBetweenTheTwoHalves) {
  StartGameSide();
  CallCdecl(sub_00079220);
  const std::vector<std::string> order = {"clear screen 0", "state reset", "present frame 0",
                                          "diagnostic"};
  std::vector<std::string> seen;
  for (const std::string& c : g_calls)
    if (std::find(order.begin(), order.end(), c) != order.end()) seen.push_back(c);
  EXPECT_EQ(seen, order);
  EXPECT_EQ(guest::Read32(kFrameCounter), 1u);
}

TEST_F(FrameTest, PanelsFollowTheDebugLevelAndTheirOption) {
  guest::Write32(kOverlayView, kView);
  // Panel 1 needs level 1 and panel 2 level 2, and both need option 0x40. Flag 4 alone drops the
  // layer; flags 5 drops panel 1 as well but leaves panel 2.
  const struct {
    int16_t level;
    uint8_t options;
    uint32_t flags;
    bool panel1, panel2, layer;
  } cases[] = {
      {0, 0x40, 0, false, false, true}, {1, 0x40, 0, true, false, true},
      {2, 0x40, 0, true, true, true},   {5, 0x40, 0, true, true, true},
      {2, 0x00, 0, false, false, true}, {1, 0x00, 0, false, false, true},
      {2, 0x40, 5, false, true, false}, {0, 0x40, 4, false, false, false},
  };
  for (const auto& c : cases) {
    g_calls.clear();
    guest::Write16(kDebugLevel, static_cast<uint16_t>(c.level));
    guest::Write8(kDebugOptions, c.options);
    CallCdecl(sub_000794E0, {c.flags});
    SCOPED_TRACE(::testing::Message() << c.level << " " << int(c.options) << " " << c.flags);
    // "batch draw" stands for panel 1, "heap map" for panel 2 and "objects" for the layer.
    EXPECT_EQ(!Calls("batch draw").empty(), c.panel1);
    EXPECT_EQ(Calls("heap map"), c.panel2 ? std::vector<std::string>{"heap map 9C1240 14 1C6"}
                                          : std::vector<std::string>{});
    EXPECT_EQ(!Calls("objects").empty(), c.layer);
    if (c.panel1) {
      EXPECT_EQ(Calls("kind3").front(), "kind3 9A7000 C3DE8000 420C0000 C1A00000 441B0000");
    }
  }
}

TEST_F(FrameTest, TheLayerIsMadeAndReleasedWithItsView) {
  StartGameSide();
  CallCdecl(sub_00079440);
  EXPECT_EQ(guest::Read32(kOverlayView), kView);
  EXPECT_EQ(Calls("batch"),
            (std::vector<std::string>{"batch mode 2 1 0", "batch add 795E0", "batch add 286C0"}));
  const uint32_t descriptor = Scratch() + 0x100;
  // The view's first word leads to a descriptor; at 40 + 8 and 40 + 12 in it lie the two routines
  // that the release calls, here faked as "release" and "delete".
  guest::Write32(kView, descriptor);
  guest::Write32(descriptor + 40 + 8, 0x52000);
  guest::Write32(descriptor + 40 + 12, 0x52010);
  // The count at +4 is 16 bits. 3 becomes 2 and neither routine runs; 0 goes to 0xFFFF and both
  // run; 0xFFFF is not lowered further, yet both run again.
  for (uint16_t count : {3, 0, 0xFFFF}) {
    g_calls.clear();
    guest::Write16(kView + 4, count);
    CallCdecl(sub_00079480);
    EXPECT_EQ(Calls("batch remove"),
              (std::vector<std::string>{"batch remove 795E0", "batch remove 286C0"}));
    EXPECT_EQ(Calls("release").size(), count == 3 ? 0u : 1u) << count;
    EXPECT_EQ(Calls("delete").size(), count == 3 ? 0u : 1u) << count;
    EXPECT_EQ(guest::Read16(kView + 4),
              count == 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count - 1));
    // The word keeps the address even after the delete call, so a nonzero kOverlayView does not
    // mean that the view still exists.
    EXPECT_EQ(guest::Read32(kOverlayView), kView);
  }
}

std::atomic<bool> g_halting{false};

// The last call GameHalt makes before it waits.
void LastDiagnostic(X86Context& ctx, uint8_t*) {
  // Other calls to the routine may pass through here too; only one with 1 as its second word sets
  // the flag.
  if (guest::Arg(ctx, 1) == 1) g_halting.store(true);
  guest::Return(ctx);
}

void HaltRunner(X86Context& ctx, uint8_t*) {
  guest::Call(ctx, sub_00079520);
  // Reached only if GameHalt comes back, so this text in the log is the failure sign.
  g_calls.push_back("returned");
  guest::Return(ctx);
}

TEST_F(FrameTest, GameHaltNeverReturns) {
  StartGameSide();
  g_empty_routine = LastDiagnostic;
  constexpr uint32_t kRunner = 0x53000;
  RegisterGuest(kRunner, HaltRunner);
  g_halting.store(false);
  // The halt gets a guest thread of its own, as it would otherwise hold up the test for good.
  const uint32_t thread = CallStdcall(sub_000DFA92, {0, 0, kRunner, 0, 0, 0});
  ASSERT_NE(thread, 0u);
  const auto start = std::chrono::steady_clock::now();
  while (!g_halting.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(g_halting.load());
  // That a call never returns cannot be proved, only watched for a while after the last
  // diagnostic.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "returned"), 0);
  // The halt presents two frames before it waits.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "present frame 0"), 2);
}

}  // namespace

namespace {

TEST_F(FrameTest, TheLoadingScreenHookDrawsAFrameWhenItsBitAloneIsSet) {
  StartGameSide();
  // The rule is (flags & 0x14) == 0x10: 0x10 and 0x11 draw, while 0x14 does not because bit 0x04
  // blocks it. Bit 0 has no say in whether a frame is drawn.
  for (uint8_t flags : {0x00, 0x04, 0x14, 0x10, 0x11}) {
    g_calls.clear();
    guest::Write8(kGameFlags, flags);
    CallCdecl(sub_000795B0);
    EXPECT_EQ(Calls("present frame").size(), (flags & 0x14) == 0x10 ? 1u : 0u) << int(flags);
    // With bit 0 the layer is the display list, drawn at once.
    EXPECT_EQ(Calls("draw now"), flags == 0x11 ? std::vector<std::string>{"draw now 0 2"}
                                               : std::vector<std::string>{});
  }
}

}  // namespace
