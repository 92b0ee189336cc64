// The game's save texts, a mounted game with a hard disk, U: linked to the
// title's user-data folder as at start-up, and a recording completion
// callback.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/save_storage/save_storage.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/save_games.h"
#include "runtime/kernel/files/title_drives.h"
#include "runtime/kernel/guest_strings.h"
#include "tests/files/file_export_test.h"

namespace testing_save {

namespace ss = game::save_storage;
namespace fs = std::filesystem;

// The user-data folder that Root() builds is named by these eight hex digits, "4D530004", so the
// two must change together.
constexpr uint32_t kTitle = 0x4D530004;
constexpr char kFileName[] = "tarnwick_save00.bin";  // 19 characters
constexpr uint32_t kCallback = 0x000F1000;
constexpr uint32_t kCluster = 16384;

// A function-local static holds the log because the guest callback registered in SetUp is a lambda
// without captures and cannot reach the fixture. Each pair is the callback's first argument and
// its second read as a signed status.
inline std::vector<std::pair<uint32_t, int32_t>>& Callbacks() {
  static std::vector<std::pair<uint32_t, int32_t>> s_calls;
  return s_calls;
}

// The i / 251 term keeps the bytes from repeating every 256, which i * 13 alone would do. With
// seed 'a', byte 0 is 'a' but byte 256 is 'b', so data read from a wrong offset shows up.
inline std::string Pattern(size_t size, char seed) {
  std::string s(size, 0);
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 13 + i / 251);
  return s;
}

class SaveStorageTest : public files_test::FileExportTest {
 protected:
  void SetUp() override {
    FileExportTest::SetUp();
    MapImage();
    MountGame(SmallGame());
    kernel::LinkTitleDrives(kTitle);
    WriteString(ss::kRootPath, "U:\\");
    const std::u16string name = u"Tarnwick";
    // The loop runs one past the last character to write the terminating zero: eight letters at +0
    // to +14, then 0 at +16.
    for (size_t i = 0; i <= name.size(); ++i)
      guest::Write16(ss::kSaveName + 2 * static_cast<uint32_t>(i), i < name.size() ? name[i] : 0);
    WriteString(ss::kSaveFileName, kFileName);
    WriteString(ss::kSearchPattern, "*.*");
    WriteString(ss::kSeparator, "\\");
    WriteString(ss::kSelfEntry, ".");
    WriteString(ss::kParentEntry, "..");
    // The log outlives each fixture object, so calls from an earlier test would otherwise still be
    // in it.
    Callbacks().clear();
    // Tests fake a failing create, write or free-space answer; the fake
    // stays registered for the process, so every test starts from the real
    // routines.
    RegisterGuest(ss::system::kCreateSave, sub_000DE4B2);
    RegisterGuest(ss::system::kFreeSpace, sub_000DE938);
    RegisterGuest(ss::system::kWrite, sub_000DEEE8);
    RegisterGuest(kCallback, [](X86Context& ctx, uint8_t*) {
      Callbacks().push_back({guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1))});
      guest::Return(ctx);
    });
  }

  fs::path Root() const { return E() / "UDATA" / "4D530004"; }
  fs::path SaveFolder() const { return Root() / xapi::SaveFolderName(u"Tarnwick"); }
  fs::path SaveFile() const { return SaveFolder() / kFileName; }
  fs::path Keeper() const { return Hdd() / "save-keeper"; }

  // Eight slots of 0x200 bytes are used in turn, so a returned address keeps its text until eight
  // more names are made. A text and its terminator must fit in 512 bytes; the last slot ends at
  // +0x49000, below Record().
  uint32_t Name(const std::string& text) {
    const uint32_t at = Scratch() + 0x48000 + 0x200 * (names_++ % 8);
    WriteString(at, text);
    return at;
  }
  uint32_t Record() { return Scratch() + 0x4A000; }
  uint32_t Data() { return Scratch() + 0x50000; }
  uint32_t Out() { return Scratch() + 0x4B000; }

  // Failures are negative, so eax has to be read as signed: 0xFFFFFF80 is -128.
  int32_t Result(uint32_t eax) { return static_cast<int32_t>(eax); }
  int32_t Reset() { return Result(CallCdecl(sub_00034350)); }
  int32_t Locate() { return Result(CallCdecl(sub_000342F0)); }
  // The leading 0 comes back as the first value of the completion callback. Open passes 1 and
  // Delete 5 in the same place, which lets a test tell whose call was recorded.
  int32_t Create(const std::string& file = kFileName) {
    return Result(CallCdecl(sub_00034880, {0, Name(file), Record(), kCallback}));
  }
  int32_t Open(const std::string& file = kFileName) {
    return Result(CallCdecl(sub_000345D0, {1, Name(file), Record()}));
  }
  // The bytes go to Data() + buffer_offset while the routine gets the plain buffer and the offset
  // separately, so it has to add them itself.
  int32_t Write(const std::string& bytes, uint32_t buffer_offset = 0) {
    guest::WriteBytes(Data() + buffer_offset, bytes.data(), bytes.size());
    return Result(CallCdecl(sub_00034810, {Record(), Data(), static_cast<uint32_t>(bytes.size()),
                                           buffer_offset, kCallback}));
  }
  // Unlike in Write, the offset here counts from the start of the file; the bytes read land at the
  // start of Data().
  int32_t Read(uint32_t count, uint32_t offset) {
    return Result(CallCdecl(sub_00034750, {Record(), Data(), count, offset, kCallback}));
  }
  int32_t Close() { return Result(CallCdecl(sub_00034720, {Record()})); }
  int32_t Delete(const std::string& file) {
    return Result(CallCdecl(sub_000343D0, {5, Name(file), kCallback}));
  }
  std::string Folder() { return kernel::ReadCString(ss::kFolderPath, 260); }

  // A whole save made through the game's own calls.
  void Save(const std::string& bytes) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(Reset(), 0);
    ASSERT_EQ(Create(), 0);
    ASSERT_EQ(Write(bytes), 0);
    ASSERT_EQ(Close(), 0);
  }

  int names_ = 0;
};

}  // namespace testing_save
