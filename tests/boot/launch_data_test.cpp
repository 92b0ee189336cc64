// Launch data and the kept display, taken over from a predecessor's files.
#include <gmock/gmock.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Puts launch.bin and display.bin in a folder, lets TakeOverLaunchData consume them, and reads the
// outcome back from guest memory and the kernel's kept values. The helpers build the files byte by
// byte, so a test can give a header that disagrees with its contents. Files must be in place
// before the take-over, and a display is kept just when launch data comes with it. SetUp clears
// the results of earlier take-overs, because they live in process-wide state.
void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The explicit length keeps zero bytes, which a plain C string would cut at. The order is the
// host's own, so this is little-endian on a little-endian host.
std::string Le32(uint32_t v) {
  return std::string(reinterpret_cast<const char*>(&v), 4);
}

// The header is the magic and six words, 28 bytes, followed by pixels and name. In the file the
// mark comes before the name length, the reverse of the parameters. Lengths are not derived from
// the strings: length 8 with "abcd" makes a truncated file.
std::string Display(uint32_t common, uint32_t length, uint32_t name_length, uint32_t marked,
                    const std::string& pixels, const std::string& name) {
  return "DPSP" + Le32(common) + Le32(0x12) + Le32(0x34) + Le32(length) + Le32(marked) +
         Le32(name_length) + pixels + name;
}

class LaunchData : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("tarnwick-hdd-" + std::to_string(::getpid()));
    // Tests in one process share this folder name, so a file left by an earlier test would
    // otherwise be taken over here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    kernel::g_launch_file = (dir_ / "launch.bin").string();
    slot_ = kernel::RegisterData(kernel::kLaunchDataPageOrdinal, "LaunchDataPage", 4);
    // Tests that expect no page compare with 0, so an address from an earlier test must not
    // remain.
    guest::Write32(slot_, 0);
    // What an earlier take-over kept, as a process that has taken nothing over.
    kernel::SetSavedDataAddress(0);
    kernel::KeptPicture().clear();
    kernel::SetShownPicture("");
  }
  fs::path dir_;
  uint32_t slot_ = 0;
};

TEST_F(LaunchData, AShortPageIsZeroFilledAndTheFileDeleted) {
  std::string bytes(100, '\0');
  // The values run from 1 to 100 with no zero among them, so the zero read at offset 100 must come
  // from the fill.
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i + 1);
  WriteFile(dir_ / "launch.bin", bytes);
  kernel::TakeOverLaunchData();
  const uint32_t page = kernel::LaunchDataPage();
  ASSERT_NE(page, 0u);
  EXPECT_EQ(page % 4096, 0u);
  EXPECT_EQ(guest::Read8(page), 1);
  EXPECT_EQ(guest::Read8(page + 99), 100);
  EXPECT_EQ(guest::Read8(page + 100), 0);
  EXPECT_EQ(guest::Read32(page + 4092), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "launch.bin"));
  EXPECT_EQ(kernel::SavedDataAddress(), 0u);
}

// The display is well formed; it is dropped because there is no launch.bin beside it.
TEST_F(LaunchData, WithoutLaunchDataADisplayIsDroppedUnused) {
  WriteFile(dir_ / "display.bin", Display(0x50005, 4, 0, 0, "abcd", ""));
  kernel::TakeOverLaunchData();
  EXPECT_FALSE(fs::exists(dir_ / "display.bin"));
  EXPECT_EQ(kernel::SavedDataAddress(), 0u);
  EXPECT_EQ(kernel::LaunchDataPage(), 0u);
}

TEST_F(LaunchData, AKeptDisplayBecomesAGuestSurface) {
  WriteFile(dir_ / "launch.bin", Le32(7));
  WriteFile(dir_ / "display.bin", Display(0xABCD0005, 4, 5, 1, "wxyz", "intro"));
  kernel::TakeOverLaunchData();
  const uint32_t surface = kernel::SavedDataAddress();
  ASSERT_NE(surface, 0u);
  // The upper half of the common word is kept and the low half becomes 1: 0xABCD0005 gives
  // 0xABCD0001.
  EXPECT_EQ(guest::Read32(surface), 0xABCD0001u);
  // The pixels start 64 bytes after the surface header, which refers to them by physical address,
  // not virtual.
  EXPECT_EQ(guest::Read32(surface + 4), mem::PhysicalFromVirtual(surface + 64));
  EXPECT_EQ(guest::Read32(surface + 8), 0u);
  EXPECT_EQ(guest::Read32(surface + 12), 0x12u);
  EXPECT_EQ(guest::Read32(surface + 16), 0x34u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(guest::Host(surface + 64)), 4), "wxyz");
  EXPECT_EQ(kernel::KeptPicture(), "intro");
  EXPECT_TRUE(kernel::KeptDisplayMarked());
  EXPECT_FALSE(fs::exists(dir_ / "display.bin"));
}

TEST_F(LaunchData, MalformedDisplaysAreRefusedAndDeleted) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // 8388609 is 8 MiB plus one byte. The 1041-byte name is really present, so its length alone is
  // the reason to refuse it.
  const Case cases[] = {
      {"empty pixels", Display(1, 0, 0, 0, "", "")},
      {"too many pixels", Display(1, 8388609, 0, 0, "", "")},
      {"name too long", Display(1, 4, 1041, 0, "abcd", std::string(1041, 'n'))},
      {"truncated pixels", Display(1, 8, 0, 0, "abcd", "")},
      {"bad magic", "XPSP" + Display(1, 4, 0, 0, "abcd", "").substr(4)},
  };
  for (const Case& c : cases) {
    // Needed again in each round, since a take-over deletes the file. Without it the display would
    // be dropped unused and the case would prove nothing.
    WriteFile(dir_ / "launch.bin", Le32(1));
    WriteFile(dir_ / "display.bin", c.bytes);
    kernel::TakeOverLaunchData();
    EXPECT_EQ(kernel::SavedDataAddress(), 0u) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "display.bin")) << c.what;
  }
  EXPECT_THAT(harness::LogText(), HasSubstr("error: boot: display.bin is malformed, ignored"));
}

TEST_F(LaunchData, AnEmptyNameGivesAnEmptyKeptPicture) {
  WriteFile(dir_ / "launch.bin", Le32(1));
  WriteFile(dir_ / "display.bin", Display(1, 4, 0, 0, "abcd", ""));
  kernel::TakeOverLaunchData();
  EXPECT_NE(kernel::SavedDataAddress(), 0u);
  EXPECT_EQ(kernel::KeptPicture(), "");
}

TEST_F(LaunchData, AnOversizedLaunchFileIsIgnoredWithALine) {
  // One byte more than a 4096-byte page: the file is refused whole, not cut to fit, and still
  // deleted.
  WriteFile(dir_ / "launch.bin", std::string(4097, 'x'));
  kernel::TakeOverLaunchData();
  EXPECT_EQ(kernel::LaunchDataPage(), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "launch.bin"));
  EXPECT_THAT(harness::LogText(), HasSubstr("boot: launch.bin is malformed (4097 bytes), ignored"));
}

TEST_F(LaunchData, ASavedDisplayRoundTrips) {
  // The save call takes neither the mark nor the picture name, so both must be set before it.
  kernel::MarkPersistedDisplay();
  kernel::SetShownPicture("title");
  kernel::SavePersistedDisplay(0x77770003, 0x12, 0x34, "pixels!!", 8);
  WriteFile(dir_ / "launch.bin", Le32(2));
  kernel::TakeOverLaunchData();
  const uint32_t surface = kernel::SavedDataAddress();
  ASSERT_NE(surface, 0u);
  EXPECT_EQ(guest::Read32(surface), 0x77770001u);
  EXPECT_EQ(kernel::KeptPicture(), "title");
  EXPECT_TRUE(kernel::KeptDisplayMarked());
}

}  // namespace
