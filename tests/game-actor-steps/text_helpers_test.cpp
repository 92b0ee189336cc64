// The text formatters, the options defaults and the message command over the
// run-time library's real sprintf and the formats written by the test.
#include <gtest/gtest.h>

#include <string>

#include "game/actors/actor_steps.h"
#include "game/match_setup/setup_block.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace std::string_literals;

// Checks two text formatters that write into a caller's buffer, the routine that fills in option
// defaults, and two commands and a step that must leave state alone. The formatters pick a body by
// kind from jump tables and run real format strings, so expected texts depend on the formats
// written in SetUp. Buffers and option blocks start with known filler, so bytes a routine leaves
// alone can be checked as well as those it writes.
constexpr uint32_t kNames = 0x14D420, kNameStrings = 0x150000;

class TextHelpersTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // Kind tables in their code order, so kind k runs the k-th body.
    WriteTable(0x4FE0C, {0x4FCE9, 0x4FD0B, 0x4FD2D, 0x4FD4E, 0x4FD77});
    WriteTable(0x4FF8C, {0x4FE3A, 0x4FE5C, 0x4FE7E, 0x4FE9F, 0x4FEC8});
    WriteString(0x142C5C, "A%d.%d");
    WriteString(0x142C4C, "B%d.%d");
    WriteString(0x142C44, "N:%s");
    WriteString(0x142C24, "#%d");
    WriteString(0x142C30, "V%d");
    WriteString(0x142C3C, "none");
    WriteString(0x142C18, "%d:%d");
    WriteString(0x142CD4, "a%d.%d");
    WriteString(0x142CC0, "b%d.%d");
    WriteString(0x142CB0, "n:%s");
    WriteString(0x142C80, "#%d");
    WriteString(0x142C90, "v%d");
    WriteString(0x142CA0, "nil");
    WriteString(0x142C74, "/%d:%d");
    // The length of 5 counts the terminator, which the formatter needs to find the suffix's end.
    guest::WriteBytes(0x142C6C, ".dat\0", 5);
    // kNames holds 18 pointers to strings spaced 16 bytes apart; the longest, "name17", fits with
    // its terminator.
    for (uint32_t i = 0; i < 18; ++i) {
      WriteString(kNameStrings + 16 * i, "name" + std::to_string(i));
      WriteTable(kNames + 4 * i, {kNameStrings + 16 * i});
    }
    buffer_ = Scratch();
    WriteString(buffer_, "0123456789abcdefghij");
  }

  // A suffix of 0 means none was given. The result is read only up to the first terminator, so
  // text left behind it doesn't show.
  std::string Format(X86Function fn, uint32_t kind, int32_t a, int32_t b, int32_t c,
                     uint32_t suffix = 0) {
    CallCdecl(fn, {buffer_, kind, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                   static_cast<uint32_t>(c), suffix});
    return reinterpret_cast<const char*>(guest::Host(buffer_));
  }

  uint32_t buffer_ = 0;
};

TEST_F(TextHelpersTest, KindsOfTheFirstFormatter) {
  // The time part is written from the eighth character whatever the kind
  // wrote before it, so the bytes before it are compared too.
  struct Case {
    uint32_t kind;
    int32_t a, b, c;
    // The s suffix keeps embedded terminators in the string and its size. Literals are split after
    // \0 because a following digit such as 4 would be read as part of an octal escape.
    std::string bytes;
  } cases[] = {
      {0, 0, 3, 4512, "A48.12\0"s},  // (45 + 3) % 100, 12; no time part
      {1, 0, 0, 7, "B0.7\0"s},
      {2, 5, 0, 0, "N:name50:0\0"s},
      {4, 17, 0, 101, "N:name11:1\0"s},
      {2, 18, 0, 0,
       "#18\0"s
       "4560:0\0"s},  // past the 18 names: a number
      {4, -1, 0, 0,
       "#-1\0"s
       "4560:0\0"s},
      {3, 9, 0, 0,
       "V9\0"s
       "34560:0\0"s},
      {3, 0, 0, 0,
       "none\0"s
       "560:0\0"s},
  };
  // The filler is restored for each case because it shows through. With kind 2 and a = 5,
  // "N:name5" fills seven characters and "0:0" replaces its terminator; with kind 4 and a = 17,
  // the time part "1:1" overwrites the 7 of "name17".
  for (const Case& k : cases) {
    WriteString(buffer_, "0123456789abcdefghij");
    Format(sub_0004FCD0, k.kind, k.a, k.b, k.c);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::Host(buffer_)), k.bytes.size()),
              k.bytes)
        << "kind " << k.kind << " a " << k.a;
  }
}

// Kind 7 lies past the five table entries, so no body runs and the first seven filler characters
// survive.
TEST_F(TextHelpersTest, AnUnlistedKindWritesOnlyTheTimePartFromTheEighthCharacter) {
  Format(sub_0004FCD0, 7, 0, 0, -150);
  // c = -150, b = 0: the hundreds give -1, the rest -50.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::Host(buffer_))), "0123456-1:-50");
}

TEST_F(TextHelpersTest, TheFirstFormatterAppendsAGivenSuffixOnly) {
  const uint32_t suffix = buffer_ + 64;
  WriteString(suffix, "_x");
  EXPECT_EQ(Format(sub_0004FCD0, 0, 0, 1, 2, suffix), "A1.2_x");
  EXPECT_EQ(Format(sub_0004FCD0, 1, 0, 1, 2), "B1.2");
}

// Here the time part goes at the end of the text rather than at a fixed place, and a suffix of 0
// selects ".dat". For c = 305 the parts are 305 / 100 = 3 and 305 % 100 = 5, printed without
// padding. Kind 0 has no time part; its -150 splits into -1 and -50, as division truncates toward
// zero.
TEST_F(TextHelpersTest, TheTwinAppendsItsTimePartAndADefaultSuffix) {
  const uint32_t suffix = buffer_ + 64;
  WriteString(suffix, "_x");
  EXPECT_EQ(Format(sub_0004FE20, 2, 18, 0, 305), "#18/3:5.dat");
  EXPECT_EQ(Format(sub_0004FE20, 4, 3, 0, 305, suffix), "n:name3/3:5_x");
  EXPECT_EQ(Format(sub_0004FE20, 3, 0, 0, 0), "nil/0:0.dat");
  EXPECT_EQ(Format(sub_0004FE20, 0, 0, 0, -150), "a-1.-50.dat");
  // An unlisted kind writes no text of its own, so the buffer must already hold a terminated
  // string to append to.
  WriteString(buffer_, "keep");
  EXPECT_EQ(Format(sub_0004FE20, 9, 0, 0, 1), "keep/0:1.dat");
}

TEST_F(TextHelpersTest, OptionDefaultsAndTheirResult) {
  // Filling with 0xEE makes a default of 0 distinguishable from a field never written. The
  // arguments 4, 17 and 11 reappear at offsets 50, 54 and 56.
  guest::Fill(match_setup::kOptionsA, 0xEE, 0x70);
  EXPECT_EQ(CallCdecl(sub_0004FFA0, {4, 17, 11}), 10u);
  struct Field {
    uint32_t offset;
    uint16_t value;
  } fields[] = {{12, 1},   {14, 0},  {16, 1},  {18, 1},  {44, 0},   {48, 0},   {50, 4},
                {52, 128}, {54, 17}, {56, 11}, {58, 0},  {68, 0},   {70, 100}, {76, 100},
                {78, 0},   {84, 0},  {96, 13}, {98, 10}, {100, 12}, {102, 8},  {104, 10}};
  for (const Field& f : fields)
    EXPECT_EQ(guest::Read16(match_setup::kOptionsA + f.offset), f.value) << f.offset;
  // Fields outside the list are left alone.
  EXPECT_EQ(guest::Read16(match_setup::kOptionsA + 0), 0xEEEEu);
  EXPECT_EQ(guest::Read16(match_setup::kOptionsA + 86), 0xEEEEu);
}

TEST_F(TextHelpersTest, TheImageCommandsDoNothingInTheModeWithoutTheImage) {
  guest::Write32(0x9C18F0, 1);
  // A marker in the image data word, so that a load storing its result there would be noticed.
  guest::Write32(0x9A542C, 0x1234);
  EXPECT_EQ(CallCdecl(sub_0004FBF0), 0u);
  EXPECT_EQ(CallCdecl(sub_0004FC50), 0u);
  EXPECT_EQ(guest::Read32(0x9A542C), 0x1234u);
}

TEST_F(TextHelpersTest, TheEmptyStepTouchesNothing) {
  // The preset 77 must survive the call, which shows that the step doesn't even set a return
  // value.
  ctx().eax = 77;
  CallCdecl(sub_0005A1F0, {1, 2});
  EXPECT_EQ(ctx().eax, 77u);
}

}  // namespace
