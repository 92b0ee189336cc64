// Bank members: the unpacker, member-name matching and the disc's bank
// index, including damaged banks.
#include <gtest/gtest.h>

#include "tests/game-files/files_fixture.h"

namespace {

using namespace game::files;
using files_fixture::Bytes;
using fixtures::BankMember;
using fixtures::Pattern;

struct UnpackCase {
  const char* what;
  Bytes stream;
  uint32_t size;
  uint32_t delivered;
  Bytes output;  // the first bytes of dest afterwards
};

TEST(Unpack, FollowsTheStreamAndRefusesWhatDoesNotFit) {
  const Bytes two_literals_and_copy = {0xC1, 0x41, 0x42, 0xFE, 0x00, 0x00, 0x00};
  // One literal, then a long copy of 9 from distance 1, then the end code.
  const Bytes long_copy = {0xA8, 0x7A, 0xFF, 0xFF, 0x00, 0x00, 0x00};
  const UnpackCase cases[] = {
      {"short copy", two_literals_and_copy, 4, 4, {0x41, 0x42, 0x41, 0x42}},
      {"size too large", two_literals_and_copy, 5, 0, {0x41, 0x42, 0x41, 0x42, 0xEE}},
      {"size too small: writes stop at size",
       two_literals_and_copy,
       3,
       0,
       {0x41, 0x42, 0xEE, 0xEE}},
      {"long copy repeats", long_copy, 10, 10, Bytes(10, 0x7A)},
      {"no end code", {0xC0, 0x41, 0x42}, 2, 0, {0x41, 0x42}},
      {"copy from before the output", {0x00, 0xFE}, 3, 0, {0xEE, 0xEE}},
      {"long copy cut short", {0x40, 0xFF}, 3, 0, {0xEE, 0xEE}},
  };
  for (const UnpackCase& c : cases) {
    Bytes dest(16, 0xEE);
    EXPECT_EQ(Unpack(dest.data(), c.stream.data(), static_cast<uint32_t>(c.stream.size()), c.size),
              c.delivered)
        << c.what;
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + c.output.size()), c.output) << c.what;
    EXPECT_TRUE(std::all_of(dest.begin() + std::max<size_t>(c.size, c.output.size()), dest.end(),
                            [](uint8_t b) { return b == 0xEE; }))
        << c.what;
  }
  // Stored as it is: a copy of its size.
  const Bytes plain = Pattern(40, 3);
  Bytes dest(40);
  EXPECT_EQ(Unpack(dest.data(), plain.data(), 40, 40), 40u);
  EXPECT_EQ(dest, plain);
  // The test writer's literal packing goes back to its data.
  const Bytes packed = fixtures::PackLiterals(Pattern(300, 4));
  Bytes out(300);
  EXPECT_EQ(Unpack(out.data(), packed.data(), static_cast<uint32_t>(packed.size()), 300), 300u);
  EXPECT_EQ(out, Pattern(300, 4));
}

TEST(MemberNames, MatchTheLastFifteenCharactersAndIgnoreALeadingSlash) {
  const struct {
    const char *entry, *name;
    int result;
  } cases[] = {
      {"/xyz", "xyz", 0},
      {"fifteen_chars_x", "12345fifteen_chars_x", 0},
      {"fifteen_chars_x", "fifteen_chars_x", 0},
      {"xyz", "/xyz", 1},
      {"abc", "abd", -1},
      {"b", "a", 1},
      {"\x80", "a", 1},
      {"ab", "abc", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareMemberName(c.entry, c.name), c.result) << c.entry;
}

class IndexTest : public files_fixture::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("data/one.bnk",
              fixtures::WriteBank({{"plain.dat", Pattern(100, 1), {}},
                                   fixtures::PackedMember("packed.dat", Pattern(500, 2))}))
        .File("data/plain.bin", Pattern(200, 5));
    Bytes damaged = fixtures::WriteBank({{"far.dat", Pattern(64, 6), {}}});
    damaged[32 + 20] = 0xF0;  // the member's offset points past the file
    game.File("data/bad.bnk", damaged);
    Bytes huge = fixtures::WriteBank({{"huge.dat", Pattern(64, 7), {}}});
    huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x0F;  // count past the file
    game.File("data/huge.bnk", huge);
    Mount(game);
    // lost.dat is listed with one.bnk, whose table does not hold it.
    WriteIndex({"data/one.bnk", "plain.dat", "packed.dat", "lost.dat", "data/bad.bnk", "far.dat",
                "data/huge.bnk", "huge.dat"});
  }
};

TEST_F(IndexTest, FindsMembersOfBanksOnTheDisc) {
  const uint32_t engine_blocks = EngineBlocks();
  EXPECT_EQ(CallCdecl(sub_00077010, {Text("plain.dat")}), 100u);
  EXPECT_EQ(CallCdecl(sub_00077010, {Text("packed.dat")}), 500u);
  const uint32_t dest = Data();
  EXPECT_EQ(CallCdecl(sub_000771E0, {Text("packed.dat"), dest}), 500u);
  EXPECT_EQ(Read(dest, 500), Pattern(500, 2));
  EXPECT_EQ(CallCdecl(sub_00077420, {Text("plain.dat"), dest}), 100u);
  EXPECT_EQ(Read(dest, 100), Pattern(100, 1));
  // A bank's own name is read as a whole file.
  EXPECT_EQ(CallCdecl(sub_00077420, {Text("data/one.bnk"), dest}),
            32u + 64 + 100 + fixtures::PackLiterals(Pattern(500, 2)).size());
  EXPECT_EQ(EngineBlocks(), engine_blocks);
}

TEST_F(IndexTest, NamesItDoesNotHoldGiveNothing) {
  const uint32_t dest = Data();
  guest::Write8(dest, 0x55);
  EXPECT_EQ(CallCdecl(sub_000771E0, {Text("nowhere.dat"), dest}), 0u);
  EXPECT_EQ(guest::Read8(dest), 0u);
  // In the index, but not in the table of the bank it is listed with.
  EXPECT_EQ(CallCdecl(sub_00077010, {Text("lost.dat")}), 0u);
  EXPECT_EQ(EngineBlocks(), 0u);
}

using IndexDeathTest = IndexTest;

// A bank the index leads to whose member or table runs past the file is
// damaged: the game ends, naming the bank and why.
TEST_F(IndexDeathTest, DamagedBanksEndTheGameNamingThem) {
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  const uint32_t dest = Data();
  EXPECT_EXIT(CallCdecl(sub_000771E0, {Text("far.dat"), dest}), testing::ExitedWithCode(1),
              "its file \"data/bad.bnk\" is damaged \\(a member runs past its bank\\)");
  EXPECT_EXIT(CallCdecl(sub_00077010, {Text("huge.dat")}), testing::ExitedWithCode(1),
              "its file \"data/huge.bnk\" is damaged \\(the bank table runs past its bytes\\)");
}

TEST_F(IndexTest, PartReadsRoundPlainFilesAndCutMembers) {
  const uint32_t dest = Data();
  guest::Fill(dest, 0xEE, 256);
  EXPECT_EQ(CallCdecl(sub_00077620, {Text("data/plain.bin"), dest, 0, 100}), 128u);
  const Bytes plain = Pattern(200, 5);
  EXPECT_EQ(Read(dest, 128), Bytes(plain.begin(), plain.begin() + 128));
  // A member's part is what it holds from the offset on, at most the size.
  const Bytes packed = Pattern(500, 2);
  guest::Fill(dest, 0xEE, 256);
  EXPECT_EQ(CallCdecl(sub_00077620, {Text("packed.dat"), dest, 450, 100}), 50u);
  EXPECT_EQ(Read(dest, 51), [&] {
    Bytes b(packed.begin() + 450, packed.end());
    b.push_back(0xEE);
    return b;
  }());
  EXPECT_EQ(EngineBlocks(), 0u);
}

}  // namespace
