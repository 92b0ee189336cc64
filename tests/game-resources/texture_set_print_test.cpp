// TextureSetPrint: a texture set's figures as lines of the real text list.
#include <string>
#include <vector>

#include "game/text_list/text_list.h"
#include "tests/game-resources/cache_fixture.h"

namespace testing_resources {
namespace {

namespace tl = game::text_list;

class TextureSetPrintTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    CallCdecl(sub_00075D80, {7, 256});
    // The image's size rules: format 3 takes four bytes a pixel.
    WriteTable(0x75A54, {0x759E0, 0x759F0, 0x75A00, 0x75A10, 0x75A20});
    const uint8_t rules[15] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
    guest::WriteBytes(0x75A68, rules, sizeof rules);
  }

  // A prepared group of two sets; set 1 has two textures of 16 x 8 in
  // `format`, kind 1, one palette and the second count 5.
  uint32_t Group(uint32_t format) {
    const uint32_t group = Scratch() + 0x50000;  // past the heap, before the texts
    set_ = group + 0x100;
    WriteTable(group, {2, group + 0x80, set_});
    WriteTable(set_, {2, format, 1, 16, 8});
    guest::Write16(set_ + 20, 1);
    guest::Write16(set_ + 22, 5);
    for (uint32_t w = 0; w < 2 * 5 + 3; ++w) guest::Write32(set_ + 24 + 4 * w, 0xA0000000 + w);
    return group;
  }

  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    const uint32_t array = guest::Read32(tl::kArray);
    const int32_t count = static_cast<int32_t>(guest::Read32(tl::kCount));
    for (int32_t i = 0; i < count; ++i) {
      lines.push_back(kernel::ReadCString(array + tl::kEntrySize * i + tl::kTextOffset, 128));
    }
    return lines;
  }

  static std::string Hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
  }

  uint32_t set_ = 0;
};

TEST_F(TextureSetPrintTest, TwelveLinesOfTheChosenSetAndWords) {
  const uint32_t group = Group(3);
  const uint32_t esp = ctx().esp;
  CallCdecl(sub_00075A80, {group, 1, 1, 0});
  EXPECT_EQ(ctx().esp, esp) << "the texts taken from the stack are given back";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "GROUP " + Hex8(group) + " SETS 2", "SET 1 AT " + Hex8(set_),
                         "SIZE 1K (1024)",  // two textures of 8 x 4 x 16 bytes
                         "TEXTURES 2", "FORMAT", "3", "KIND", "1", "16X8 PALETTES 1 5",
                         "WORD 1: A0000001",  // word k after the fixed fields
                         "TEXTURE 0K (512)",
                         "WORD 0: A0000002",  // word j after the first T words
                     }));
}

TEST_F(TextureSetPrintTest, FormatWithoutASizeRuleAndFarWords) {
  const uint32_t group = Group(15);
  CallCdecl(sub_00075A80, {group, 1, 12, 10});
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "SIZE 0K (0)");
  EXPECT_EQ(lines[5], "15");
  EXPECT_EQ(lines[9], "WORD 12: A000000C");
  EXPECT_EQ(lines[10], "TEXTURE 0K (0)");
  EXPECT_EQ(lines[11], "WORD 10: A000000C");  // 10 + T words in
}

}  // namespace
}  // namespace testing_resources
