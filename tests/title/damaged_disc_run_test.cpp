// The title's disc damaged as a player's copy can be: cut short, with a
// bank overwritten by noise, or with bytes of the executable changed. The
// program refuses or ends with a message that names the file, and a
// failure status; it never waits for good.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/kernel/disc/disc.h"
#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;

struct DamagedRun {
  wholerun::Result run;
  std::string said;  // what the program printed and logged
};

// Builds the title into `folder`, lets `damage` change its image, and runs.
template <class Damage>
DamagedRun RunDamaged(const fixtures::ScratchFolder& folder, Damage damage,
                      wholerun::Options options = {}) {
  options.presents = 3000;  // far more than any of these runs reaches
  DamagedRun out;
  const std::string command = wholerun::Command(folder, options, "./tarnwick", out.run);
  if (command.empty()) return out;
  damage(folder / "assets" / "Game.iso");
  out.run.status = fixtures::Shell(command);
  wholerun::Collect(folder, out.run);
  out.said = out.run.log + out.run.printed;
  return out;
}

// Where a file of the image lies.
const kernel::Disc::Entry& EntryOf(const kernel::Disc& disc, const char* name) {
  const kernel::Disc::Entry* entry = disc.Find(name);
  if (!entry) throw std::runtime_error(std::string("no ") + name + " on the title's disc");
  return *entry;
}

void Overwrite(const fs::path& image, uint64_t at, const std::string& bytes) {
  std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(at));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(DamagedDiscRun, AnImageCutShortIsRefusedWithBothSizes) {
  fixtures::ScratchFolder folder;
  uint64_t whole = 0;
  const DamagedRun d = RunDamaged(folder, [&](const fs::path& image) {
    whole = fs::file_size(image);
    fs::resize_file(image, whole - 10 * 1024);
  });
  EXPECT_EQ(d.run.status, 1) << d.said;
  EXPECT_NE(d.said.find("Game.iso: cut short: the image is " + std::to_string(whole - 10 * 1024) +
                        " bytes, its file system needs "),
            std::string::npos)
      << d.said;
  EXPECT_EQ(d.said.find("Game: default.xbe"), std::string::npos) << "the game was not started";
}

TEST(DamagedDiscRun, ABankOverwrittenWithNoiseEndsTheGameNamingIt) {
  fixtures::ScratchFolder folder;
  const DamagedRun d = RunDamaged(folder, [](const fs::path& image) {
    kernel::Disc disc;
    std::string error;
    ASSERT_TRUE(disc.Open(image, error)) << error;
    std::mt19937 noise(103);
    std::string bytes(4096, 0);
    for (char& c : bytes) c = static_cast<char>(noise());
    Overwrite(image, EntryOf(disc, "front.bnk").offset, bytes);
  });
  EXPECT_EQ(d.run.status, 1) << d.said;
  EXPECT_NE(d.said.find("its file \"front.bnk\" is damaged ("), std::string::npos) << d.said;
  EXPECT_NE(d.said.find("Exit (1)"), std::string::npos) << d.said;
  EXPECT_EQ(d.said.find("crash report"), std::string::npos) << d.said;
}

// The executable's disc path format ("d:\%s" in its data section) names
// another drive: no file of the game can be opened, the game's disc-error
// screen comes up and can never clear.
TEST(DamagedDiscRun, AChangedExecutableThatCannotReadItsFilesEndsNamingOne) {
  fixtures::ScratchFolder folder;
  const DamagedRun d = RunDamaged(folder, [](const fs::path& image) {
    kernel::Disc disc;
    std::string error;
    ASSERT_TRUE(disc.Open(image, error)) << error;
    std::vector<unsigned char> xbe;
    ASSERT_TRUE(disc.Load("default.xbe", xbe));
    const std::string format = "d:\\%s";
    const auto at = std::search(xbe.begin(), xbe.end(), format.begin(), format.end());
    ASSERT_NE(at, xbe.end());
    Overwrite(image, EntryOf(disc, "default.xbe").offset + (at - xbe.begin()), "q");
  });
  EXPECT_EQ(d.run.status, 1) << d.said;
  EXPECT_NE(d.said.find("\" is not on the disc; the game cannot go on"), std::string::npos)
      << d.said;
  EXPECT_NE(d.said.find("Exit (1)"), std::string::npos) << d.said;
}

// The scene nodes' model renamed inside the second stage's scene file: the
// round's program asks for it by name, the disc has no such file either,
// and the program goes on with no model in the same frame. The game ends
// naming the file, not on the fault that follows.
TEST(DamagedDiscRun, AModelMissingFromItsBankEndsTheGameNamingIt) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter + title::kConfirmTheSecondStage;
  wholerun::Options options;
  options.pad_script = (folder / "pads.txt").string();
  options.title_options = "--scene-nodes";
  const DamagedRun d = RunDamaged(
      folder,
      [](const fs::path& image) {
        std::ifstream in(image, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string name = "nodes01.dat";
        const size_t at = bytes.find(name);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(bytes.find(name, at + 1), std::string::npos) << "one member of that name";
        Overwrite(image, at, "nodes0z.dat");
      },
      options);
  EXPECT_EQ(d.run.status, 1) << d.said;
  EXPECT_NE(d.said.find("its file \"nodes01.dat\" is not on the disc"), std::string::npos)
      << d.said;
  EXPECT_NE(d.said.find("Exit (1)"), std::string::npos) << d.said;
}

}  // namespace
