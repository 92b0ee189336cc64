// Script programs on the real GameHeap and task manager, with the tables the
// builder writes into the game image's range.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/heap/game_heap.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/script_builder.h"

GUEST_DECLARE(000C5360);
GUEST_DECLARE(000C5570);
GUEST_DECLARE(000C7C30);
GUEST_DECLARE(000C8280);
GUEST_DECLARE(000C83B0);
GUEST_DECLARE(000CAC20);
GUEST_DECLARE(000DBBC0);
GUEST_DECLARE(000DBCC0);
GUEST_DECLARE(000DBDF0);

namespace script_test {

using namespace scriptbuild;

// The family routine at a family's address, for calls that check the stack.
inline X86Function FamilyFunction(uint32_t family) {
  switch (family) {
    case kThreadFamily:
      return sub_000C5360;
    case kProgramFamily:
      return sub_000C5570;
    case kFlowFamily:
      return sub_000C7C30;
    case kMoveFamily:
      return sub_000C8280;
    case kWordFamily:
      return sub_000C83B0;
    case kDebugLevelFamily:
      return sub_000CAC20;
  }
  return nullptr;
}

// Register numbers the tests name.
constexpr uint32_t kWait = 0, kFrameScript = 1, kContext = 1, kOptions = 2, kReason = 3,
                   kEnable = 4, kHandler = 5, kMessage = 6, kTimeStep = 11, kDebugLevel = 12,
                   kTask = 13, kLoopRegister = 20, kCompare = 21, kPc = 22, kStack = 23;
// A block of game globals the scripts write their observations into.
constexpr uint32_t kNotes = 0x9BFB40;

inline uint32_t Note(uint32_t i) {
  return guest::Read32(kNotes + 4 * i);
}
// The operand of note word i, for scripts to write into.
inline Operand NoteOperand(uint32_t i) {
  return Disp(Block(kNotes), static_cast<int32_t>(4 * i));
}

class ScriptTest : public harness::GuestTest {
 protected:
  static constexpr uint32_t kHeapBytes = 0x100000;

  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    uint32_t base = 0, size = 0x200000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    heap_memory_ = base;
    image_ = base + kHeapBytes;
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, heap_memory_, kHeapBytes});
    CallCdecl(sub_0007BE30);
    tables_ = std::make_unique<Tables>();
    img_ = std::make_unique<ScriptImage>(*tables_, image_);
    guest::Fill(kNotes, 0, 64);
    log_start_ = harness::LogText().size();
  }

  // The heap's region goes back to the guest space: a process runs thousands
  // of these tests, and 2 MB each would use the user range up.
  void TearDown() override {
    img_.reset();
    tables_.reset();
    uint32_t base = heap_memory_, size = 0;
    mem::FreeVirtual(base, size, mem::MEM_RELEASE);
    heap_memory_ = image_ = 0;
    GuestTest::TearDown();
  }

  ScriptImage& img() { return *img_; }
  Tables& tables() { return *tables_; }
  uint32_t image() const { return image_; }

  uint32_t LargestFree() { return CallCdecl(sub_0007A140, {game::heap::kGameHeap}); }

  // Calls one family with (env, bank, ip), checking its stack discipline.
  uint32_t Run(uint32_t family, const BareEnvironment& bare, uint32_t bank, uint32_t ip) {
    img().Finish();
    return CallCdecl(FamilyFunction(family), {bare.env, bank, ip});
  }

  // Program helpers over the task's data.
  static uint32_t Env(uint32_t data) { return data + 8; }
  static uint32_t Bank(uint32_t data, uint32_t i) { return guest::Read32(Env(data) + 16) + 96 * i; }
  static uint32_t Reg(uint32_t data, uint32_t i, uint32_t k) {
    return guest::Read32(Bank(data, i) + 4 * k);
  }
  static void SetReg(uint32_t data, uint32_t i, uint32_t k, uint32_t v) {
    guest::Write32(Bank(data, i) + 4 * k, v);
  }
  static bool TaskAlive(uint32_t data) { return tasks::Linked(tasks::NodeOf(data)); }

  uint32_t Start(uint32_t offset = 0) {
    img().Finish();
    return StartProgram(ctx(), image_, offset);
  }
  uint32_t Frame(uint32_t data) { return RunFrame(ctx(), data); }

  // A bare environment in the upper part of the heap's region.
  BareEnvironment Bare(uint32_t n, uint32_t e, uint32_t d) {
    img().Finish();
    return BareEnvironment::Make(image_ + 0x80000, n, e, d, image_);
  }

  // How often `text` appears in what this test logged.
  int LogCount(const std::string& text) const {
    return Count(harness::LogText(), text, log_start_);
  }
  // How often `text` appears in the whole process's log. For lines the
  // program writes once per process: whichever test meets the case first
  // logs it, and no later test (nor a repeat) logs it again.
  static int ProcessLogCount(const std::string& text) { return Count(harness::LogText(), text, 0); }

 private:
  static int Count(const std::string& log, const std::string& text, size_t from) {
    int n = 0;
    for (size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1))
      ++n;
    return n;
  }

  uint32_t heap_memory_ = 0, image_ = 0;
  size_t log_start_ = 0;
  std::unique_ptr<Tables> tables_;
  std::unique_ptr<ScriptImage> img_;
};

// A short-hand for the bodies the tests use, by the guest address the
// routines name them by.
namespace body {
// thread commands
constexpr uint32_t kHalt = 0xC5387, kEnd = 0xC5394, kStopAll = 0xC53AF, kDebugStop = 0xC53FE,
                   kText = 0xC5461, kAcceptMessages = 0xC54F9, kClearShared = 0xC551E;
// flow
constexpr uint32_t kWaitImm = 0xC7C59, kWaitB = 0xC7C8A, kStartImm = 0xC7CCB, kStartB = 0xC7D62,
                   kStopImm = 0xC7E0A, kAwaitImm = 0xC7E61, kJumpPositive = 0xC7EE1,
                   kLoop = 0xC7F15, kCall = 0xC7F40, kJump = 0xC7F54, kReturn = 0xC7FD3,
                   kLoopSetup = 0xC80A1, kLoopEnd = 0xC80D7, kSwitchJump = 0xC80FE,
                   kSwitchCall = 0xC8145, kFlowDefault = 0xC819B;
// words
constexpr uint32_t kWordText = 0xC83D9, kSetCompare = 0xC8427, kAdd = 0xC84EE, kSub = 0xC8539,
                   kCompareAB = 0xC8584, kMove = 0xC85C7, kToAddress = 0xC8603, kToOffset = 0xC8649,
                   kPushAddress = 0xC868F, kPopB = 0xC86CD, kTableRead = 0xC870B,
                   kJumpIfZero = 0xC8793, kJumpIfPositive = 0xC881B, kCallIfZero = 0xC8979,
                   kStartAB = 0xC8B6B, kWordDefault = 0xC8C1D;
// move
constexpr uint32_t kCopy = 0xC829E, kCopyBack = 0xC82CA, kSwap = 0xC82F6, kPush = 0xC832A,
                   kPopCompare = 0xC8358;
// programs
constexpr uint32_t kStartNamedFirst = 0xC5622, kStartNamed = 0xC568B, kStartStackFirst = 0xC56F7,
                   kStartInImageFirst = 0xC5590, kStartInImage = 0xC55D9, kBank0OfTask = 0xC57ED,
                   kTaskOfBank0 = 0xC581D, kOwnTask = 0xC584D, kOwnBank0 = 0xC586B,
                   kBroadcast = 0xC5793, kSend = 0xC58CE, kRunOnce = 0xC57C0;
}  // namespace body

}  // namespace script_test
