// The plain file wrappers over a generated disc: disc paths, opens, reads,
// overlapped reads and the size of a file the disc does not have.
#include <gtest/gtest.h>

#include "runtime/hle/xapi/files.h"
#include "tests/game-files/files_fixture.h"

namespace {

using namespace game::files;
using files_fixture::Bytes;
using fixtures::Pattern;

// Checks how a game path becomes a disc path, and how a file is opened, read, polled and closed
// through a file record in guest memory. Each test starts from a newly mounted disc whose
// data/plain.bin holds 5000 patterned bytes, and the expected counts follow from that length. The
// record and the name buffer sit at fixed offsets in scratch memory. A test passes their addresses
// to the guest routines, then judges the outcome by the return value and the record's fields. A
// successful open has to come before a read, or the read is refused.
class PathsTest : public files_fixture::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("data/plain.bin", Pattern(5000, 1));
    Mount(game);
    record_ = Scratch() + 0x90000;
    name_ = Scratch() + 0x91000;
  }

  std::string MakeDiscPath(const std::string& name) {
    WriteString(name_, name);
    CallCdecl(sub_00034A20, {name_});
    return ReadName(name_);
  }
  std::string ReplaceExtension(const std::string& name, const char* suffix) {
    const uint32_t dest = Scratch() + 0x92000;
    // The fill holds no zero byte, so an empty or shortened result needs a terminator written by
    // the routine itself.
    guest::Fill(dest, 0x55, 256);
    // This routine takes its arguments in registers and none on the stack; a zero ecx stands for
    // no suffix.
    CallCdecl(sub_00077980, {},
              {.eax = Text(name), .ecx = suffix ? Text(suffix) : 0u, .edx = dest});
    return ReadName(dest);
  }
  uint32_t Handle() { return guest::Read32(record_ + file_record::kHandle); }

  uint32_t record_ = 0, name_ = 0;
};

TEST_F(PathsTest, DiscPathsKeepDriveNamesAndTurnSlashesElsewhere) {
  const std::pair<std::string, std::string> cases[] = {
      {"d:/data/plain.bin", "d:/data/plain.bin"},
      {"D:x/y", "D:x/y"},
      {"data/plain.bin", "d:\\data\\plain.bin"},
      {"a", "d:\\a"},
  };
  // A colon in second place keeps the name unchanged, forward slashes included. The 253 characters
  // tried last would need 3 more for the drive prefix and 1 for the terminator, 257 bytes in all.
  for (const auto& [name, path] : cases) EXPECT_EQ(MakeDiscPath(name), path) << name;
  // A result past the 256-byte buffer is no name at all.
  EXPECT_EQ(MakeDiscPath(std::string(253, 'n')), "");
}

// In the last case 254 + 4 characters cannot fit in 256 bytes, and the result is empty rather than
// cut short.
TEST_F(PathsTest, ReplaceExtensionCutsAtTheFirstDot) {
  EXPECT_EQ(ReplaceExtension("stage.01.bin", ".bnk"), "stage.bnk");
  EXPECT_EQ(ReplaceExtension("a.b.c", ".x"), "a.x");
  EXPECT_EQ(ReplaceExtension("plain", ".x"), "plain.x");
  EXPECT_EQ(ReplaceExtension("stage.01.bin", nullptr), "stage");
  EXPECT_EQ(ReplaceExtension(std::string(254, 's'), ".bnk"), "");
}

TEST_F(PathsTest, OpensReadsAndClosesAPlainFile) {
  ASSERT_EQ(CallCdecl(sub_00034AA0, {Text("data/plain.bin"), record_}), 1u);
  EXPECT_NE(Handle(), kNotOpen);
  EXPECT_EQ(guest::Read32(record_ + file_record::kFileSize), 5000u);
  const uint32_t dest = Data();
  EXPECT_EQ(CallCdecl(sub_00034BE0, {record_, dest, 100, 4000}), 100u);
  const Bytes all = Pattern(5000, 1);
  EXPECT_EQ(Read(dest, 100), Bytes(all.begin() + 4000, all.begin() + 4100));
  // Only 50 bytes remain after offset 4950, so a read across the end gives a short count, not a
  // failure.
  EXPECT_EQ(CallCdecl(sub_00034BE0, {record_, dest, 100, 4950}), 50u);
  EXPECT_EQ(CallCdecl(sub_00034BC0, {record_}), 1u);
}

TEST_F(PathsTest, AFailedOpenLeavesAClosedRecord) {
  const std::string names[] = {"data/missing.bin", std::string(300, 'x')};
  for (const std::string& name : names) {
    // With the record full of 0x77, the closed handle and zero count checked below must have been
    // written by the failed open.
    guest::Fill(record_, 0x77, file_record::kSize);
    EXPECT_EQ(CallCdecl(sub_00034AA0, {Text(name), record_}), 0u);
    EXPECT_EQ(Handle(), kNotOpen);
    EXPECT_EQ(guest::Read32(record_ + file_record::kTransferred), 0u);
    EXPECT_EQ(CallCdecl(sub_00034BE0, {record_, Data(), 10, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(CallCdecl(sub_00034C40, {record_, Data(), 2048, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(CallCdecl(sub_00034CB0, {record_}), 0u);
    EXPECT_EQ(CallCdecl(sub_00034BC0, {record_}), 1u);
  }
}

// The overlapped read starts at the file's beginning whatever the offset:
// the read position is the overlapped block's, which the open left at 0.
TEST_F(PathsTest, AnOverlappedReadStartsThenPollsItsByteCount) {
  ASSERT_EQ(CallCdecl(sub_00034B30, {Text("data/plain.bin"), record_}), 1u);
  EXPECT_EQ(CallCdecl(sub_00034CB0, {record_}), 0u);  // nothing outstanding
  const uint32_t dest = Data();
  EXPECT_EQ(CallCdecl(sub_00034C40, {record_, dest, 6144, 2048}), 0u);
  // The request was for 6144 bytes, but the file ends at 5000, so 5000 is what is pending.
  EXPECT_EQ(guest::Read32(record_ + file_record::kPending), 5000u);
  // The poll answered 0 before the read was started as well, so the byte count in the record is
  // what tells the two apart.
  EXPECT_EQ(CallCdecl(sub_00034CB0, {record_}), 0u);
  EXPECT_EQ(guest::Read32(record_ + file_record::kTransferred), 5000u);
  EXPECT_EQ(guest::Read32(record_ + file_record::kPending), 0u);
  EXPECT_EQ(Read(dest, 5000), Pattern(5000, 1));
  CallCdecl(sub_00034BC0, {record_});
}

TEST_F(PathsTest, TheSizeOfAMissingFileRaisesTheDiscErrorOnceLogged) {
  EXPECT_EQ(CallCdecl(sub_00076EE0, {Text("data/plain.bin")}), 5000u);
  EXPECT_EQ(LoaderFlags() & kDiscError, 0);
  EXPECT_EQ(CallCdecl(sub_00076EE0, {Text("data/gone.bin")}), kInvalidSize);
  EXPECT_EQ(LoaderFlags() & kDiscError, kDiscError);
  CallCdecl(sub_00076EE0, {Text("data/gone.bin")});
  const std::string log = harness::LogText();
  const std::string line = "\"data/gone.bin\" is not on the disc";
  // Without this check the next one would also pass on a log lacking the line, since both searches
  // would give npos.
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line), log.rfind(line));
}

}  // namespace
