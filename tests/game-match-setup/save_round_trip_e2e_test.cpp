// What the player keeps, end to end: the records changed through the
// routines that own them, a quick save through the real save flow, the
// storage-unit table and the save-game storage into a scratch hard disk,
// then the start-up load reading it back. Only the frame services and the
// message screen are stand-ins.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_storage/save_storage.h"
#include "game/storage_units/storage_units.h"
#include "runtime/hle/xapi/save_games.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/files/title_drives.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/game-match-setup/setup_fixture.h"
#include "tests/game-save-dialogs/screen_flow_fixture.h"

using namespace match_setup;

namespace {

namespace fs = std::filesystem;
namespace ss = game::save_storage;
namespace su = game::storage_units;
namespace sd = game::save_dialogs;

constexpr uint32_t kTitle = 0x4D530004;

std::vector<uint8_t> ReadOut(uint32_t address, uint32_t size) {
  std::vector<uint8_t> out(size);
  guest::ReadBytes(address, out.data(), size);
  return out;
}

// The dialogs' own tables, as the dialog tests write them.
struct DialogTables : save_dialogs_test::FlowTest {
  static void Write() {
    WriteImageTables();
    WriteGroupTables();
    // The save flow's states to its thirteen bodies.
    for (uint32_t st = 0; st < 0xF2; ++st) {
      uint32_t entry = 12;
      if (st <= 7) entry = st;
      if (st == 9) entry = 8;
      if (st == 0x11) entry = 9;
      if (st == 0xF0) entry = 10;
      if (st == 0xF1) entry = 11;
      guest::Write8(0xBE7BC + st, static_cast<uint8_t>(entry));
    }
    WriteTable(0xBE788, {0xBE1A7, 0xBE1F8, 0xBE240, 0xBE281, 0xBE291, 0xBE2EB, 0xBE365, 0xBE3FE,
                         0xBE4DF, 0xBE58D, 0xBE5BD, 0xBE615, 0xBE62A});
  }
};

// A switch of the storage-unit table: `count` cases at ascending addresses
// and the byte table that maps each result from `lowest` to 0 onto one.
void WriteSwitch(uint32_t cases, uint32_t bytes, uint32_t code, int count, int32_t lowest,
                 int (*pick)(int32_t)) {
  for (int i = 0; i < count; ++i) guest::Write32(cases + 4 * i, code + 0x10 * (i + 1));
  for (int32_t r = lowest; r <= 0; ++r) guest::Write8(bytes + (r - lowest), pick(r));
}

class SaveRoundTripTest : public setup_test::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    Reset();
    MountScratchDisk();
    DialogTables::Write();
    WriteUnitSwitches();
    save_dialogs_test::FrameLog::Get() = {};
    save_dialogs_test::FrameLog::Get().pad = [](int frame) {
      if (frame > 20000) {
        std::fprintf(stderr, "the flow never closed:");
        uint32_t last = ~0u;
        for (const auto& f : save_dialogs_test::FrameLog::Get().frames) {
          const uint32_t id = f.empty() ? 0 : f.front().first;
          if (id != last) std::fprintf(stderr, " %u", id);
          last = id;
        }
        std::fprintf(stderr, " status %u flags %x\n", guest::Read32(su::kStatus),
                     guest::Read32(su::kFlags));
        std::abort();
      }
      return sd::kPadYes | sd::kPadConfirm;
    };
    for (uint32_t word :
         {sd::kModalBusy, sd::kDialogFlags, sd::kWorkBlock, sd::kLoadBuffer, sd::kSaveBuffer,
          sd::kFallbackBuffer, sd::kNewSaveBuffer, sd::kLoaderFlags, sd::kPadWord})
      guest::Write32(word, 0);
    WriteString(Scratch() + 0xE0000, "U:");
    guest::Write32(sd::kDriveString, Scratch() + 0xE0000);
  }

  // The game on a disc, the hard disk beside it and U: linked to the
  // title's user-data folder, with the save texts the storage uses.
  void MountScratchDisk() {
    fixtures::DiscBuilder game;
    game.File("default.xbe", "XBEH and more");
    game.WritePlain(scratch_ / "game.iso");
    auto disc = std::make_unique<kernel::Disc>();
    std::string error;
    ASSERT_TRUE(disc->Open(scratch_ / "game.iso", error)) << error;
    kernel::MountDisc(std::move(disc));
    kernel::MountDefaults((scratch_ / "game.iso").string(), (scratch_ / "hdd").string());
    kernel::LinkTitleDrives(kTitle);
    WriteString(ss::kRootPath, "U:\\");
    const std::u16string name = u"Tarnwick";
    for (size_t i = 0; i <= name.size(); ++i)
      guest::Write16(ss::kSaveName + 2 * static_cast<uint32_t>(i), i < name.size() ? name[i] : 0);
    WriteString(ss::kSaveFileName, "tarnwick_save00.bin");
    // The name the dialogs hand the storage for the game's save.
    WriteString(sd::kSaveName, "tarnwick_save00.bin");
    WriteString(ss::kSearchPattern, "*.*");
    WriteString(ss::kSeparator, "\\");
    WriteString(ss::kSelfEntry, ".");
    WriteString(ss::kParentEntry, "..");
    // The storage's start-up reset, as the game's initialisation runs it.
    CallCdecl(sub_00034350);
  }

  // A save the game made in an earlier run, holding nothing of worth, made
  // through the storage's own calls; the quick save overwrites it.
  void EarlierSave() {
    const uint32_t record = Scratch() + 0x4A000, data = Scratch() + 0x50000;
    ASSERT_EQ(CallCdecl(sub_00034880, {0, ss::kSaveFileName, record, 0}), 0u);
    guest::Fill(data, 0xFF, 0x4000);
    ASSERT_EQ(CallCdecl(sub_00034810, {record, data, 0x4000, 0, 0}), 0u);
    ASSERT_EQ(CallCdecl(sub_00034720, {record}), 0u);
    CallCdecl(sub_00034350);
  }

  // The open-file switch sends the storage's "missing" answer to the
  // no-save case, so that a unit without the save is offered a new one.
  static void WriteUnitSwitches() {
    WriteSwitch(su::kOpenFileCases, su::kOpenFileBytes, 0xBF440, 6, -15, [](int32_t r) {
      return r == -1 ? 0 : r == ss::kMissing ? 1 : r == 0 ? 2 : r == -3 ? 3 : r == -5 ? 4 : 5;
    });
    WriteSwitch(su::kReadCases, su::kReadBytes, 0xBF7F0, 5, -15, [](int32_t r) {
      return r == 0 ? 0 : r == -1 ? 1 : r == -2 ? 2 : r == -5 ? 3 : 4;
    });
    WriteSwitch(su::kSequenceCases, su::kSequenceBytes, 0xBFB30, 6, -13, [](int32_t r) {
      return r == 0 ? 0 : r == -1 ? 1 : r == -6 ? 2 : r == -7 ? 3 : r == -5 ? 5 : 4;
    });
  }

  fs::path SaveFile() const {
    return scratch_ / "hdd" / "E" / "UDATA" / "4D530004" / xapi::SaveFolderName(u"Tarnwick") /
           "tarnwick_save00.bin";
  }

  static void OverwriteLiveRecords() {
    guest::Fill(kSaveImage + kSaveHeaderSize, 0x77, kSaveImageSize - kSaveHeaderSize);
    guest::Fill(kOptionsA, 0x66, kOptionsASize);
    guest::Fill(kOptionsB, 0x55, kOptionsBSize);
  }

  uint32_t QuickSave() { return CallCdecl(sub_000BE110, {1}); }
  uint32_t StartupLoad() { return CallCdecl(sub_000BD5E0, {1}); }
  void SaveAndLoadBack();

  fixtures::ScratchFolder scratch_;
};

// Changes every record, quick-saves, spoils the live records and loads
// them back at the next start: the stored file and the records hold what was
// saved.
void SaveRoundTripTest::SaveAndLoadBack() {
  ChangeEveryRecord();
  std::vector<uint8_t> expected_a = ReadOut(kOptionsA, kOptionsASize);
  std::vector<uint8_t> expected_b = ReadOut(kOptionsB, kOptionsBSize);
  EXPECT_EQ(QuickSave(), 1u);
  ASSERT_TRUE(fs::exists(SaveFile()));
  std::vector<uint8_t> expected_image = ReadOut(kSaveImage, kSaveImageSize);

  OverwriteLiveRecords();
  EXPECT_EQ(StartupLoad(), 1u);

  for (uint32_t i = 0; i < 4; ++i) expected_image[save::kDirty - kSaveImage + i] = 0;
  // The save file on the disk begins with the image.
  std::ifstream file(SaveFile(), std::ios::binary);
  std::vector<uint8_t> stored(kSaveImageSize);
  file.read(reinterpret_cast<char*>(stored.data()), kSaveImageSize);
  for (uint32_t i = 0; i < 4; ++i) stored[save::kDirty - kSaveImage + i] = 0;
  EXPECT_EQ(stored, expected_image);
  EXPECT_EQ(ReadOut(kSaveImage, kSaveImageSize), expected_image);
  AsLoaded(expected_a, expected_b);
  EXPECT_EQ(ReadOut(kOptionsB, kOptionsBSize), expected_b);
  EXPECT_EQ(ReadOut(kOptionsA, kOptionsASize), expected_a);
}

TEST_F(SaveRoundTripTest, EveryByteSavedComesBackAtTheNextStart) {
  EarlierSave();
  SaveAndLoadBack();
}

// No save yet: the quick save offers a new one, the player accepts, and the
// storage-unit table has the storage create the file before writing it.
TEST_F(SaveRoundTripTest, AFirstSaveIsCreatedThroughTheDialogsAndLoadsBack) {
  ASSERT_FALSE(fs::exists(SaveFile()));
  SaveAndLoadBack();
}

TEST_F(SaveRoundTripTest, AStoredImageWithAnotherHeaderLoadsNothing) {
  EarlierSave();
  ChangeEveryRecord();
  guest::Write8(kSaveHeader + 15, guest::Read8(kSaveHeader + 15) ^ 1);
  EXPECT_EQ(QuickSave(), 1u);
  ASSERT_TRUE(fs::exists(SaveFile()));

  OverwriteLiveRecords();
  guest::Write8(kSaveHeader + 15, guest::Read8(kSaveHeader + 15) ^ 1);
  const std::vector<uint8_t> image = ReadOut(kSaveImage, kSaveImageSize);
  const std::vector<uint8_t> a = ReadOut(kOptionsA, kOptionsASize);
  const std::vector<uint8_t> b = ReadOut(kOptionsB, kOptionsBSize);
  const std::vector<uint8_t> block = ReadOut(kBlock, kBlockEnd - kBlock);
  EXPECT_EQ(StartupLoad(), 1u);
  EXPECT_EQ(ReadOut(kSaveImage, kSaveImageSize), image);
  EXPECT_EQ(ReadOut(kOptionsA, kOptionsASize), a);
  EXPECT_EQ(ReadOut(kOptionsB, kOptionsBSize), b);
  EXPECT_EQ(ReadOut(kBlock, kBlockEnd - kBlock), block);
}

}  // namespace
