// Materials: loading chains from descriptions, animation binding, release
// of what a material owns, the property setter and the small helpers.
#include "game/classes/instance_alloc.h"
#include "tests/game-materials/materials_fixture.h"

namespace materials_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The tests call the guest routines through CallCdecl and read the results back out of guest
// memory. Calls() keeps a text log of engine calls such as "release(...)", so a test that checks
// the exact log clears it just before the call it is about.
class MaterialClassTest : public MaterialsTest {
 protected:
  // Free blocks of the instance allocator's smallest size class (palette
  // copies, combiner blocks and texture records all fall in it).
  static uint32_t FreeSmallBlocks() {
    // The first word of the size-class table leads to the smallest class's record. Either pointer
    // may be 0, and the count is then 0 instead of a read through a null record.
    const uint32_t table = guest::Read32(game::classes::kSizeClassTable);
    const uint32_t record = table != 0 ? guest::Read32(table) : 0;
    return record != 0 ? uint32_t{game::classes::SizeClass{record}.free()} : 0;
  }
};

TEST_F(MaterialClassTest, ADescriptionChainLoadsInOrder) {
  // Built from the tail, since each description takes its successor's address. The flags 1, 2 and
  // 3 later tell which description a loaded material came from.
  const uint32_t third = Description(0, 3);
  const uint32_t second = Description(third, 2);
  const uint32_t first = Description(second, 1);
  WriteFloats(first + 16, {0.5f, 0.25f, 0.125f});
  const uint32_t m = CallCdecl(sub_00024F60, {first});
  ASSERT_NE(m, 0u);
  const uint32_t m2 = guest::Read32(m + kNext), m3 = guest::Read32(m2 + kNext);
  ASSERT_NE(m3, 0u);
  EXPECT_EQ(guest::Read32(m3 + kNext), 0u);
  // Loading adds the top bit to the description's flags: 1 becomes 0x80000001.
  EXPECT_EQ(guest::Read32(m + kFlags), 0x80000001u);
  EXPECT_EQ(guest::Read32(m2 + kFlags), 0x80000002u);
  EXPECT_EQ(guest::Read32(m3 + kFlags), 0x80000003u);
  for (uint32_t x : {m, m2, m3}) {
    // The helper writes the id 7 at description offset 8. It writes neither 60 nor 255, so these
    // are the values a load starts a material with.
    EXPECT_EQ(guest::Read32(x + kRegisterBase), 60u);
    EXPECT_EQ(guest::Read8(x + kPaletteIndex), 255);
    EXPECT_EQ(guest::Read16(x + kId), 7);
  }
  // The last of the three floats written at offset 16, so the angle is read from description
  // offset 24.
  EXPECT_EQ(guest::ReadF32(m + kAngleZ), 0.125f);
  EXPECT_NE(guest::Read32(game::engine::kFlags) & 2, 0u);
  EXPECT_EQ(CallCdecl(sub_00024F60, {0}), 0u);
}

TEST_F(MaterialClassTest, LoadingCopiesThePaletteAndCombinerBlocks) {
  const uint32_t palette = Palette(5), combiner = Alloc(32);
  // A mark in the last word of the 32-byte block shows that the copy reaches the block's end.
  guest::Write32(combiner + 28, 0x40000000);
  const uint32_t m = CallCdecl(sub_00024F60, {Description(0, 0, 0, palette, combiner)});
  const uint32_t copy = guest::Read32(m + kPalette), block = guest::Read32(m + kCombiner);
  // The material must get blocks of its own, because releasing it gives them back to the
  // allocator; the description's blocks have to stay apart from that.
  EXPECT_NE(copy, palette);
  EXPECT_EQ(guest::Read16(copy + kPalKey), 5);
  EXPECT_NE(block, combiner);
  EXPECT_EQ(guest::Read32(block + 28), 0x40000000u);
}

TEST_F(MaterialClassTest, AConstructedMaterialMatchesOnlyEntryIdFFFF) {
  const uint32_t m = CallCdecl(sub_00024E10);
  EXPECT_EQ(guest::Read16(m + kId), 0xFFFF);
  // Entries are linked through their first word, with the id at offset 4. The first id, 7, does
  // not match 0xFFFF, so the search must go on to e2, and the node's tag ends in 0x72, not 0x71.
  const uint32_t e1 = Alloc(32), e2 = Alloc(32);
  guest::Write32(e1, e2);
  guest::Write32(e1 + 4, 7);
  guest::Write32(e1 + 8, 0x71);
  guest::Write32(e2 + 4, 0xFFFF);
  guest::Write32(e2 + 8, 0x72);
  CallCdecl(sub_00026310, {m, e1});
  EXPECT_EQ(guest::Read32(m + kValueNode), lights_test::kValueNodeTag + 0x72);
}

TEST_F(MaterialClassTest, BindingTwiceFreesTheFirstNodeAndPalettesAndReleaseFreesTheRest) {
  const uint32_t m = CallCdecl(sub_00024F60, {Description(0, 0, 0, Palette(1), Alloc(32))});
  const uint32_t sources = Alloc(16), frames = Alloc(16);
  // The 0 in the middle tells a counted copy from one that stops at the first 0. With the count 3
  // from offset 22 the new array reads copy, 0, copy, and then a closing 0 at offset 12.
  WriteTable(sources, {Palette(2), 0, Palette(3)});
  const uint32_t e = Alloc(32);
  guest::Write32(e + 4, 7);
  guest::Write32(e + 8, 0x71);
  guest::Write32(e + 12, frames);
  guest::Write32(e + 16, sources);
  guest::Write16(e + 22, 3);
  CallCdecl(sub_00026440, {m, e});
  const uint32_t array = guest::Read32(m + kPalettes);
  ASSERT_NE(array, 0u);
  EXPECT_EQ(guest::Read32(array + 4), 0u);
  EXPECT_NE(guest::Read32(array + 8), 0u);
  EXPECT_EQ(guest::Read32(array + 12), 0u);
  EXPECT_EQ(guest::Read32(m + kTextureFrames), frames);

  // The copies go back to the instance allocator up to the first 0 entry:
  // the next copy made reuses the first one, never the one after the 0.
  const uint32_t first_copy = guest::Read32(array), after_zero = guest::Read32(array + 8);
  Calls().clear();
  // Any index other than 255 will do here; it shows that binding again resets the choice.
  guest::Write8(m + kPaletteIndex, 2);
  CallCdecl(sub_00026440, {m, e});
  EXPECT_THAT(Calls(),
              testing::Contains("free value node(" + Hex(lights_test::kValueNodeTag + 0x71) + ")"));
  const uint32_t again = guest::Read32(m + kPalettes);
  EXPECT_EQ(guest::Read32(again), first_copy);
  EXPECT_NE(guest::Read32(again + 8), after_zero);
  EXPECT_EQ(guest::Read8(m + kPaletteIndex), 255);

  Calls().clear();
  // Compared as a difference, since the number of free blocks depends on what the earlier steps
  // took and gave back.
  const uint32_t held = FreeSmallBlocks();
  CallCdecl(sub_00024EA0, {m});
  // Its palette copy, its combiner block and the first array entry.
  EXPECT_EQ(FreeSmallBlocks(), held + 3);
  // The value node goes first, then the release. No "delete" follows: this routine leaves the
  // material's own memory alone, unlike sub_000262E0, which destroys a chain.
  EXPECT_THAT(Calls(),
              ElementsAre("free value node(" + Hex(lights_test::kValueNodeTag + 0x71) + ")",
                          "release(" + Hex(m) + ")"));
}

TEST_F(MaterialClassTest, PropertiesByIdThroughTheImageTable) {
  const uint32_t m = NewMaterial(0);
  const uint32_t frames = Alloc(16), t1 = Texture(4, 4);
  WriteTable(frames, {Texture(2, 2), t1, 0});
  const uint32_t sampler = Alloc(16), combiner = Alloc(32);
  guest::Write32(m + kSampler, sampler);
  guest::Write32(m + kCombiner, combiner);
  guest::Write32(m + kFlags, 0);
  const uint32_t value = Alloc(16);
  // The setter takes the address of the float, so every call goes through the same guest word.
  const auto set = [&](uint32_t id, float v) {
    guest::WriteF32(value, v);
    CallCdecl(sub_00023C00, {m, id, value});
  };
  set(1, 1.0f);
  EXPECT_EQ(guest::Read32(m + kTexture), 0u) << "no frame array yet";
  guest::Write32(m + kTextureFrames, frames);
  set(1, 1.0f);
  // The float serves as an index into the frame array: 1.0 picks the second entry, t1.
  EXPECT_EQ(guest::Read32(m + kTexture), t1);
  set(1, 2.0f);
  set(1, -1.0f);
  EXPECT_EQ(guest::Read32(m + kTexture), t1) << "a 0 entry or a negative index keeps it";
  set(2, 3.0f);
  EXPECT_EQ(guest::Read8(m + kPaletteIndex), 255) << "no palette array";
  set(5, 0.5f);
  EXPECT_EQ(guest::ReadF32(m + kAngleZ), 0.5f);
  // The flags were cleared above, so equality proves that setting the angle raises the stale bit
  // and nothing else.
  EXPECT_EQ(guest::Read32(m + kFlags), kMatrixStale);
  set(10, -2.0f);
  EXPECT_EQ(guest::ReadF32(sampler + 4), -2.0f);
  set(11, 0.5f);
  set(22, 1.0f);
  // Ids 11 and 22 land in bytes 16 and 27 of the combiner block, eleven ids and eleven bytes
  // apart. 0.5 * 255 = 127.5 is cut to 127, not rounded to 128.
  EXPECT_EQ(guest::Read8(combiner + 16), 127) << "0.5 * 255, truncated";
  EXPECT_EQ(guest::Read8(combiner + 27), 255);
  guest::Write32(m + kFlags, 0);
  set(23, 0.75f);
  EXPECT_EQ(guest::ReadF32(m + kFactor), 0.75f);
  EXPECT_EQ(guest::Read32(m + kFlags), 0u) << "the factor is no matrix term";
  set(24, 9.0f);
  set(25, 9.0f);
  set(0, 9.0f);
  // Id 24 has a table entry, but it leads to the routine's end; 25 and 0 lie outside the table's
  // range of 1 to 24. The 9.0 must not reach the factor by any of them.
  EXPECT_EQ(guest::ReadF32(m + kFactor), 0.75f);
}

TEST_F(MaterialClassTest, ModulateKindLookupAndClassReset) {
  const uint32_t a = Alloc(16), b = Alloc(16);
  WriteTable(a, {0x408000FF});
  WriteTable(b, {0xFFFFFFFF});
  // Multiplying by 0xFF must give each channel back: 0x40 * 255 / 255 = 0x40. One address is
  // passed twice, so the routine has to cope with a result that overlaps an operand.
  CallCdecl(sub_00026650, {a, b, a});
  EXPECT_EQ(guest::Read32(a), 0x408000FFu);
  WriteTable(b, {0x80808080});
  CallCdecl(sub_00026650, {b, b, b});
  EXPECT_EQ(guest::Read32(b), 0x40404040u) << "16384 / 255 = 64";

  const std::vector<uint32_t> chain = Chain({0, 3, 1, 3});
  guest::Write32(kCurrentChain, chain[0]);
  // A start of 0 means the current chain, with its head included in the search.
  EXPECT_EQ(CallCdecl(sub_00023F40, {0, 3}), chain[1]);
  // A given start is itself skipped: chain[1] is of kind 3 too, yet the answer is the next match,
  // chain[3].
  EXPECT_EQ(CallCdecl(sub_00023F40, {chain[1], 3}), chain[3]);
  EXPECT_EQ(CallCdecl(sub_00023F3F, {0, 0}), chain[0]);
  EXPECT_EQ(CallCdecl(sub_00023F40, {0, 4}), 0u);
  CallCdecl(sub_00024F30, {kClass});
  // The same lookup gave chain[1] before the class reset, which leaves no current chain to search.
  EXPECT_EQ(CallCdecl(sub_00023F40, {0, 3}), 0u);
}

TEST_F(MaterialClassTest, AMaterialThatCannotBeMadeEndsTheChain) {
  const uint32_t tail = Description(0, 2);
  const uint32_t head = Description(tail, 1);
  // The count is reset right before the load, so that 2 means the load's own second allocation:
  // the head is made and its successor is not.
  scene_test::Allocations() = 0;
  scene_test::FailingAllocation() = 2;
  const uint32_t m = CallCdecl(sub_00024F60, {head});
  ASSERT_NE(m, 0u);
  EXPECT_EQ(guest::Read32(m + kNext), 0u);
  EXPECT_THAT(harness::LogText(), HasSubstr("no material could be made"));
}

TEST_F(MaterialClassTest, DestroyingAChainReleasesAndDeletesEachInOrder) {
  const std::vector<uint32_t> chain = Chain({0, 0});
  Calls().clear();
  CallCdecl(sub_000262E0, {chain[0]});
  // Each material is finished before the next is touched, so the link to the second must be taken
  // before the first is deleted. The node call is made even when nothing was bound, with 0.
  EXPECT_THAT(Calls(),
              ElementsAre("free value node(0)", "release(" + Hex(chain[0]) + ")",
                          "delete(" + Hex(chain[0]) + ")", "free value node(0)",
                          "release(" + Hex(chain[1]) + ")", "delete(" + Hex(chain[1]) + ")"));
}

}  // namespace
}  // namespace materials_test
