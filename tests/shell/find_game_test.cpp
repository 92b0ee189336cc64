// Finding the game from a start folder with a digest the test chooses.
#include <gmock/gmock.h>

#include <fstream>

#include "runtime/app/find_game/find_game.h"
#include "runtime/app/log.h"
#include "runtime/kernel/disc/disc.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/xbe_builder.h"
#include "tests/harness/guest_test.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Two executables of the console that differ in their title id: "the"
// release and another one.
fixtures::Bytes Release(uint32_t title_id) {
  // Everything but the title id keeps its default. That one field is enough to give the two
  // executables different digests.
  fixtures::XbeOptions options;
  options.title_id = title_id;
  return fixtures::BuildXbe(options).bytes;
}
const fixtures::Bytes kRelease = Release(0x54570001);
const fixtures::Bytes kOther = Release(0x54570002);

// Each test builds an assets folder in a scratch folder and searches from there. The log, the
// mounted disc and the answer variable belong to the process, so SetUp puts all three back to a
// known state.
class FindGame : public ::testing::Test {
 protected:
  void SetUp() override {
    logx::Init(folder_.path().string(), "find", false);
    // Stands in for the player's click on a question. The last argument overwrites, so a "no" set
    // by an earlier test does not carry over.
    setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
    kernel::MountDisc(nullptr);
  }
  // Creates the folder on first use and does no harm when it exists, so tests can call it freely.
  fs::path Assets() {
    fs::create_directories(folder_ / "assets");
    return folder_ / "assets";
  }
  void Image(const std::string& name, const fixtures::Bytes& xbe) {
    fixtures::DiscBuilder().File("default.xbe", xbe).WritePlain(Assets() / name);
  }
  void Folder(const fixtures::Bytes& xbe) {
    std::ofstream(Assets() / "default.xbe", std::ios::binary)
        .write(reinterpret_cast<const char*>(xbe.data()), static_cast<std::streamsize>(xbe.size()));
  }
  // The digest of kRelease is passed as the wanted one, which is what makes kOther "another
  // release".
  bool Find(app::GameFiles& files) {
    return app::FindGameFrom(folder_.path(), app::Sha1Hex(kRelease), files);
  }

  fixtures::ScratchFolder folder_;
};

TEST(Sha1Hex, LowerCaseDigits) {
  const std::string abc = "abc";
  EXPECT_EQ(app::Sha1Hex({abc.begin(), abc.end()}), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Counting up from f: e is one above, d two, a five and the root six. Each step adds a nearer
// assets folder, so the later checks also show that the nearest one wins.
TEST(FindAssets, SearchesTheStartFolderAndFiveAboveIt) {
  fixtures::ScratchFolder root;
  const fs::path deep = root / "a/b/c/d/e/f";
  fs::create_directories(deep);
  EXPECT_FALSE(app::FindAssets(deep));
  fs::create_directories(root / "assets");  // six folders above f: too far
  EXPECT_FALSE(app::FindAssets(deep));
  fs::create_directories(root / "a/assets");  // five above
  EXPECT_EQ(app::FindAssets(deep), root / "a/assets");
  fs::create_directories(root / "a/b/c/d/assets");  // two above
  EXPECT_EQ(app::FindAssets(deep), root / "a/b/c/d/assets");
  // A file named assets does not count; the search goes on upward.
  std::ofstream(root / "a/b/c/d/e/assets") << "x";
  EXPECT_EQ(app::FindAssets(deep), root / "a/b/c/d/assets");
}

// The result is sorted, whatever order the files were made in: b.ISO is written first and comes
// second. x.iso.bak ends in another extension, and y.iso is a folder.
TEST(DiscImages, ExtensionInAnyCaseOnRegularFilesOnly) {
  fixtures::ScratchFolder assets;
  for (const char* name : {"b.ISO", "a.iso", "x.iso.bak", "notes.txt"})
    std::ofstream(assets / name) << "x";
  fs::create_directories(assets / "y.iso");
  EXPECT_THAT(app::DiscImages(assets.path()), ElementsAre(assets / "a.iso", assets / "b.ISO"));
}

TEST_F(FindGame, AnotherReleaseIsLoggedFirstThenTheMatchingImageIsUsedUnasked) {
  Image("a.iso", kOther);
  Image("b.iso", kRelease);
  // If the search asked about a.iso before looking at b.iso, this answer would make Find fail.
  setenv("TARNWICK_MESSAGE_ANSWER", "no", 1);  // a question would refuse
  app::GameFiles files;
  ASSERT_TRUE(Find(files));
  EXPECT_EQ(files.xbe, kRelease);
  // The path is the assets folder even when the game came from an image in it; which image it was
  // shows in the mounted disc.
  EXPECT_EQ(files.path, Assets());
  ASSERT_NE(kernel::MountedDisc(), nullptr);
  EXPECT_EQ(kernel::MountedDisc()->image_path(), Assets() / "b.iso");
  const std::string log = harness::LogText();
  const size_t other = log.find("a.iso, sha1 " + app::Sha1Hex(kOther) + ", another release");
  const size_t match = log.find("b.iso, sha1 " + app::Sha1Hex(kRelease) + "\n");
  ASSERT_NE(other, std::string::npos);
  ASSERT_NE(match, std::string::npos);
  EXPECT_LT(other, match);
}

// Both forms hold the matching release, so only the order of preference decides. No mounted disc
// and no mention of the image in the log show that it was left alone.
TEST_F(FindGame, TheFolderFormWinsAndTheImageIsNeverOpened) {
  Folder(kRelease);
  Image("game.iso", kRelease);
  app::GameFiles files;
  ASSERT_TRUE(Find(files));
  EXPECT_EQ(files.xbe, kRelease);
  EXPECT_EQ(kernel::MountedDisc(), nullptr);
  EXPECT_THAT(harness::LogText(), Not(HasSubstr("game.iso")));
}

TEST_F(FindGame, OnlyAnotherReleaseAsksAndYesTakesIt) {
  Folder(kOther);
  // The question is written to stderr, so capturing has to start before Find and ends when the
  // text is fetched.
  testing::internal::CaptureStderr();
  app::GameFiles files;
  ASSERT_TRUE(Find(files));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("assets is a different release of the game than this build was made "
                        "from, and will most likely crash.\n\nStart it anyway?"));
  EXPECT_EQ(files.xbe, kOther);
}

TEST_F(FindGame, OnlyAnotherReleaseAndNoEndsTheStart) {
  Image("old.iso", kOther);
  setenv("TARNWICK_MESSAGE_ANSWER", "no", 1);
  testing::internal::CaptureStderr();
  app::GameFiles files;
  EXPECT_FALSE(Find(files));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr("old.iso is a different release"));
  // A player who said no has a game there, so the text about a missing one must not follow. The
  // image that was looked at must not stay mounted either.
  EXPECT_THAT(said, Not(HasSubstr("Put the game")));
  EXPECT_EQ(kernel::MountedDisc(), nullptr);
}

// A file that has the right extension but is no disc counts as no game: there is nothing to ask
// about, and the missing-game text is shown.
TEST_F(FindGame, NothingReadableShowsTheMissingGameText) {
  std::ofstream(Assets() / "broken.iso") << "not a disc";
  testing::internal::CaptureStderr();
  app::GameFiles files;
  EXPECT_FALSE(Find(files));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("Put the game in the assets folder"));
}

// An image cut short by a copy that stopped early is refused before the
// game starts, naming both sizes; one that ends at its last file's last
// byte (no padding after it) is whole.
TEST_F(FindGame, AnImageShorterThanItsFileSystemIsRefusedWithBothSizes) {
  fixtures::DiscBuilder builder;
  // The builder takes a forward slash, the disc's own lookup a backslash. The assertion on
  // data_end below confirms that this file's last byte is also the last the file system needs.
  builder.File("default.xbe", kRelease).File("zz/last.bin", fixtures::Bytes(3000, 7));
  for (const bool full : {false, true}) {
    const fs::path image = Assets() / "game.iso";
    full ? builder.WriteFullDisc(image) : builder.WritePlain(image);
    kernel::Disc disc;
    std::string error;
    ASSERT_TRUE(disc.Open(image, error));
    const uint64_t end = disc.data_end();
    ASSERT_EQ(end, disc.Find("zz\\last.bin")->offset + 3000);
    struct Case {
      uint64_t size;
      const char* reason;  // null: the image is found
    };
    // One byte short is enough to be refused. The directory can still be read here, so the exact
    // size needed is known.
    const std::string needs = "cut short: the image is " + std::to_string(end - 1) +
                              " bytes, its file system needs " + std::to_string(end);
    // This cut falls four bytes past the sector that follows the start of the descriptor, inside
    // the root directory. The files can no longer all be listed, so the message can only give a
    // lower bound, "at least". A full disc has its partition's offset in front.
    const uint64_t in_root = (full ? fixtures::kFullDiscPartition : 0) + fixtures::kDiscDescriptor +
                             fixtures::kDiscSector + 4;
    const std::string at_least = "cut short: the image is " + std::to_string(in_root) +
                                 " bytes, its file system needs at least ";
    for (const Case& c :
         {Case{end, nullptr}, Case{end - 1, needs.c_str()}, Case{in_root, at_least.c_str()}}) {
      SCOPED_TRACE(testing::Message() << "full " << full << ", size " << c.size);
      // Written anew for each case, because the case before it has cut the file down.
      full ? builder.WriteFullDisc(image) : builder.WritePlain(image);
      fs::resize_file(image, c.size);
      // The whole image of the first case leaves its disc mounted, which would fail the null check
      // of the next one.
      kernel::MountDisc(nullptr);
      testing::internal::CaptureStderr();
      app::GameFiles files;
      EXPECT_EQ(Find(files), c.reason == nullptr);
      const std::string said = testing::internal::GetCapturedStderr();
      if (c.reason) {
        EXPECT_EQ(kernel::MountedDisc(), nullptr);
        EXPECT_THAT(harness::LogText(), HasSubstr("game: " + image.string() + ": " + c.reason));
        // The log names the image by its full path, while the message to the player gives only the
        // file name; the reason is the same in both.
        EXPECT_THAT(said, HasSubstr("Files skipped:\n  game.iso: " + std::string(c.reason)));
      }
    }
  }
}

}  // namespace
