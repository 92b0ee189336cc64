// Against the player's own game image, when one is in "assets":
// the model's value-sink table names the thirteen bodies the sink knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/harness/game_image.h"

namespace {

constexpr uint32_t kValueTable = 0x1AA20;
constexpr uint32_t kBodies[] = {0x1A8D2, 0x1A8EA, 0x1A903, 0x1A91C, 0x1A935, 0x1A94E, 0x1A967,
                                0x1A97B, 0x1A994, 0x1A9AD, 0x1A9C6, 0x1A9E3, 0x1AA00};

TEST(PlayerImageSmoke, ModelValueTableNamesTheKnownBodies) {
  xbe::Image image;
  std::string why;
  if (!harness::ReadGameExecutable(image, why)) GTEST_SKIP() << why;
  // The bounds use raw_size because the words are read from the file's bytes: all 13 entries of 4
  // bytes, 52 in total, must be stored there.
  const auto section =
      std::find_if(image.sections.begin(), image.sections.end(), [](const auto& s) {
        return kValueTable >= s.virtual_address &&
               kValueTable + 52 <= s.virtual_address + s.raw_size;
      });
  // This has to stop the test, since the loop dereferences section.
  ASSERT_NE(section, image.sections.end());
  std::set<uint32_t> named;
  for (uint32_t i = 0; i < 13; ++i) {
    const size_t at = section->raw_address + (kValueTable - section->virtual_address) + 4 * i;
    uint32_t word = 0;
    // Words are little-endian, so the bytes are joined from the highest address down.
    for (int b = 3; b >= 0; --b) word = word << 8 | image.bytes[at + b];
    EXPECT_NE(std::find(std::begin(kBodies), std::end(kBodies), word), std::end(kBodies))
        << "selector " << i + 1 << " names " << std::hex << word;
    named.insert(word);
  }
  // With every word already checked against the list, 13 distinct ones mean that no body is
  // missing or named twice.
  EXPECT_EQ(named.size(), 13u);
}

}  // namespace
