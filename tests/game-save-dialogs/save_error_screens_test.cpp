// The save flows' error screens as the save flows meet them: the delete
// offered on a screen happens only on a confirmed yes, and the screen that
// names a storage problem without a question ends on a confirm. The screens
// belong to a neighbouring part of the dialogs; these tests run once it is
// linked in.
#include <algorithm>
#include <utility>
#include <vector>

#include "game/save_dialogs/steps.h"
#include "runtime/cpu/dispatch.h"
#include "tests/game-save-dialogs/storage_fake.h"

namespace {
std::vector<std::pair<uint32_t, uint32_t>> g_shown;
}  // namespace

extern "C" void sub_000BA990(X86Context& ctx, uint8_t*) {
  g_shown.emplace_back(guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

namespace save_dialogs_test {
namespace {

constexpr uint32_t kSaveErrorSteps = 0xBD180;

class SaveErrorScreensTest : public SaveDialogsTest {
 protected:
  void SetUp() override {
    SaveDialogsTest::SetUp();
    if (dispatch::Find(kSaveErrorSteps) == nullptr)
      GTEST_SKIP() << "the save error screens are not linked in";
    g_shown.clear();
    // Steps 0, 1, 8, 14 and 15 to their bodies, the rest to the idle one.
    for (uint32_t step = 0; step < 16; ++step) {
      uint32_t entry = 5;
      if (step == 0 || step == 1) entry = step;
      if (step == 8) entry = 2;
      if (step == 14) entry = 3;
      if (step == 15) entry = 4;
      guest::Write8(0xBD580 + step, static_cast<uint8_t>(entry));
    }
    WriteTable(0xBD568, {0xBD1B1, 0xBD203, 0xBD2EB, 0xBD3C3, 0xBD432, 0xBD55E});
    // Step 15's words: 57 to the body that names the problem only.
    for (uint32_t word = 57; word <= 72; ++word) guest::Write8(0xBD58B + word, word == 57 ? 0 : 2);
    WriteTable(0xBD5B8, {0xBD48B, 0xBD4A3, 0xBD537});
    record_ = Scratch();
    guest::Fill(record_, 0, kRecordBytes);
  }
  uint32_t Step(uint32_t step, uint32_t pad) {
    guest::Write32(kPadWord, pad);
    guest::Write32(record_, 0xC1 + step);
    return CallCdecl(dispatch::Find(kSaveErrorSteps), {record_, step, record_ + record::kMessage});
  }

  uint32_t record_ = 0;
};

TEST_F(SaveErrorScreensTest, TheDeleteHappensOnlyOnAConfirmedYes) {
  struct Case {
    uint16_t answer;
    uint32_t pad;
    int deletes;
    bool ends;
  };
  for (const Case& c : {Case{1, 0, 0, false}, Case{0, kPadConfirm, 0, true},
                        Case{0, kPadYes, 0, false}, Case{1, kPadConfirm, 1, true}}) {
    RegisterStorage();
    guest::Write16(record_ + record::kTimer, c.answer);
    guest::Write32(record_ + record::kMessage, 65);
    Step(8, c.pad);
    EXPECT_EQ(unit().Calls(unit::kDeleteSave), c.deletes) << c.answer << " " << c.pad;
    EXPECT_EQ(guest::Read32(record_) == kClosingState, c.ends) << c.answer << " " << c.pad;
  }
}

TEST_F(SaveErrorScreensTest, TheScreenThatOnlyNamesTheProblemEndsOnConfirm) {
  guest::Write32(record_ + record::kMessage, 57);
  Step(15, 0);
  EXPECT_EQ(guest::Read32(record_), 0xC1u + 15);
  EXPECT_GE(std::count_if(g_shown.begin(), g_shown.end(), [](auto& m) { return m.first == 65; }),
            1);
  Step(15, kPadConfirm);
  EXPECT_EQ(guest::Read32(record_), kClosingState);
}

}  // namespace
}  // namespace save_dialogs_test
