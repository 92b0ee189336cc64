// The resource cache: types, names, records and their releases, texture
// groups, part sets, motion banks and packages with their dependencies and
// companions, loaded from a generated game disc.
#include "runtime/app/log.h"
#include "tests/fixtures/byte_layout.h"
#include "tests/game-resources/cache_fixture.h"
#include "tests/harness/stand_ins.h"

// The first seven addresses are those named in cache_fixture.h, whose SetUp gives them their
// behaviour; the two lists have to stay in step.
STAND_IN_ROUTINE(00077980)
STAND_IN_ROUTINE(00077720)
STAND_IN_ROUTINE(00077770)
STAND_IN_ROUTINE(000777C0)
STAND_IN_ROUTINE(00077810)
STAND_IN_ROUTINE(000774B0)
STAND_IN_ROUTINE(00073020)
STAND_IN_ROUTINE(00034AA0)
STAND_IN_ROUTINE(00034BC0)
STAND_IN_ROUTINE(00034BE0)

namespace {

using namespace testing_resources;

// The words are copied in host byte order, so on a little-endian host Words({12}) gives 0C 00 00
// 00.
Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes out;
  for (uint32_t w : words) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&w);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

TEST_F(CacheTest, TypesComeFromTheThreeCharactersAfterTheFirstDot) {
  // Letter case is ignored and so is a fourth character, so "a.txgz" is still 8. "b.c.dat" gives 0
  // because the three characters after its first dot are "c.d".
  const std::pair<const char*, uint32_t> cases[] = {
      {"a.TXG", 8}, {"x.dat", 1},  {"m.Mot", 2}, {"p.ptl", 4},   {"s.seq", 16},
      {"noext", 0}, {"a.txgz", 8}, {"a.tx", 0},  {"b.c.dat", 0}, {"a.bin", 0}};
  for (const auto& [name, type] : cases)
    EXPECT_EQ(CallCdecl(sub_00074AF0, {}, {.eax = Text(name)}), type) << name;
}

class CacheDiscTest : public CacheTest {
 protected:
  void Mount(fixtures::DiscBuilder& game) { MountGame(game); }
};

TEST_F(CacheDiscTest, NamesAreKnownByTheirLast15CharactersAndLoadedOnce) {
  fixtures::DiscBuilder game = SmallGame();
  // Both file names are 23 characters long and share their last 15, "ij_sequence.seq". The
  // different contents tell which file was loaded.
  game.File("one/abcdefghij_sequence.seq", std::string(40, 's'))
      .File("two/abcdefghij_sequence.seq", std::string(40, 't'));
  Mount(game);
  const uint32_t first = Load("one/abcdefghij_sequence.seq", 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(RecordName(first), "ij_sequence.seq");
  EXPECT_EQ(guest::Read32(first + rec::kFlags), rc::kTypeSequence);
  EXPECT_EQ(guest::Read8(guest::Read32(first + rec::kSequence)), 's');
  EXPECT_EQ(Load("two/abcdefghij_sequence.seq", 0), first);
  EXPECT_EQ(Loads().size(), 1u);
  const uint32_t again = Load("two/abcdefghij_sequence.seq", rc::kLoadAgain);
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, first);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Load("noext", 0), 0u);
  EXPECT_EQ(Loads().size(), 2u);
  // Too long for the path buffer: nothing is looked up or loaded.
  EXPECT_EQ(Load(std::string(300, 'n') + ".seq", 0), 0u);
  EXPECT_EQ(Loads().size(), 2u);
}

TEST_F(CacheDiscTest, ReleasesSelectByTheirBitsAndGiveEverythingBack) {
  fixtures::DiscBuilder game = SmallGame();
  for (const char* name : {"s/a.seq", "s/b.seq", "s/c.seq", "s/d.seq"}) game.File(name, "seq");
  game.File("t/g.txg", Words({0}));
  Mount(game);
  // The four sequences differ in bits 0x100 and 0x10000 and come in the order a, b, c, d, which
  // the index look-ups below rely on.
  const uint32_t a = Load("s/a.seq", 0);
  const uint32_t b = Load("s/b.seq", 0x10000);
  const uint32_t c = Load("s/c.seq", 0x100);
  const uint32_t d = Load("s/d.seq", 0x10100);
  const uint32_t group = CallCdecl(sub_000759B0, {Text("t/g"), 0x10000});
  ASSERT_NE(group, 0u);
  // The first argument names bits a record must have, the second bits it must not have: 0x100
  // finds c and d, 0x10 without 0x10000 finds a and c.
  EXPECT_EQ(CallCdecl(sub_00074AB0, {0x100, 0}), 2u);
  EXPECT_EQ(CallCdecl(sub_00074AB0, {0x10, 0x10000}), 2u);
  // The index counts from 0 among the matches: 2 is c. Without 0x100 there remain a and b, so 1 is
  // b. Index 4 is past the four sequences and gives 0.
  EXPECT_EQ(CallCdecl(sub_00074A50, {0x10, 0, 2}), c);
  EXPECT_EQ(CallCdecl(sub_00074A50, {0x10, 0x100, 1}), b);
  EXPECT_EQ(CallCdecl(sub_00074A50, {0x10, 0, 4}), 0u);

  // A mode ends: what is not marked to stay goes.
  EXPECT_EQ(CallCdecl(sub_000751D0, {255, 0x10000}), 2u);
  EXPECT_EQ(guest::Read32(a + rec::kFlags), 0u);
  EXPECT_EQ(guest::Read32(c + rec::kFlags), 0u);
  EXPECT_NE(guest::Read32(b + rec::kFlags), 0u);
  // This record is already free, its flags being 0, so a second release just hands back the same
  // address.
  EXPECT_EQ(CallCdecl(sub_00074CB0, {a}), a);
  EXPECT_EQ(CallCdecl(sub_00074CB0, {0}), 0u);
  EXPECT_EQ(CallCdecl(sub_00075110, {Text("s/d.seq"), 0, 0x10000}), 0u);
  EXPECT_EQ(CallCdecl(sub_00075110, {Text("s/d.seq"), 0x100, 0}), 1u);
  EXPECT_EQ(guest::Read32(d + rec::kFlags), 0u);
  EXPECT_EQ(CallCdecl(sub_00075020, {group, 8}), 1u);
  EXPECT_EQ(Count(), 1);
  // The last one: its release gives the end marker of the list.
  EXPECT_EQ(CallCdecl(sub_00074CB0, {b}), rc::cache::kEndMarker);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(UsedBlocks(), used_at_start_);
  EXPECT_EQ(CallCdecl(sub_000751D0, {0, 0}), 0u);
}

TEST_F(CacheDiscTest, AFullCacheRefusesTheRecordAndFreesWhatWasLoaded) {
  fixtures::DiscBuilder game = SmallGame();
  for (const char* name : {"s/a.seq", "s/b.seq", "s/c.seq"}) game.File(name, "seq");
  Mount(game);
  // Sets the cache up anew with room for two records in place of the 200 from SetUp.
  CallCdecl(sub_00074C50, {2});
  ASSERT_NE(Load("s/a.seq", 0), 0u);
  ASSERT_NE(Load("s/b.seq", 0), 0u);
  const uint32_t used = UsedBlocks();
  EXPECT_EQ(Load("s/c.seq", 0), 0u);
  EXPECT_EQ(UsedBlocks(), used);
  EXPECT_EQ(Count(), 2);
}

// Two sets: the first with two textures and a palette, the second with one
// texture and no palette. Data words are offsets from their set.
Bytes TextureGroup(uint32_t second_set_offset = 88) {
  // The header is 12 bytes and the first set 6 + 5 + 5 + 3 = 19 words, or 76 bytes, so the second
  // set starts at 12 + 76 = 88. An offset of 4000 lies far past the 136 bytes of the file.
  Bytes group = Words({2, 12, second_set_offset});
  const Bytes set1 = Words({2, 5, 0, 16, 8, 1 | (7u << 16),    // T, format, kind, w, h, P
                            0x00040001, 0x100, 0, 0x11, 0x22,  // texture 0
                            0x00020001, 0x200, 0, 0x33, 0x44,  // texture 1
                            0xAAAAAAAA, 0x300, 0x55555555});   // palette
  const Bytes set2 = Words({1, 6, 1, 4, 4, 0, 0x00040001, 0x80, 0, 0x66, 0x77, 0xEEEEEEEE});
  group.insert(group.end(), set1.begin(), set1.end());
  group.insert(group.end(), set2.begin(), set2.end());
  return group;
}

TEST_F(CacheDiscTest, TextureGroupsGetTheirHeadersPointedAtTheirData) {
  fixtures::DiscBuilder game = SmallGame();
  game.File("t/a.txg", TextureGroup()).File("t/bad.txg", TextureGroup(4000));
  Mount(game);
  const uint32_t group = CallCdecl(sub_000759B0, {Text("t/a"), rc::kFromTop});
  ASSERT_NE(group, 0u);
  EXPECT_EQ(group % 128, 0u);
  EXPECT_EQ(Loads(), (std::vector<LoadCall>{{kFileLoadTopAligned, "t/a.txg"}}));
  const uint32_t set1 = group + 12, set2 = group + 88;
  EXPECT_EQ(guest::Read32(group + 4), set1);
  EXPECT_EQ(guest::Read32(group + 8), set2);
  EXPECT_EQ(guest::Read32(set1 + 28), (set1 + 0x100) & 0x0FFFFFFF);
  EXPECT_EQ(guest::Read32(set1 + 48), set1 + 0x200);  // type 0x20000 keeps every bit
  // The file held filler in the palette's first and third words; the loader must overwrite both
  // and turn the middle one into an address.
  EXPECT_EQ(guest::Read32(set1 + 64), 0x30001u);
  EXPECT_EQ(guest::Read32(set1 + 68), (set1 + 0x300) & 0x0FFFFFFF);
  EXPECT_EQ(guest::Read32(set1 + 72), 0u);
  EXPECT_EQ(guest::Read32(set2 + 28), (set2 + 0x80) & 0x0FFFFFFF);
  // The second set has no palette, so the word behind its one texture, at 24 + 20 = 44, must stay
  // as the file had it.
  EXPECT_EQ(guest::Read32(set2 + 44), 0xEEEEEEEEu);

  // A group whose sets do not fit its file is damaged: the game ends.
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  EXPECT_EXIT(CallCdecl(sub_000759B0, {Text("t/bad"), 0}), testing::ExitedWithCode(1),
              "its file \"t/bad.txg\" is damaged \\(the texture group does not fit its file\\)");
}

TEST_F(CacheTest, ImageSizesFollowTheRuleTableOfTheImage) {
  // Five addresses fill 20 bytes, so the rule bytes at 0x75A68 follow directly. A format picks a
  // rule byte, and that picks one of the five bodies.
  WriteTable(0x75A54, {0x759E0, 0x759F0, 0x75A00, 0x75A10, 0x75A20});
  const uint8_t rules[15] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
  guest::WriteBytes(0x75A68, rules, sizeof rules);
  // For sides 10 and 6, rule 2 gives 8 * 2 * 12 = 192: the sides go up to 12 and 8, at two bytes a
  // point. Rule 1 takes 10 up to 16 instead, and rule 4 gives 0.
  const uint32_t sizes[5] = {2 * 1 * 32, 8 * 16, 8 * 2 * 12, 8 * 4 * 12, 0};
  for (uint32_t format = 0; format < 15; ++format)
    EXPECT_EQ(CallCdecl(sub_000759D0, {format, 10, 6}), sizes[rules[format]]) << format;
  EXPECT_EQ(CallCdecl(sub_000759D0, {15, 10, 6}), 0u);
}

TEST_F(CacheDiscTest, MotionBanksArePreparedAndPartSetsLoadTheirThreeFiles) {
  fixtures::DiscBuilder game = SmallGame();
  game.File("m/walk.mot", "motion").File("p/x.pt0", "zero").File("p/x.txg", "one");
  game.File("p/x.pt2", "two").File("q/y.pt0", "zero").File("q/y.txg", "one");
  Mount(game);
  const uint32_t motion = Load("m/walk.mot", 0);
  ASSERT_NE(motion, 0u);
  EXPECT_EQ(Prepared(), (std::vector<uint32_t>{guest::Read32(motion + rec::kMotionBank)}));

  Loads().clear();
  // The name has no suffix, so the type has to come in through the flags.
  const uint32_t parts = Load("p/x", rc::kTypeParts);
  ASSERT_NE(parts, 0u);
  // The order counts, and just the .txg file goes through the aligned loader, which is why its
  // string is read below from the rounded-up address.
  EXPECT_EQ(Loads(),
            (std::vector<LoadCall>{
                {kFileLoad, "p/x.pt0"}, {kFileLoadAligned, "p/x.txg"}, {kFileLoad, "p/x.pt2"}}));
  EXPECT_EQ(RecordName(parts), "p/x.pt0");
  const uint32_t set = guest::Read32(parts + rec::kPartSet);
  EXPECT_EQ(kernel::ReadCString(guest::Read32(set), 8), "zero");
  EXPECT_EQ(kernel::ReadCString((guest::Read32(set + 4) + 127) & ~127u, 8), "one");
  EXPECT_EQ(kernel::ReadCString(guest::Read32(set + 8), 8), "two");
  EXPECT_EQ(guest::Read32(set + 12), 0u);

  // A part missing: nothing stays.
  const uint32_t used = UsedBlocks();
  // q/y has no .pt2: two files are loaded before the third fails, and both blocks must go back.
  EXPECT_EQ(Load("q/y", rc::kTypeParts), 0u);
  EXPECT_EQ(UsedBlocks(), used);
}

TEST_F(CacheDiscTest, APackageComesWithItsDependencyResolvedLinksAndItsCompanion) {
  Image stage;
  // Offset 0 is relocated: 20 becomes data + 20. The link chain starts at 4, whose word 8 leads to
  // the next location, and the end mark stored there closes it.
  stage.Put32(0, 20);
  stage.Put32(4, 8);
  stage.Put32(8, pk::kEndOfChain);
  stage.Put32(28, 0);
  stage.relocations = {0};
  stage.names = {{16, "main"}};
  stage.links = {{4, "res/lib:fn"}};
  Image lib;
  lib.Put32(4, 0);
  lib.names = {{4, "fn"}};
  Image nameless = stage;
  nameless.names = {{16, "other"}};
  fixtures::DiscBuilder game = SmallGame();
  game.File("res/stage.dat", stage.Bytes_()).File("res/lib", lib.Bytes_());
  // Two offsets and a 0 make a 12-byte header. The records at 12 and 20 hold two offsets each, and
  // all six offsets become addresses: the 1 turns into companion + 1.
  game.File("res/stage.rel", Words({12, 20, 0, 1, 2, 3, 4}));
  game.File("res/other.dat", stage.Bytes_()).File("res/other.rel", Words({12, 400, 0}));
  game.File("res/nameless.dat", nameless.Bytes_());
  Mount(game);

  const uint32_t record = Load("res/stage.dat", rc::kFromTop);
  ASSERT_NE(record, 0u);
  // The dependency res/lib is absent from this list, as it does not come through the four file
  // loaders.
  EXPECT_EQ(Loads(), (std::vector<LoadCall>{{kFileLoadTop, "res/stage.dat"},
                                            {kFileLoadTop, "res/stage.rel"}}));
  const uint32_t package = guest::Read32(record + rec::kPackage);
  const uint32_t data = Field(package, pk::kData);
  const uint32_t dependency = Field(package, pk::kNext);
  ASSERT_NE(dependency, 0u);
  EXPECT_EQ(kernel::ReadCString(Field(dependency, pk::kName), 16), "res/lib");
  EXPECT_EQ(guest::Read32(record + rec::kEntry), data + 16);
  EXPECT_EQ(DataWord(package, 0), data + 20);
  // Resolution patched the chain; the final pass with 0 then cleared its
  // first location.
  EXPECT_EQ(DataWord(package, 4), 0u);
  EXPECT_EQ(DataWord(package, 8), Field(dependency, pk::kData) + 4);
  const uint32_t companion = guest::Read32(record + rec::kCompanion);
  ASSERT_NE(companion, 0u);
  EXPECT_EQ(guest::Read32(companion), companion + 12);
  EXPECT_EQ(guest::Read32(companion + 4), companion + 20);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(guest::Read32(companion + 12 + 4 * i), companion + i + 1);

  // A companion naming a record outside its file is left out; a package
  // without its main entry is not kept.
  const uint32_t other = Load("res/other.dat", 0);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(guest::Read32(other + rec::kCompanion), 0u);
  // Two measures are taken, heap blocks and free bytes, and both must return to these values once
  // the package without its main entry is dropped.
  const uint32_t used = UsedBlocks(), engine_free = FreeBytes();
  EXPECT_EQ(Load("res/nameless.dat", 0), 0u);
  EXPECT_EQ(UsedBlocks(), used);
  EXPECT_EQ(FreeBytes(), engine_free);
}

using CacheDiscDeathTest = CacheDiscTest;

// A package file that breaks the format, or a dependency's, is damaged: the
// game cannot go on without it and ends naming the file.
TEST_F(CacheDiscDeathTest, ADamagedPackageOrDependencyEndsTheGameNamingIt) {
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  Image main;
  main.Put32(0, 0);
  main.names = {{0, "main"}};
  Image needs = main;
  needs.links = {{0, "res/lib:fn"}};
  Bytes damaged = main.Bytes_();
  fixtures::Put32(damaged, 16, 5);  // five links: the table runs past the image
  fixtures::DiscBuilder game = SmallGame();
  game.File("res/bad.dat", damaged).File("res/needs.dat", needs.Bytes_()).File("res/lib", damaged);
  Mount(game);
  EXPECT_EXIT(Load("res/bad.dat", 0), testing::ExitedWithCode(1),
              "its file \"res/bad.dat\" is damaged \\(a table runs past the image\\)");
  // The message must name res/lib, the damaged file, and not the package that asked for it. The
  // same bytes are reported with another reason here than when loaded directly as res/bad.dat.
  EXPECT_EXIT(Load("res/needs.dat", 0), testing::ExitedWithCode(1),
              "its file \"res/lib\" is damaged \\(a table cannot be read\\)");
}

}  // namespace
