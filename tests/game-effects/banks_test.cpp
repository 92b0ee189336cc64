// Loading effect banks: offsets turned into addresses, headers registered,
// the six tables filled, and the template lookup.
#include "tests/game-effects/effects_fixture.h"

namespace effects_test {
namespace {

class BanksTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    StartSystem(4, 4, 4);
  }
  // A format-64..67 block: templates first .. first + number - 1; `empty`
  // names a slot left 0.
  uint32_t RangedBlock(uint16_t format, uint32_t first, uint32_t number, int empty = -1) {
    const uint32_t block = Alloc(12 + 4 * number + 64 * number);
    guest::Write16(block, format);
    guest::Write32(block + 4, first);
    guest::Write32(block + 8, number);
    for (uint32_t j = 0; j < number; ++j) {
      const uint32_t offset = 12 + 4 * number + 64 * j;
      if (static_cast<int>(j) == empty) continue;
      guest::Write32(block + 12 + 4 * j, offset);
      WriteTemplate(block + offset, Tpl{.flags = 0xFFFFFFFF});
    }
    return block;
  }
  uint32_t Entry(uint32_t table, uint32_t bank) { return guest::Read32(table + 4 * bank); }
};

TEST_F(BanksTest, RangedFormatCountsFromFirstAndRefusesEmptyAndLowIndices) {
  const uint32_t block = RangedBlock(67, 5, 3, 1);
  CallCdecl(sub_0002B800, {9, block, TextureSets(1, 1), 0, 0});
  EXPECT_EQ(Entry(kBankTemplateCount, 9), 8u);
  EXPECT_EQ(Entry(kBankTemplates, 9), block + 12 - 20);
  EXPECT_EQ(TemplateAt(9, 5), block + 12 + 12);
  EXPECT_EQ(TemplateAt(9, 6), 0u);
  EXPECT_NE(TemplateAt(9, 7), 0u);
  // Flag bits 25..27 become 0b100 whatever the block held.
  EXPECT_EQ(guest::Read32(TemplateAt(9, 5) + templ::kFlags), 0xF9FFFFFFu);
  EXPECT_EQ(CallCdecl(sub_0002AC00, {0, 9, 6}), 0u);
  EXPECT_EQ(CallCdecl(sub_0002AC00, {0, 9, 8}), 0u);
  // Below first the table's biased base would read the block's header.
  EXPECT_EQ(CallCdecl(sub_0002AC00, {0, 9, 4}), 0u);
  EXPECT_EQ(CallCdecl(sub_0002AC00, {0, 9, 0}), 0u);
  EXPECT_EQ(CallCdecl(sub_0002B5C0, {0, 9, 2}), 0u);
  EXPECT_NE(CallCdecl(sub_0002AC00, {0, 9, 7}), 0u);
  EXPECT_EQ(LiveEmitters(), 1u);
}

TEST_F(BanksTest, PlainFormatConvertsEveryOffset) {
  const uint32_t block = Alloc(256);
  guest::Write16(block, 0);
  WriteTable(block + 4, {2, 16, 100});
  CallCdecl(sub_0002B800, {3, block, TextureSets(1, 1), 0x5550, 0});
  EXPECT_EQ(guest::Read32(block + 8), block + 16);
  EXPECT_EQ(guest::Read32(block + 12), block + 100);
  EXPECT_EQ(Entry(kBankTemplateCount, 3), 2u);
  EXPECT_EQ(Entry(kBankTemplates, 3), block + 8);
  EXPECT_EQ(Entry(kBankTemplateRemap, 3), 0x5550u);
  EXPECT_EQ(guest::Read32(block + 16 + templ::kFlags), 0x8000000u);
}

TEST_F(BanksTest, TextureSetsRegisterTheirHeadersRelativeToTheSet) {
  const uint32_t sets = TextureSets(1, 2, 1);
  const uint32_t set_offset = guest::Read32(sets + 4);
  CallCdecl(sub_0002B800, {4, RangedBlock(64, 0, 1), sets, 0, 0});
  const uint32_t set = sets + set_offset;
  EXPECT_EQ(guest::Read32(sets + 4), set);
  EXPECT_EQ(Entry(kBankTextureSetCount, 4), 1u);
  EXPECT_EQ(Entry(kBankTextureSets, 4), sets + 4);
  EXPECT_EQ(guest::Read32(set + 24 + 4), (set + 0x100) & 0x0FFFFFFF);
  EXPECT_EQ(guest::Read32(set + 44 + 4), (set + 0x200) & 0x0FFFFFFF);
  const uint32_t palette = set + 24 + 40;
  EXPECT_EQ(guest::Read32(palette), 0x30001u);
  EXPECT_EQ(guest::Read32(palette + 4), (set + 0x800) & 0x0FFFFFFF);
  EXPECT_EQ(guest::Read32(palette + 8), 0u);
  // A set index not below the bank's count is no set.
  EXPECT_EQ(TextureSetAt(4, 0), set);
  EXPECT_EQ(TextureSetAt(4, 1), 0u);
}

TEST_F(BanksTest, FramesAndFailuresLogAndGoOn) {
  // The log is the process's: only what this test adds counts.
  const size_t start = harness::LogText().size();
  const auto logged = [start] { return harness::LogText().substr(start); };
  // No frame table: entry 0 and no message.
  const uint32_t first = RangedBlock(65, 0, 2);
  CallCdecl(sub_0002B800, {6, first, TextureSets(2, 1), 0, 0});
  EXPECT_EQ(Entry(kBankFrameTables, 6), 0u);
  EXPECT_THAT(logged(), testing::Not(testing::HasSubstr("bank")));
  // A frame table with one set for two: converted with the set count, and
  // reported.
  WriteString(kLoadMessageFormat, "bank load %d %s");
  WriteString(kFrameCountText, "frame count");
  WriteString(kFormatText, "format");
  const uint32_t frames = Alloc(64);
  WriteTable(frames, {1, 12, 0, 2, 40, 0});
  CallCdecl(sub_0002B800, {6, RangedBlock(66, 0, 1), TextureSets(2, 1), 0, frames});
  EXPECT_EQ(Entry(kBankFrameTables, 6), frames + 4);
  EXPECT_EQ(guest::Read32(frames + 4), frames + 12);
  EXPECT_EQ(guest::Read32(frames + 16), frames + 40);
  EXPECT_EQ(guest::Read32(frames + 20), 0u);
  EXPECT_THAT(logged(), testing::HasSubstr("bank load %d %s(86)"));
  // An unknown format keeps the bank's old template entries.
  const uint32_t odd = RangedBlock(5, 0, 1);
  CallCdecl(sub_0002B800, {6, odd, TextureSets(1, 1), 0, 0});
  EXPECT_EQ(Entry(kBankTemplateCount, 6), 1u);
  EXPECT_EQ(Entry(kBankTextureSetCount, 6), 1u);
  EXPECT_THAT(logged(), testing::HasSubstr("bank load %d %s(116)"));
  EXPECT_EQ(guest::Read32(odd + 12), 16u) << "not converted";
  // Bank 64 is ignored.
  const uint32_t ignored = RangedBlock(64, 0, 1);
  CallCdecl(sub_0002B800, {64, ignored, TextureSets(1, 1), 0, 0});
  EXPECT_EQ(guest::Read32(ignored + 12), 16u);
}

}  // namespace
}  // namespace effects_test
