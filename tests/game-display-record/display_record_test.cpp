// The display-record setters, the menu value stepper and destroy by id.
#include <gtest/gtest.h>

#include <vector>

#include "game/display_record/display_record.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace game::display_record;

// Runs the setters, the stepper and the destroy routine on a record in guest scratch memory and
// checks the raw fields they leave. Their three guest callees are replaced by Refresh, Find and
// Destroy, which log an argument or hand out entries from a shared countdown. These globals
// outlive a test, so SetUp resets them before it registers the replacements. A test that uses the
// record must first store its address in kCurrentRecord.
std::vector<uint32_t> g_refreshes, g_destroyed;
uint32_t g_entries_left = 0;

void Refresh(X86Context& ctx, uint8_t*) {
  g_refreshes.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}
void Find(X86Context& ctx, uint8_t*) {
  // Made-up handles count down with the entries left: 3 left gives 0x103, then 0x102 and 0x101,
  // and 0 tells the caller to stop.
  ctx.eax = g_entries_left ? 0x100 + g_entries_left : 0;
  guest::Return(ctx);
}
void Destroy(X86Context& ctx, uint8_t*) {
  g_destroyed.push_back(guest::Arg(ctx, 0));
  // Without this step Find would return the same handle for good and the destroy loop would not
  // end.
  --g_entries_left;
  guest::Return(ctx);
}

class DisplayRecord : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_refreshes.clear();
    g_destroyed.clear();
    g_entries_left = 0;
    record_ = Scratch();
    // The 0xAA fill makes stray writes visible and starts the fields nonzero, so a field that
    // reads 0 later was really written.
    guest::Fill(record_, 0xAA, 0x60);
    RegisterGuest(kRefreshCommands, Refresh);
    RegisterGuest(kFindEntry, Find);
    RegisterGuest(kDestroyEntry, Destroy);
  }
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> b(0x60);
    guest::ReadBytes(record_, b.data(), b.size());
    return b;
  }
  uint32_t record_ = 0;
};

TEST_F(DisplayRecord, NothingHappensWithoutACurrentRecord) {
  // The record stays mapped but is not current, so its bytes show whether a routine wrote to it
  // anyway.
  guest::Write32(kCurrentRecord, 0);
  const auto before = Bytes();
  CallCdecl(sub_000C0530, {5, 1});
  CallCdecl(sub_000C0570, {5});
  CallCdecl(sub_000C05F0, {0, guest::F(1), guest::F(2), guest::F(3)});
  CallCdecl(sub_000C0590, {0, guest::F(1), guest::F(2)});
  CallCdecl(sub_000C0660, {5});
  CallCdecl(sub_000C0680, {5});
  CallCdecl(sub_000C06A0, {5});
  CallCdecl(sub_000C06C0, {5});
  CallCdecl(sub_000C0710);
  EXPECT_EQ(CallCdecl(sub_000C06E0, {0xFFFF}), 0u);
  EXPECT_EQ(CallCdecl(sub_000C0700), 0u);
  EXPECT_EQ(Bytes(), before);
  EXPECT_TRUE(g_refreshes.empty());
}

TEST_F(DisplayRecord, FlagsAndBytes) {
  guest::Write32(kCurrentRecord, record_);
  // The flag word takes the argument with bit 0x400 inverted: 0x400 stores 0, and 0x1 below stores
  // 0x401. Nothing of the old 0xAAAA remains.
  CallCdecl(sub_000C0530, {5, 0x400});
  EXPECT_EQ(guest::Read16(record_ + 6), 0);
  EXPECT_EQ(guest::Read16(record_ + 12), 5);
  EXPECT_EQ(guest::Read8(record_ + 10), 0);
  CallCdecl(sub_000C0530, {5, 0x1});
  EXPECT_EQ(guest::Read16(record_ + 6), 0x401);
  // The refresh receives the first argument negated: 5 becomes 0xFFFFFFFB, once for each call.
  EXPECT_EQ(g_refreshes, (std::vector<uint32_t>{0xFFFFFFFB, 0xFFFFFFFB}));
  // This call adds bits and the next keeps only the given ones: 0x401 | 0x30 = 0x431, then 0x431 &
  // 0x421 = 0x421.
  CallCdecl(sub_000C06A0, {0x30});
  CallCdecl(sub_000C06C0, {0x421});
  EXPECT_EQ(guest::Read16(record_ + 6), 0x421);
  EXPECT_EQ(CallCdecl(sub_000C06E0, {0x400}), 0x400u);
  CallCdecl(sub_000C0660, {0x1FF});
  EXPECT_EQ(guest::Read8(record_ + 11), 0xFF);
  guest::Write8(record_ + 10, 0x5A);
  EXPECT_EQ(CallCdecl(sub_000C0700) & 0xFF, 0x5Au);
}

TEST_F(DisplayRecord, ChannelSetters) {
  guest::Write32(kCurrentRecord, record_);
  guest::Write16(record_ + 6, 0);
  guest::Write16(record_ + 4, 0xF);
  guest::Write8(record_ + 10, 0xF);
  // The arguments are channel, start, end and duration. The step at +4 is (0 - 255) / 60 = -4.25,
  // and bit 0, the channel's own, is cleared in both masks.
  CallCdecl(sub_000C05F0, {0, guest::F(255), guest::F(0), guest::F(60)});
  EXPECT_EQ(guest::ReadF32(record_ + 16 + 12), 255.0f);
  EXPECT_EQ(guest::ReadF32(record_ + 16 + 8), 0.0f);
  EXPECT_EQ(guest::ReadF32(record_ + 16), 60.0f);
  EXPECT_EQ(guest::ReadF32(record_ + 16 + 4), -4.25f);
  EXPECT_EQ(guest::Read16(record_ + 4), 0xE);
  EXPECT_EQ(guest::Read8(record_ + 10), 0xE);
  // From the present value; a duration of 0 keeps the division's result.
  CallCdecl(sub_000C0590, {0, guest::F(355), guest::F(0)});
  // The present value is the 255 stored above, so the step is (355 - 255) / 0, positive infinity.
  EXPECT_EQ(guest::ReadF32(record_ + 16 + 4), std::numeric_limits<float>::infinity());
  CallCdecl(sub_000C0590, {2, guest::F(10), guest::F(4)});
  // Channel 2 clears bit 2: 0xE becomes 0xA.
  EXPECT_EQ(guest::Read16(record_ + 4), 0xA);
  // Channel 4, or the lock, changes nothing.
  const auto before = Bytes();
  CallCdecl(sub_000C05F0, {4, guest::F(1), guest::F(2), guest::F(3)});
  guest::Write16(record_ + 6, 0x800);
  // Taken after the lock bit is written, so that only a change made by the two setters could
  // differ.
  const auto locked = Bytes();
  CallCdecl(sub_000C05F0, {1, guest::F(1), guest::F(2), guest::F(3)});
  CallCdecl(sub_000C0590, {1, guest::F(1), guest::F(2)});
  EXPECT_EQ(Bytes(), locked);
  guest::Write16(record_ + 6, 0);
  // With the lock bit back at 0, this also proves that the channel 4 call wrote nothing, since it
  // ran before the locked snapshot.
  EXPECT_EQ(Bytes(), before);
}

TEST_F(DisplayRecord, TheStepperWraps) {
  const uint32_t value = Scratch() + 0x200;
  struct Case {
    int32_t value;
    uint8_t pad;
    uint32_t step, count;
    int32_t result;
    uint32_t stepped;
  };
  // Pad bit 0x04 steps down and 0x08 up; with both, down wins. Passing the end resets to 0 and
  // keeps no remainder: 3 + 3 with count 5 gives 0, not 1. Going below 0 gives count - 1, which is
  // -1 for a count of 0.
  const Case cases[] = {{0, 0x04, 1, 5, 4, 1}, {4, 0x08, 1, 5, 0, 1}, {0, 0x04, 1, 0, -1, 1},
                        {2, 0x0C, 1, 5, 1, 1}, {3, 0x08, 3, 5, 0, 1}, {3, 0x00, 1, 5, 3, 0}};
  for (const Case& c : cases) {
    guest::Write32(value, static_cast<uint32_t>(c.value));
    guest::Write8(kPadByte, c.pad);
    EXPECT_EQ(CallCdecl(sub_000C04D0, {value, c.step, c.count}), c.stepped);
    EXPECT_EQ(static_cast<int32_t>(guest::Read32(value)), c.result);
  }
}

TEST_F(DisplayRecord, DestroyById) {
  g_entries_left = 0;
  EXPECT_EQ(CallCdecl(sub_000C04A0, {7}), 0u);
  g_entries_left = 3;
  // The result is the number of entries destroyed, here all three that Find handed out.
  EXPECT_EQ(CallCdecl(sub_000C04A0, {7}), 3u);
  EXPECT_EQ(g_destroyed, (std::vector<uint32_t>{0x103, 0x102, 0x101}));
}

}  // namespace
