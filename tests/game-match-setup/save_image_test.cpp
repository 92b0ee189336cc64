// The save image's snapshot and load: what the player keeps between runs.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/cpu/dispatch.h"
#include "tests/game-match-setup/setup_fixture.h"

// Exercises the routines that copy the live option records into the save image, clear its dirty
// word and load an image back from another address. A load first compares the source's header with
// the reference bytes; only a full match copies the image, refreshes both live option records and
// applies them to the set-up. The tests fill guest memory with patterns, call a routine and
// compare whole byte ranges, leaving out or zeroing the dirty word where a load clears it.
GUEST_DECLARE(0003B7B0);
GUEST_DECLARE(0003BB20);
GUEST_DECLARE(0003BC40);

using namespace match_setup;
using namespace setup_test;

namespace {

std::vector<uint8_t> ReadOut(uint32_t address, uint32_t size) {
  std::vector<uint8_t> out(size);
  guest::ReadBytes(address, out.data(), size);
  return out;
}

// Everything a load may touch: the set-up block, the image, both options.
struct Snapshot {
  // The constructor reads live guest memory, so declaring a Snapshot is what captures the state;
  // two of them compare equal only if all four ranges match byte for byte.
  std::vector<uint8_t> block, image, a, b;
  Snapshot()
      : block(ReadOut(kBlock, kBlockEnd - kBlock)),
        image(ReadOut(kSaveImage, kSaveImageSize)),
        a(ReadOut(kOptionsA, kOptionsASize)),
        b(ReadOut(kOptionsB, kOptionsBSize)) {}
  bool operator==(const Snapshot&) const = default;
};

class SaveImageTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    RunReal({sub_0003BB00});
    Reset();
  }
  // A stored image at `at`: bytes from `seed` on, the game's header, and
  // option copies the load will apply.
  static void Stored(uint32_t at, uint8_t seed) {
    // The step of 7 is odd, so any 256 bytes in a row are all different and a shifted copy would
    // show. The header, the copies and the level are then written over this pattern, so the order
    // must stay.
    for (uint32_t i = 0; i < kSaveImageSize; ++i)
      guest::Write8(at + i, static_cast<uint8_t>(seed + i * 7));
    // A matching header holds the complement of the reference bytes, not the bytes themselves.
    for (uint32_t i = 0; i < kSaveHeaderSize; ++i)
      guest::Write8(at + i, static_cast<uint8_t>(~(kReferenceByte0 + i)));
    // save::kOptionsB is an address inside the live image; taking off the image's start gives the
    // offset to use in the stored one.
    const uint32_t b = at + (save::kOptionsB - kSaveImage);
    for (uint32_t i = 0; i < 6; ++i)
      SetHalf(b + options_b::kSetupCopies + 2 * i, static_cast<int16_t>(30 + i));
    // Keeps the level within the eight entries of the fixture's level table, which the pattern
    // bytes would not.
    SetHalf(b + options_b::kLevel, 3);
  }
};

TEST_F(SaveImageTest, SnapshotCopiesBothOptionRecordsAndLeavesHeaderAndDirtyFlag) {
  // One record rises and the other falls, so a copy taken from the wrong record cannot pass.
  for (uint32_t i = 0; i < kOptionsASize; ++i) guest::Write8(kOptionsA + i, uint8_t(i + 1));
  for (uint32_t i = 0; i < kOptionsBSize; ++i) guest::Write8(kOptionsB + i, uint8_t(200 - i));
  guest::Fill(kSaveHeader, 0x33, kSaveHeaderSize);
  SetWord(save::kDirty, 1);
  EXPECT_EQ(CallCdecl(sub_0003BB20), kSaveImage);
  EXPECT_EQ(ReadOut(save::kOptionsA, kOptionsASize), ReadOut(kOptionsA, kOptionsASize));
  EXPECT_EQ(ReadOut(save::kOptionsB, kOptionsBSize), ReadOut(kOptionsB, kOptionsBSize));
  EXPECT_EQ(ReadOut(kSaveHeader, kSaveHeaderSize), std::vector<uint8_t>(kSaveHeaderSize, 0x33));
  EXPECT_EQ(Word(save::kDirty), 1);
  CallCdecl(sub_0003B7B0);
  EXPECT_EQ(Word(save::kDirty), 0);
}

TEST_F(SaveImageTest, ALoadWithTheGamesHeaderTakesEverythingAndAppliesTheOptions) {
  const uint32_t source = Scratch();
  Stored(source, 9);
  SetWord(save::kDirty, 1);
  EXPECT_EQ(CallCdecl(sub_0003BC40, {source}), 16u);

  std::vector<uint8_t> expected = ReadOut(source, kSaveImageSize);
  // The source has pattern bytes here and the live word was set to 1, yet a load must leave 0 in
  // all four bytes.
  expected[save::kDirty - kSaveImage] = 0;
  expected[save::kDirty - kSaveImage + 1] = 0;
  expected[save::kDirty - kSaveImage + 2] = 0;
  expected[save::kDirty - kSaveImage + 3] = 0;
  EXPECT_EQ(ReadOut(kSaveImage, kSaveImageSize), expected);
  EXPECT_EQ(ReadOut(kOptionsB + options_b::kSetupCopies, 12),
            ReadOut(save::kOptionsB + options_b::kSetupCopies, 12));
  // Record B applied to the set-up; the option reset wrote record A, then +0 is 0.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Word(kOptionCopies + 4 * i), int32_t(30 + i));
  EXPECT_EQ(Word(kOpponentPercentage), 100);
  EXPECT_EQ(Half(kOptionsA + options_a::kDiagnosticLevel), 0);
  EXPECT_EQ(guest::Read8(kOptionsA + 2), 9) << "the option reset ran";
  // This reads two halves at once, 508 at +4 and 0 at +6.
  EXPECT_EQ(guest::Read32(kOptionsA + 4), 508u);
  // Fields of A the reset leaves alone come from the stored copy.
  EXPECT_EQ(Half(kOptionsA + options_a::kDifficulty),
            Half(save::kOptionsA + options_a::kDifficulty));
}

TEST_F(SaveImageTest, AForeignHeaderLoadsNothingAtAll) {
  const uint32_t source = Scratch();
  const struct {
    uint32_t wrong_byte;
    uint32_t result;
  } cases[] = {{15, 8}, {8, 8}, {7, 0}, {0, 0}};
  // The header is judged in groups of eight bytes, and the result is the offset of the first group
  // that fails: a wrong byte 15 or 8 gives 8, a wrong byte 7 or 0 gives 0, and 16 means that all
  // matched.
  for (const auto& c : cases) {
    Stored(source, 40);
    guest::Write8(source + c.wrong_byte, guest::Read8(source + c.wrong_byte) ^ 1);
    SetWord(save::kDirty, 1);
    // Taken after the dirty word is set, so a refused load must leave that at 1 too.
    const Snapshot before;
    EXPECT_EQ(CallCdecl(sub_0003BC40, {source}), c.result) << c.wrong_byte;
    EXPECT_TRUE(Snapshot() == before) << c.wrong_byte;
  }
}

TEST_F(SaveImageTest, ASourceJustBelowTheImageSpreadsUpwardWordByWord) {
  // The source overlaps the image, so an upward copy soon reads what it has just written: image
  // byte 0x100 comes from image byte 0, which came from pattern[0]. Byte 300 therefore holds
  // pattern[44]. A copy that protected the overlap would bring over the image's old bytes instead.
  const uint32_t gap = 0x100;
  const uint32_t source = kSaveImage - gap;
  std::vector<uint8_t> pattern(gap);
  for (uint32_t i = 0; i < gap; ++i) pattern[i] = static_cast<uint8_t>(i * 13 + 1);
  for (uint32_t i = 0; i < kSaveHeaderSize; ++i)
    pattern[i] = static_cast<uint8_t>(~(kReferenceByte0 + i));
  guest::WriteBytes(source, pattern.data(), gap);
  EXPECT_EQ(CallCdecl(sub_0003BC40, {source}), 16u);
  const std::vector<uint8_t> image = ReadOut(kSaveImage, kSaveImageSize);
  for (uint32_t i = 0; i < kSaveImageSize; ++i) {
    // The dirty word is cleared by the load and so breaks the repetition.
    if (i >= save::kDirty - kSaveImage && i < save::kDirty - kSaveImage + 4) continue;
    ASSERT_EQ(image[i], pattern[i % gap]) << i;
  }
}

// What the player keeps: change everything the image holds through the
// routines that own it, take the snapshot as the dialogs store it, overwrite
// the live records, and load the stored bytes back.
TEST_F(SaveImageTest, EverythingTheImageHoldsComesBackFromAStoredSnapshot) {
  ChangeEveryRecord();

  const uint32_t stored = Scratch() + 0x10000;
  const uint32_t image = CallCdecl(sub_0003BB20);
  guest::WriteBytes(stored, guest::Host(image), kSaveImageSize);
  // The expected bytes must be read before the fills below spoil the live records.
  std::vector<uint8_t> expected_image = ReadOut(kSaveImage, kSaveImageSize);
  std::vector<uint8_t> expected_a = ReadOut(kOptionsA, kOptionsASize);
  std::vector<uint8_t> expected_b = ReadOut(kOptionsB, kOptionsBSize);

  // The three fill values differ, so a byte that was not restored shows which range it was left
  // in.
  guest::Fill(kSaveImage + kSaveHeaderSize, 0x77, kSaveImageSize - kSaveHeaderSize);
  guest::Fill(kOptionsA, 0x66, kOptionsASize);
  guest::Fill(kOptionsB, 0x55, kOptionsBSize);
  EXPECT_EQ(CallCdecl(sub_0003BC40, {stored}), 16u);

  for (uint32_t i = 0; i < 4; ++i) expected_image[save::kDirty - kSaveImage + i] = 0;
  EXPECT_EQ(ReadOut(kSaveImage, kSaveImageSize), expected_image);
  // The load also runs the option reset, which rewrites some fields; the expected records get the
  // same changes before they are compared.
  AsLoaded(expected_a, expected_b);
  EXPECT_EQ(ReadOut(kOptionsB, kOptionsBSize), expected_b);
  EXPECT_EQ(ReadOut(kOptionsA, kOptionsASize), expected_a);
}

// The comparison's two inner entries, reached with the load's esi and ebx
// saved on the stack.
uint32_t s_start;
// CallCdecl runs LoadTail as a routine with a fixed signature, so the entry and the starting
// offset reach it through these variables.
uint32_t s_entry;
void LoadTail(X86Context& ctx, uint8_t* base) {
  guest::Push(ctx, ctx.ebx);
  guest::Push(ctx, ctx.esi);
  const uint32_t reference = guest::Read32(kReferencePointer);
  ctx.eax = s_start;
  ctx.ecx = reference;
  // The difference lets one pointer serve both sides: the reference address less esi is the
  // image's address.
  ctx.esi = reference - kSaveImage;
  ctx.ebx = 0xBADu;
  x86_icall(ctx, base, s_entry);
}

TEST_F(SaveImageTest, TheComparisonEntriesFinishTheCheckFromTheirByte) {
  for (uint32_t i = 0; i < kSaveHeaderSize; ++i)
    guest::Write8(kSaveHeader + i, static_cast<uint8_t>(~(kReferenceByte0 + i)));
  // Only byte 11 is wrong. Starting at 0 or 9 meets it and gives 8, the start of its group;
  // starting at 12 is already past it and gives 16.
  guest::Write8(kSaveHeader + 11, 0);
  const struct {
    uint32_t entry;
    uint32_t start, result;
  } cases[] = {{0x3BB64, 0, 8}, {0x3BB6D, 12, 16}, {0x3BB6D, 9, 8}};
  for (const auto& c : cases) {
    s_entry = c.entry;
    s_start = c.start;
    EXPECT_EQ(CallCdecl(LoadTail), c.result) << c.start;
  }
}

TEST_F(SaveImageTest, FrameCountersCountEveryFrameAndFramesInAPhase) {
  // Two calls take the count from 0xFFFFFFFF through 0 to 1. Only the call with phase 3 adds to
  // the frames in a phase, and the argument comes back as the result.
  guest::Write32(save::kFramesRun, 0xFFFFFFFFu);
  EXPECT_EQ(CallCdecl(sub_0003BB00, {0}), 0u);
  EXPECT_EQ(CallCdecl(sub_0003BB00, {3}), 3u);
  EXPECT_EQ(guest::Read32(save::kFramesRun), 1u) << "wraps";
  EXPECT_EQ(guest::Read32(save::kFramesInPhase), 1u);
  EXPECT_EQ(Word(save::kDirty), 0);
}

}  // namespace
