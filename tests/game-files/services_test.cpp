// The file services: the lookup order, registered banks, the loaders and the
// directory table, over a generated disc with bank files.
#include <gtest/gtest.h>

#include <vector>

#include "game/heap/game_heap.h"
#include "tests/game-files/files_fixture.h"

namespace {
std::vector<uint32_t> g_game_requests;  // sizes asked of the GameHeap's next fit
}  // namespace

// GameHeapAlloc, recorded and then served by the real heap.
extern "C" void sub_00079FF0(X86Context& ctx, uint8_t* base) {
  g_game_requests.push_back(guest::Arg(ctx, 1));
  __imp__sub_00079FF0(ctx, base);
}

namespace {

using namespace game::files;
using files_fixture::Bytes;
using fixtures::BankMember;
using fixtures::PackedMember;
using fixtures::Pattern;

constexpr uint32_t kStill = 0xFFFFFFFF;

class ServicesTest : public files_fixture::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("menu.bnk", fixtures::WriteBank({{"/title.tex", Pattern(300, 1), {}},
                                               PackedMember("long_member_xyz", Pattern(90, 2))}))
        .File("stage.bnk", fixtures::WriteBank({{"floor.mdl", Pattern(64, 3), {}}}))
        .File("extra.bnk", fixtures::WriteBank({{"extra.dat", Pattern(33, 4), {}}}))
        .File("deep.bnk", fixtures::WriteBank(
                              {{"x", Pattern(8, 5), {}}, PackedMember("odd.dat", Pattern(77, 6))}))
        .File("data/k1000.bin", Pattern(1000, 7))
        .File("data/k32.bin", Pattern(32, 8))
        .File("disc.dat", Pattern(40, 9));
    Bytes wide = fixtures::WriteBank({{"w.dat", Pattern(40, 1), {}}});
    wide[4] = 9;  // nine entries in a table of one
    Bytes far = fixtures::WriteBank({{"f.dat", Pattern(40, 1), {}}});
    far[32 + 24] = 0xFF;  // stored bytes past the file
    game.File("wide.bnk", wide).File("far.bnk", far);
    Mount(game);
    WriteIndex({"indexed.bnk", "inside.dat"});
    g_game_requests.clear();
  }

  uint32_t Open(const std::string& name, uint32_t kind) {
    return CallCdecl(sub_00077A50, {Text(name), kind});
  }
  uint32_t OpenHeader(const std::string& name, uint32_t kind) {
    return CallCdecl(sub_00077BF0, {Text(name), kind});
  }
  uint32_t Size(const std::string& name) { return CallCdecl(sub_00077520, {Text(name)}); }
  int32_t Find(const std::string& name) {
    return static_cast<int32_t>(CallCdecl(sub_000779E0, {Text(name)}));
  }
  uint32_t Count() { return guest::Read32(kHandleCount); }
  Bytes ReadFile(const std::string& name, uint32_t length) {
    const uint32_t dest = Data();
    EXPECT_EQ(CallCdecl(sub_000775B0, {Text(name), dest}), length) << name;
    return Read(dest, length);
  }
};

TEST_F(ServicesTest, AWholeBankServesItsMembersByName) {
  ASSERT_EQ(Open("menu.bnk", 1), 1u);
  EXPECT_EQ(Size("title.tex"), 320u);  // rounded up to 32
  EXPECT_EQ(ReadFile("title.tex", 300), Pattern(300, 1));
  // A long name matches by its last fifteen characters.
  EXPECT_EQ(ReadFile("folder/long_member_xyz", 90), Pattern(90, 2));
  // The bank's own name: the size of a registration.
  EXPECT_EQ(Size("menu.bnk"), 32u);
  EXPECT_EQ(CallCdecl(sub_00078030, {Text("nothing.dat")}), 1u);
  EXPECT_EQ(CallCdecl(sub_00078030, {Text("title.tex")}), 0u);
}

TEST_F(ServicesTest, ReopeningABankGivesItsHandleAndReadsNothing) {
  ASSERT_EQ(Open("menu.bnk", 1), 1u);
  ASSERT_EQ(Open("stage.bnk", 0), 2u);
  const size_t requests = g_game_requests.size();
  const uint32_t engine = EngineBlocks();
  EXPECT_EQ(Open("menu.bnk", 1), 1u);
  EXPECT_EQ(Open("stage.other", 0), 2u);
  EXPECT_EQ(g_game_requests.size(), requests);
  EXPECT_EQ(EngineBlocks(), engine);
  EXPECT_EQ(Count(), 2u);
}

TEST_F(ServicesTest, ReleasingAHandleMovesTheLaterOnesDown) {
  ASSERT_EQ(Open("menu.bnk", 1), 1u);
  ASSERT_EQ(Open("stage.bnk", 0), 2u);
  ASSERT_EQ(Open("extra.bnk", 1), 3u);
  EXPECT_EQ(EngineBlocks(), 1u);
  EXPECT_EQ(CallCdecl(sub_00077DE0, {1}), 0u);
  EXPECT_EQ(Find("stage.bnk"), 0);
  EXPECT_EQ(Find("extra.bnk"), 1);
  EXPECT_EQ(Find("menu.bnk"), -1);
  EXPECT_EQ(Size("title.tex"), 0u);
  EXPECT_EQ(ReadFile("extra.dat", 33), Pattern(33, 4));
  // Every handle at once.
  const uint32_t used = GameBlocksUsed();
  EXPECT_EQ(CallCdecl(sub_00077DE0, {static_cast<uint32_t>(-5)}), 0u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(EngineBlocks(), 0u);
  EXPECT_EQ(GameBlocksUsed(), used - 1);
  EXPECT_EQ(Find("stage.bnk"), -1);
  EXPECT_EQ(CallCdecl(sub_00077DE0, {0}), 0u);
}

TEST_F(ServicesTest, AQueuedBankIsRegisteredOnTheCallAfterItsRead) {
  for (uint32_t kind : {2u, 3u, 4u}) {
    SCOPED_TRACE(kind);
    int calls = 0;
    uint32_t handle = kStill;
    for (; handle == kStill && calls < 20; ++calls) {
      handle = Open("deep.bnk", kind);
      Step();
    }
    EXPECT_EQ(handle, 1u);
    EXPECT_GE(calls, 6);
    EXPECT_EQ(guest::Read16(queue::kInUse), 0u);
    EXPECT_EQ(ReadFile("odd.dat", 77), Pattern(77, 6));
    CallCdecl(sub_00077DE0, {1});
  }
  EXPECT_EQ(EngineBlocks(), 0u);
}

TEST_F(ServicesTest, AHeaderOnlyBankReadsEachMemberFromItsFile) {
  ASSERT_EQ(OpenHeader("deep.bnk", 0), 1u);
  EXPECT_EQ(guest::Read32(guest::Read32(kHandleTable)) & kHeaderOnly, kHeaderOnly);
  const uint32_t engine = EngineBlocks();
  // The member's offset is not a multiple of 32.
  EXPECT_EQ(ReadFile("odd.dat", 77), Pattern(77, 6));
  EXPECT_EQ(EngineBlocks(), engine);
  ASSERT_EQ(OpenHeader("menu.bnk", 4), 2u);
  EXPECT_EQ(ReadFile("title.tex", 300), Pattern(300, 1));
  EXPECT_EQ(OpenHeader("missing.bnk", 1), 0u);
}

TEST_F(ServicesTest, LoadersSizeTheirBlocksFromTheFile) {
  const uint32_t aligned = CallCdecl(sub_00077770, {Text("data/k1000.bin")});
  ASSERT_NE(aligned, 0u);
  EXPECT_EQ(g_game_requests.back(), 1127u);
  EXPECT_EQ(Read((aligned + 127) & ~127u, 1000), Pattern(1000, 7));
  const uint32_t plain = CallCdecl(sub_00077720, {Text("data/k32.bin")});
  EXPECT_EQ(g_game_requests.back(), 64u);
  EXPECT_EQ(Read(plain, 32), Pattern(32, 8));
  const uint32_t top = CallCdecl(sub_00077810, {Text("data/k32.bin")});
  EXPECT_EQ(CallCdecl(sub_0007A250, {top}), 64u);
  EXPECT_EQ(CallCdecl(sub_00077860, {Text("data/k32.bin")}) != 0, true);
  EXPECT_EQ(EngineBlocks(), 1u);
}

// A missing disc file is no file above the disc's size query: nothing is
// allocated, while the disc-error flag it raised stays.
TEST_F(ServicesTest, AMissingFileLoadsNothingAndRaisesTheDiscError) {
  const uint32_t used = GameBlocksUsed();
  EXPECT_EQ(Size("data/none.bin"), 0u);
  EXPECT_EQ(CallCdecl(sub_00077720, {Text("data/none.bin")}), 0u);
  EXPECT_EQ(CallCdecl(sub_00077770, {Text("data/none.bin")}), 0u);
  EXPECT_EQ(Open("none.bnk", 1), 0u);
  EXPECT_EQ(GameBlocksUsed(), used);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(LoaderFlags() & kDiscError, kDiscError);
}

// A name whose bank path does not fit the path buffer opens nothing, before
// and after a bank is registered (a free slot's name is empty too), and asks
// no source for it.
TEST_F(ServicesTest, ANameTooLongForItsPathOpensNothing) {
  const std::string long_name = std::string(300, 'n') + ".bnk";
  for (const bool with_bank : {false, true}) {
    SCOPED_TRACE(with_bank);
    if (with_bank) ASSERT_EQ(Open("menu.bnk", 1), 1u);
    const uint32_t count = Count(), used = GameBlocksUsed();
    EXPECT_EQ(Open(long_name, 1), 0u);
    EXPECT_EQ(OpenHeader(long_name, 1), 0u);
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(GameBlocksUsed(), used);
    EXPECT_EQ(LoaderFlags() & kDiscError, 0u);
  }
  // The one bank is still handle 1 and releases cleanly.
  EXPECT_EQ(CallCdecl(sub_00077DE0, {1}), 0u);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(ServicesTest, TheOtherSourcesHaveNothing) {
  CallCdecl(sub_00076FC0, {1});
  EXPECT_EQ(CallCdecl(sub_00076ED0), 1u);
  EXPECT_EQ(Size("disc.dat"), 0u);
  EXPECT_EQ(CallCdecl(sub_000775B0, {Text("disc.dat"), Data()}), 0u);
  CallCdecl(sub_00076FC0, {0});
  EXPECT_EQ(Size("disc.dat"), 40u);
}

TEST_F(ServicesTest, TheDirectoryTakesOneNameFewerThanItsEntries) {
  CallCdecl(sub_00076960, {4, 0});
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("disc.dat")}), 0u);
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("data/k1000.bin")}), 1u);
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("disc.dat")}), 0u);
  // A missing name is known as missing but takes no entry.
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("data/none.bin")}), 0xFFFFFFFFu);
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("data/none.bin")}), 0xFFFFFFFFu);
  EXPECT_EQ(CallCdecl(sub_000774B0, {0}), 0u);
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("data/k32.bin")}), 2u);
  const uint32_t entries = guest::Read32(kDirectoryEntries);
  EXPECT_EQ(guest::Read32(entries + 12 + 4), 2048u);  // each file on a 2048-byte boundary
  EXPECT_EQ(guest::Read32(entries + 24 + 4), 4096u);
  EXPECT_EQ(Size("data/k32.bin"), 2048u);
  // The fourth new name finds the table full: it starts again empty.
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("menu.bnk")}), 0xFFFFFFFEu);
  EXPECT_EQ(guest::Read16(kDirectoryCount), 0u);
}

// The precheck answers -1 only for a name the directory knows as missing;
// every other answer of the directory (an entry, no table, a table just
// reset) is 0, never the directory's own answer.
TEST_F(ServicesTest, ThePrecheckRefusesOnlyWhatTheDirectoryKnowsAsMissing) {
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("disc.dat")}), 0u) << "no directory table";
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("data/none.bin")}), 0u) << "no directory table";
  CallCdecl(sub_00076960, {4, 0});
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("disc.dat")}), 0u);
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("data/k32.bin")}), 0u) << "the second entry";
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("data/none.bin")}), 0xFFFFFFFFu);
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("data/k1000.bin")}), 0u) << "the third entry";
  EXPECT_EQ(CallCdecl(sub_000774B0, {Text("menu.bnk")}), 0u) << "the full table starts again";
  EXPECT_EQ(guest::Read16(kDirectoryCount), 0u);
}

TEST_F(ServicesTest, AFullNamePoolResetsTheDirectory) {
  CallCdecl(sub_00076960, {10, 24});
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("disc.dat")}), 0u);
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("data/k32.bin")}), 1u);
  EXPECT_EQ(ReadName(guest::Read32(guest::Read32(kDirectoryEntries) + 12)), "data/k32.bin");
  EXPECT_EQ(CallCdecl(sub_00076C00, {Text("menu.bnk")}), 0xFFFFFFFEu);
  EXPECT_EQ(guest::Read16(kDirectoryCount), 0u);
  EXPECT_EQ(guest::Read32(kNamePoolCursor), guest::Read32(kNamePool));
}

using ServicesDeathTest = ServicesTest;

TEST_F(ServicesDeathTest, BrokenInvariantsStopTheGameWithAReason) {
  EXPECT_DEATH(Open("menu.bnk", 5), "a bank of an unknown memory kind");
  EXPECT_DEATH(OpenHeader("menu.bnk", 2), "a header-only bank of a memory kind");
  EXPECT_DEATH(CallCdecl(sub_00077DE0, {1}), "release of a bank handle that names no bank");
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t slot = guest::Read32(kHandleTable) + handle_record::kSize * i;
    guest::Write32(slot + handle_record::kImage, Data());
    WriteString(slot + handle_record::kName, "full" + std::to_string(i) + ".bnk");
  }
  guest::Write32(kHandleCount, 8);
  EXPECT_DEATH(Open("menu.bnk", 1), "every bank slot is in use");
}

// A bank whose table or members run past its bytes is damaged: the game
// cannot go on without it and ends, naming it, whether the bank is read
// whole, through the request queue or header-only.
TEST_F(ServicesDeathTest, DamagedBanksEndTheGameNamingThem) {
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  const struct {
    const char *name, *reason;
  } cases[] = {{"wide.bnk", "the bank table runs past its bytes"},
               {"far.bnk", "a member runs past its bank"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said =
        std::string("its file \"") + c.name + "\" is damaged \\(" + c.reason + "\\)";
    EXPECT_EXIT(Open(c.name, 1), testing::ExitedWithCode(1), said);
    EXPECT_EXIT(
        {
          EXPECT_EQ(Open(c.name, 3), kStill);
          for (int i = 0; i < 8; ++i) Step();
          Open(c.name, 3);
        },
        testing::ExitedWithCode(1), said);
    EXPECT_EXIT(OpenHeader(c.name, 1), testing::ExitedWithCode(1), said);
  }
}

}  // namespace
