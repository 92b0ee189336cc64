// The view table, over a stand-in of the view creation, and the vector
// quantizer over the real scalar one.
#include <gmock/gmock.h>

#include "tests/game-overlay/overlay_fixture.h"

namespace {
uint32_t s_views = 0;
}  // namespace

// Each view is a new number; the entry's two words are checked as written.
extern "C" void sub_00013600(X86Context& ctx, uint8_t*) {
  const uint32_t entry = guest::Arg(ctx, 0);
  EXPECT_EQ(guest::Read32(entry + 24), 0xAu);
  EXPECT_EQ(guest::Read32(entry + 28), 0xBu);
  ctx.eax = 0x50000 + ++s_views;
  guest::Return(ctx);
}

namespace overlay_test {
namespace {

constexpr uint32_t kSteps = 0x991A18;

using ViewTable = OverlayTest;

TEST_F(ViewTable, The129thViewIsMadeAndReturnedButNotRecorded) {
  s_views = 0;  // the stand-in numbers this test's views from 1
  guest::Fill(kViewTable, 0x33, 4 * kViewTableWords + 12);
  CallCdecl(sub_000C0F80);
  EXPECT_EQ(ReadBytes(kViewTable, 4 * kViewTableWords), Bytes(4 * kViewTableWords, 0));
  EXPECT_EQ(guest::Read32(kViewTable + 4 * kViewTableWords), 0x33333333u) << "between, untouched";
  EXPECT_EQ(guest::Read32(kViewTableCount), 0u);
  EXPECT_EQ(guest::Read32(kViewTableExtra), 0u);
  const uint32_t entry = Alloc(32);
  for (uint32_t i = 1; i <= 129; ++i)
    EXPECT_EQ(CallCdecl(sub_000C0FA0, {entry, 0xA, 0xB}), 0x50000 + i);
  EXPECT_EQ(guest::Read32(kViewTableCount), 128u);
  EXPECT_EQ(guest::Read32(kViewTable), 0x50001u);
  EXPECT_EQ(guest::Read32(kViewTable + 4 * 127), 0x50080u);
  EXPECT_EQ(guest::Read32(kViewTable + 4 * 128), 0u);
}

TEST_F(ViewTable, TheQuantizerTruncatesOrSnapsToTheCodesStep) {
  // Entry k: scale k + 1 and step 1 / (k + 1), so code c snaps to 1/c.
  for (uint32_t k = 0; k < 8; ++k) WriteFloats(kSteps + 8 * k, {float(k + 1), 1.0f / float(k + 1)});
  WriteFloats(kSteps + 8 * 7, {4.0f, 0.25f});
  const uint32_t in = Scratch() + 0xE0000, out = in + 16;
  WriteFloats(in, {1.7f, -1.7f, 0.2f});
  CallCdecl(sub_000C0FE0, {in, 0, out});
  EXPECT_EQ(guest::ReadF32(out), 1.0f);
  EXPECT_EQ(guest::ReadF32(out + 4), -1.0f);
  EXPECT_EQ(guest::ReadF32(out + 8), 0.0f);

  CallCdecl(sub_000C0FE0, {in, 2, out});  // halves
  EXPECT_EQ(guest::ReadF32(out), 1.5f);
  EXPECT_EQ(guest::ReadF32(out + 4), -1.5f);
  for (uint32_t code : {8u, 200u}) {
    CallCdecl(sub_000C0FE0, {in, code, in});  // in place
    EXPECT_EQ(guest::ReadF32(in), 1.5f);      // quarters of entry 7
    EXPECT_EQ(guest::ReadF32(in + 4), -1.5f);
    EXPECT_EQ(guest::ReadF32(in + 8), 0.0f);
    WriteFloats(in, {1.7f, -1.7f, 0.2f});
  }
}

}  // namespace
}  // namespace overlay_test
