// The load and save step groups over the scripted unit, with the message
// screen replaced by a recorder of (id, flags).
#include <algorithm>
#include <utility>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/steps.h"
#include "tests/game-save-dialogs/storage_fake.h"

namespace {
// Drives the load, save, fallback and new-save step groups frame by frame against the scripted
// unit, on a guest heap the fixture builds afresh for each test. Run hands a group the state word
// kept in the dialog record until the group returns a result or closes; the group moves that word
// on itself. The tests then judge the result, the message word, the calls the unit counted, the
// block it holds and the notices gathered here. Several also check that the heap's free figure is
// back where SetUp left it.
std::vector<std::pair<uint32_t, uint32_t>> g_shown;
}  // namespace

// One call adds one entry, so counting the entries of an id tells for how many frames its notice
// was shown.
extern "C" void sub_000BA990(X86Context& ctx, uint8_t*) {
  g_shown.emplace_back(guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

namespace save_dialogs_test {
namespace {

using game::heap::kGameHeap;

class StepsTest : public SaveDialogsTest {
 protected:
  void SetUp() override {
    // The base goes first: it maps the image range the dialog words are written to and resets the
    // unit, which would wipe a unit_record set earlier.
    SaveDialogsTest::SetUp();
    g_shown.clear();
    // The dialog words outlive a test in the process: an earlier test's
    // flags would change how long this one's notices stay up.
    for (uint32_t word : {kModalBusy, kDialogFlags, kWorkBlock, kLoadBuffer, kSaveBuffer,
                          kFallbackBuffer, kNewSaveBuffer, kLoaderFlags, kPadWord})
      guest::Write32(word, 0);
    // The heap takes the first 0x80000 bytes of scratch; the unit's record at 0xF0000 lies past
    // its end, so no allocation can overwrite it.
    CallCdecl(sub_00079F50, {kGameHeap, Scratch(), 0x80000});
    work_ = CallCdecl(sub_00079FF0, {kGameHeap, kWorkBlockBytes});
    guest::Fill(work_, 0xFF, kWorkBlockBytes);
    record_ = CallCdecl(sub_00079FF0, {kGameHeap, kRecordBytes});
    guest::Fill(record_, 0, kRecordBytes);
    unit().unit_record = Scratch() + 0xF0000;
    // A marker value: a finished save must leave it in kUnitStamp. RegisterStorage sets
    // unit_record back to 0, so a test that calls it again cannot expect this stamp.
    guest::Write32(unit().unit_record + 0x24, 0x5EED);
    WriteGroupTables();
    RegisterSaveImage();
    // Measured last, because the work block and the record stay allocated for the whole test; an
    // earlier figure would never be reached again.
    free_ = CallCdecl(sub_0007A1D0, {kGameHeap});
  }

  // Runs the group from its step 0 at `base` until it returns a result or
  // closes; returns the result and counts the frames.
  uint32_t Run(X86Function group, uint32_t base, int limit = 2000) {
    guest::Write32(record_, base);
    for (frames_ = 1; frames_ <= limit; ++frames_) {
      const uint32_t state = guest::Read32(record_);
      if (state == kClosingState) return 0;
      // The group takes a step number, not the state: state 0x73 with base 0x71 is step 2. The
      // state is read anew each frame because the group advances by writing it.
      const uint32_t r = CallCdecl(group, {record_, state - base, Message(), work_});
      if (r != 0) return r;
    }
    // Differs from the 0 of a closing group, so a group that never ends fails the test's
    // expectation instead of hanging it.
    return 0xDEAD;
  }
  uint32_t Message() { return record_ + record::kMessage; }
  std::vector<uint8_t> Image() {
    std::vector<uint8_t> b(kSaveImageBytes);
    guest::ReadBytes(kSaveImage, b.data(), b.size());
    return b;
  }
  void FillImage(uint8_t seed) {
    // Seed 3 gives 3, 10, 17 and so on, wrapping at 256. Two different seeds differ at every byte,
    // so an image left over from one cannot pass for the other.
    for (uint32_t i = 0; i < kSaveImageBytes; ++i) guest::Write8(kSaveImage + i, seed + i * 7);
  }
  int Shown(uint32_t id) {
    int n = 0;
    for (auto& [shown, flags] : g_shown) n += shown == id;
    return n;
  }
  void ExpectHeapAsBefore() { EXPECT_EQ(CallCdecl(sub_0007A1D0, {kGameHeap}), free_); }

  uint32_t work_ = 0, record_ = 0, free_ = 0;
  int frames_ = 0;
};

TEST_F(StepsTest, SaveThenLoadRestoresTheImageByteForByte) {
  FillImage(3);
  const std::vector<uint8_t> saved = Image();
  EXPECT_EQ(Run(sub_000BBC00, 0x71), 0u);
  EXPECT_EQ(unit().Calls(unit::kClose), 1);
  EXPECT_EQ(guest::Read32(kUnitStamp), 0x5EEDu);
  EXPECT_EQ(Shown(31), 60);

  // The stored block: the image, 0xFF fill, the little-endian sum at 16380.
  const auto& stored = unit().stored;
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), stored.begin()));
  for (uint32_t i = kSaveImageBytes; i < 16380; ++i) ASSERT_EQ(stored[i], 0xFF) << i;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 16380; ++i) sum += stored[i];
  // 16380 bytes of at most 255 add up to no more than 4176900, so the sum cannot overflow. The top
  // byte is widened before its shift to keep the arithmetic unsigned.
  EXPECT_EQ(
      stored[16380] | stored[16381] << 8 | stored[16382] << 16 | uint32_t(stored[16383]) << 24,
      sum);

  // Overwrites the image, so the match below can only come from the load putting the stored bytes
  // back.
  FillImage(90);
  guest::Write32(kDialogFlags, kOverwriteConfirmed);
  g_shown.clear();
  EXPECT_EQ(Run(sub_000BB880, 0x61), 0u);
  EXPECT_EQ(Image(), saved);
  EXPECT_EQ(guest::Read32(kDialogFlags) & kOverwriteConfirmed, 0u);
  EXPECT_EQ(Shown(26), 60);
  EXPECT_EQ(guest::Read32(kLoadBuffer), 0u);
  ExpectHeapAsBefore();
}

TEST_F(StepsTest, WrongSumIsRefusedAndTheImageIsLeftAlone) {
  EXPECT_EQ(Run(sub_000BBC00, 0x71), 0u);
  // Flipping one bit moves the byte sum by 64 up or down, while the stored sum stays as it was.
  unit().stored[500] ^= 0x40;
  FillImage(9);
  const std::vector<uint8_t> before = Image();
  EXPECT_EQ(Run(sub_000BB880, 0x61), result::kLoadFailed);
  EXPECT_EQ(guest::Read32(Message()), message::kBadSave);
  // An unchanged image shows that the sum is checked before anything is restored.
  EXPECT_EQ(Image(), before);
  ExpectHeapAsBefore();
}

TEST_F(StepsTest, PendingTransfersGiveUpOnTheSixHundredthAnswer) {
  struct Case {
    X86Function group;
    uint32_t base, last_status, want;
  };
  // A read still pending with status 26 at the end is a bad save.
  for (const Case& c : {Case{sub_000BBC00, 0x71, 2, 16}, Case{sub_000BB880, 0x61, 2, 16},
                        Case{sub_000BB880, 0x61, 26, 14}}) {
    // Starts the call counts from zero for each case; otherwise the 601 calls of one read case
    // would add to the next.
    RegisterStorage();
    unit().statuses = {0};
    std::vector<uint32_t> pending(599, 2);
    unit().statuses.insert(unit().statuses.end(), pending.begin(), pending.end());
    unit().statuses.push_back(2);  // the 600th answer
    // Read once the 601 scripted words are used up. The two read cases differ only here yet end in
    // 16 and 14, so the group asks for the status again after giving up.
    unit().status = c.last_status;
    EXPECT_EQ(Run(c.group, c.base), c.want);
    const X86Function op = c.group == sub_000BBC00 ? unit::kWrite : unit::kRead;
    EXPECT_EQ(unit().Calls(op), 601);  // the start and 600 continuing calls
    EXPECT_EQ(guest::Read32(kSaveBuffer) | guest::Read32(kLoadBuffer), 0u);
    ExpectHeapAsBefore();
  }
}

TEST_F(StepsTest, QuickNoticesLastTenFrames) {
  // Set after SetUp, which clears the flags. With it notice 31 stays for 10 frames instead of the
  // 60 of an ordinary save.
  guest::Write32(kDialogFlags, kQuickNotices);
  EXPECT_EQ(Run(sub_000BBC00, 0x71), 0u);
  EXPECT_EQ(Shown(29), 9 + 2);  // nine waiting frames, then the write's two
  EXPECT_EQ(Shown(31), 10);
}

TEST_F(StepsTest, FailuresEndCleanly) {
  struct Case {
    const char* what;
    X86Function group;
    uint32_t base;
    uint32_t save_size, missing, start_status, want, message;
  };
  // Both size cases must be refused before a transfer: 0x10004 is 65540 bytes, while the fake's
  // own block holds 16384.
  const Case cases[] = {
      {"size too small", sub_000BBC00, 0x71, 100, 0, 0, 16, 67},
      {"size past the work block", sub_000BB880, 0x61, 0x10004, 0, 0, 16, 67},
      {"unit missing", sub_000BBC00, 0x71, 16384, 1, 0, 1, 0},
      {"write refused", sub_000BBC00, 0x71, 16384, 0, 5, 16, 0},
      {"read of no save", sub_000BB880, 0x61, 16384, 0, 26, 14, 64},
  };
  for (const Case& c : cases) {
    RegisterStorage();
    unit().save_size = c.save_size;
    unit().missing = c.missing;
    unit().statuses = {c.start_status};
    // The record is shared by all cases, so the 67 of the size cases would otherwise still be
    // there when a later case expects 0.
    guest::Write32(Message(), 0);
    EXPECT_EQ(Run(c.group, c.base), c.want) << c.what;
    EXPECT_EQ(guest::Read32(Message()), c.message) << c.what;
    EXPECT_EQ(guest::Read32(kSaveBuffer) | guest::Read32(kLoadBuffer), 0u) << c.what;
    ExpectHeapAsBefore();
  }
}

TEST_F(StepsTest, FallbackHandsOverOnlyWhenTheSaveFolderExists) {
  // Static because a lambda used as a plain function pointer cannot capture; the loop changes the
  // answer through it.
  static uint32_t s_free_blocks;
  FreeBlocksRoutine() = [](X86Context& ctx, uint8_t*) {
    guest::Write32(guest::Arg(ctx, 1), s_free_blocks);
    ctx.eax = 0;
    guest::Return(ctx);
  };
  struct Case {
    uint32_t exists, free_blocks, result, state, message;
  };
  // Hand-over to the new-save steps (0x53), or straight to its report of
  // no room (0x5D); with no save folder the group fails instead.
  for (const Case& c : {Case{1, 0, 0, 0x5D, 59}, Case{1, 2, 0, 0x53, 0}, Case{0, 2, 16, 0x72, 0}}) {
    RegisterStorage();
    // The first status query answers 5, which keeps the fallback from simply writing over the
    // save; later queries answer 0.
    unit().statuses = {5};
    guest::Write32(0x9A41C8, c.exists);
    s_free_blocks = c.free_blocks;
    guest::Write32(record_, 0x71);
    // Steps are called one by one rather than through Run, which would feed the new state back to
    // this group: 0x53 lies below the base 0x71, so the step number would wrap around.
    EXPECT_EQ(CallCdecl(sub_000BBF40, {record_, 0, Message(), work_}), 0u);
    EXPECT_EQ(CallCdecl(sub_000BBF40, {record_, 1, Message(), work_}), c.result);
    EXPECT_EQ(guest::Read32(record_), c.state);
    // The test does not clear this word between cases, so the 0 after the first case's 59 has to
    // come from the group.
    EXPECT_EQ(guest::Read32(Message()), c.message);
    EXPECT_EQ(guest::Read32(kFallbackBuffer), 0u);
    EXPECT_EQ(unit().Calls(unit::kCreateSave) + unit().Calls(unit::kDeleteSave), 0);
    ExpectHeapAsBefore();
  }
}

TEST_F(StepsTest, FallbackWritesOverAnExistingSave) {
  FillImage(11);
  const std::vector<uint8_t> saved = Image();
  // With no script each status query answers 0, so the fallback stays in its own steps and closes,
  // without the hand-over of the test above.
  EXPECT_EQ(Run(sub_000BBF40, 0x71), 0u);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), unit().stored.begin()));
  EXPECT_EQ(Shown(31), 60);
  EXPECT_EQ(unit().Calls(unit::kClose), 1);
  ExpectHeapAsBefore();
}

class NewSaveTest : public StepsTest {
 protected:
  void SetUp() override {
    StepsTest::SetUp();
    // Must follow the base SetUp, which zeroes the pad word. The answer stays held down for every
    // frame of the run.
    guest::Write32(kPadWord, kPadYes | kPadConfirm);
  }
};

TEST_F(NewSaveTest, DecliningCreatesNothing) {
  guest::Write32(kPadWord, kPadNo | kPadConfirm);
  EXPECT_EQ(Run(sub_000BC460, 0x51), 0u);
  // Run also returns 0 when a group closes, so this confirms that declining led to the closing
  // state.
  EXPECT_EQ(guest::Read32(record_), kClosingState);
  EXPECT_EQ(unit().Calls(unit::kCreateSave), 0);
  EXPECT_GE(unit().Calls(unit::kWaitPending), 1);
}

TEST_F(NewSaveTest, CreatedSaveHoldsASealedBlock) {
  FillImage(21);
  const std::vector<uint8_t> saved = Image();
  EXPECT_EQ(Run(sub_000BC460, 0x51), result::kDone);
  EXPECT_EQ(unit().Calls(unit::kCreateSave), 1);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), unit().stored.begin()));
  EXPECT_EQ(Shown(37), 1);
  EXPECT_EQ(guest::Read32(kUnitStamp), 0x5EEDu);
  ExpectHeapAsBefore();
}

TEST_F(NewSaveTest, FailuresDeleteOnlyWhatTheyCreated) {
  // Status words read in turn: free space, create, close, write start,
  // write, finish.
  struct Case {
    const char* what;
    std::vector<uint32_t> statuses;
    uint32_t later_status, save_exists;
    int deletes;
    uint32_t message;
  };
  // In "write fails" the free space, create, close and write start read 0 and the write reads 3,
  // so the new save is deleted once. With an earlier save present the same failure deletes
  // nothing, and neither does a unit that fails to settle once the block is written.
  const Case cases[] = {
      {"no room", {18}, 0, 0, 0, 59},
      {"create refused", {0, 1}, 0, 0, 0, 5},
      {"close fails", {0, 0, 1}, 0, 0, 1, 67},
      {"write cannot start", {0, 0, 0, 1}, 0, 0, 1, 67},
      {"write fails", {0, 0, 0, 0, 3}, 0, 0, 1, 67},
      {"write fails over an earlier save", {0, 0, 0, 0, 3}, 0, 1, 0, 67},
      {"unit never settles after the write", {0, 0, 0, 0, 0}, 1, 0, 0, 67},
  };
  for (const Case& c : cases) {
    RegisterStorage();
    unit().statuses = c.statuses;
    unit().status = c.later_status;
    // Every plain operation returns 5, and "create refused" expects that same 5 as its message;
    // the other failures turn into ids of their own.
    unit().result = 5;
    guest::Write32(0x9A41C8, c.save_exists);
    EXPECT_EQ(Run(sub_000BC460, 0x51), result::kShow) << c.what;
    EXPECT_EQ(unit().Calls(unit::kDeleteSave), c.deletes) << c.what;
    EXPECT_EQ(guest::Read32(Message()), c.message) << c.what;
    EXPECT_EQ(guest::Read32(kNewSaveBuffer), 0u) << c.what;
    ExpectHeapAsBefore();
  }
  // A block size the work block cannot hold is refused before the create.
  RegisterStorage();
  unit().save_size = 0x20000;
  EXPECT_EQ(Run(sub_000BC460, 0x51), result::kShow);
  EXPECT_EQ(unit().Calls(unit::kCreateSave), 0);
  EXPECT_EQ(guest::Read32(Message()), 67u);
}

}  // namespace
}  // namespace save_dialogs_test
