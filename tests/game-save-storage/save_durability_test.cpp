// Nothing the player saved is lost to a failed or interrupted save: the
// previous save is set aside until the new one is complete on the disk, and
// a write reaches the save file whole or not at all. A child process that
// ends abruptly stands for a crash; it shares the guest's physical memory,
// so the parent judges only the host files and a fresh reset.
#include <unistd.h>

#include "runtime/hle/xapi/files.h"
#include "tests/game-save-storage/save_storage_fixture.h"

namespace {

using namespace testing_save;
using files_test::ReadHost;

// The write stand-in, replaced: writes the first half of the bytes through
// the real one, then fails (or, in a child, ends the process).
bool& EndInsteadOfFailing() {
  static bool s_end = false;
  return s_end;
}

class SaveDurabilityTest : public SaveStorageTest {
 protected:
  static void InstallHalfWrite() {
    RegisterGuest(ss::system::kWrite, [](X86Context& ctx, uint8_t*) {
      const uint32_t handle = guest::Arg(ctx, 0), buffer = guest::Arg(ctx, 1);
      const uint32_t count = guest::Arg(ctx, 2), done = guest::Arg(ctx, 3);
      guest::Call(ctx, sub_000DEEE8, {handle, buffer, count / 2, done, 0}, {},
                  guest::Convention::kStdcall);
      guest::Call(ctx, sub_000DF204, {handle}, {}, guest::Convention::kStdcall);
      if (EndInsteadOfFailing()) ::_exit(7);
      ctx.eax = 0;
      guest::Return(ctx, 20);
    });
  }

  void SetUp() override {
    SaveStorageTest::SetUp();
    // Registrations outlive a test: an earlier test's half write must not
    // stand in for the real one here.
    RegisterGuest(ss::system::kWrite, sub_000DEEE8);
    Save(old_);
    ASSERT_TRUE(ReadHost(SaveFile()) == old_);
  }

  // The player's previous save, as a fresh start finds it.
  void ExpectPreviousSave() {
    EXPECT_EQ(Reset(), 0);
    EXPECT_EQ(Locate(), 0);
    EXPECT_TRUE(ReadHost(SaveFile()) == old_);
    EXPECT_FALSE(fs::exists(Keeper() / "previous"));
    EXPECT_FALSE(fs::exists(Keeper() / "journal"));
  }

  const std::string old_ = Pattern(kCluster, 'o');
  const std::string new_ = Pattern(kCluster, 'n');
};

TEST_F(SaveDurabilityTest, AProcessEndingAfterAnyStepOfASaveLeavesThePreviousSave) {
  enum Step { kAfterCreate, kDuringWrite, kAfterWrite, kAfterShortClose };
  for (Step step : {kAfterCreate, kDuringWrite, kAfterWrite, kAfterShortClose}) {
    SCOPED_TRACE(step);
    EXPECT_EXIT(
        {
          Reset();
          Create();
          if (step == kDuringWrite) {
            EndInsteadOfFailing() = true;
            InstallHalfWrite();
          }
          if (step >= kDuringWrite) Write(step == kAfterShortClose ? new_.substr(1) : new_);
          if (step == kAfterShortClose) Close();
          ::_exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    ExpectPreviousSave();
  }
}

TEST_F(SaveDurabilityTest, AProcessEndingAfterAFinishedSaveLeavesTheNewSaveAlone) {
  EXPECT_EXIT(
      {
        Save(new_);
        ::_exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_FALSE(fs::exists(Keeper() / "previous"));
  EXPECT_EQ(Reset(), 0);
  EXPECT_TRUE(ReadHost(SaveFile()) == new_);
}

TEST_F(SaveDurabilityTest, AFailedWriteLeavesTheSaveAsItWas) {
  InstallHalfWrite();
  // Into the save file itself.
  ASSERT_EQ(Reset(), 0);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Write(new_), ss::kSystemFailed);
  EXPECT_EQ(Callbacks().back(), (std::pair<uint32_t, int32_t>{1, ss::kSystemFailed}));
  EXPECT_TRUE(ReadHost(SaveFile()) == old_);
  EXPECT_EQ(Close(), 0);
  // Into a new save: the previous one comes back when the game next looks.
  ASSERT_EQ(Create(), 0);
  EXPECT_EQ(Write(new_), ss::kSystemFailed);
  EXPECT_EQ(Close(), 0);
  ExpectPreviousSave();
}

TEST_F(SaveDurabilityTest, ThePreviousSaveStaysAsideWhileTheNewSavesFileIsOpen) {
  ASSERT_EQ(Reset(), 0);
  ASSERT_EQ(Create(), 0);
  EXPECT_TRUE(fs::exists(Keeper() / "previous"));
  EXPECT_EQ(Locate(), 0);
  EXPECT_EQ(ReadHost(SaveFile()), "");
  // Closed short of a cluster: the next look puts the previous save back.
  ASSERT_EQ(Close(), 0);
  ExpectPreviousSave();
}

TEST_F(SaveDurabilityTest, AFailedCreatePutsThePreviousSaveBackAtOnce) {
  RegisterGuest(ss::system::kCreateSave, [](X86Context& ctx, uint8_t*) {
    ctx.eax = 82;
    guest::Return(ctx, 24);
  });
  ASSERT_EQ(Reset(), 0);
  EXPECT_EQ(Create(), ss::kUnusable);
  EXPECT_TRUE(ReadHost(SaveFile()) == old_);
  EXPECT_FALSE(fs::exists(Keeper() / "previous"));
}

TEST_F(SaveDurabilityTest, ADeleteTheGameAsksForIsFinal) {
  ASSERT_EQ(Reset(), 0);
  ASSERT_EQ(Create(), 0);
  EXPECT_EQ(Delete(kFileName), 0);
  EXPECT_FALSE(fs::exists(Keeper() / "previous"));
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(Reset(), 0);
  EXPECT_EQ(Locate(), ss::kMissing);
}

}  // namespace
