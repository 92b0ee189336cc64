#include "runtime/app/find_game/find_game.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "runtime/app/find_game/game_file_stop.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/app/shell.h"
#include "runtime/kernel/crypto/sha1.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/xbe/image.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr int kFoldersSearched = 6;  // the program's own and five above it
constexpr char kExecutable[] = "default.xbe";

bool ReadHostFile(const fs::path& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// An image shorter than the directory tables and file data its file system
// names was cut short (a copy that stopped early): refused before any of it
// is read as the game's. `whole` says whether the tree was read to its end,
// so the size it needs is known exactly rather than as a least.
std::string CutShort(const fs::path& image, const kernel::Disc& disc, bool whole) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(image, ec);
  if (ec || size >= disc.data_end()) return {};
  return "cut short: the image is " + std::to_string(size) + " bytes, its file system needs " +
         (whole ? "" : "at least ") + std::to_string(disc.data_end());
}

struct Candidate {
  std::string name;
  GameFiles files;
  std::unique_ptr<kernel::Disc> disc;
};

class Search {
 public:
  Search(const std::string& digest, GameFiles& out) : digest_(digest), out_(out) {}

  // True when the candidate is the supported release and has been taken.
  bool Check(Candidate candidate) {
    // Only an executable of this console can be a release of the game: a
    // file that is not one is refused before anyone is asked about it.
    xbe::Image image;
    std::string error;
    if (!image.Parse(candidate.files.xbe, error)) {
      Skip(candidate.name,
           std::string(kExecutable) + " is not a console executable (" + error + ")");
      return false;
    }
    const std::string sha = Sha1Hex(candidate.files.xbe);
    const bool match = sha == digest_;
    logx::Write(logx::kInfo, "Game: %s in %s, sha1 %s%s", kExecutable, candidate.name.c_str(),
                sha.c_str(), match ? "" : ", another release");
    if (match) {
      Take(std::move(candidate));
      return true;
    }
    if (!other_) other_ = std::move(candidate);
    return false;
  }

  // A candidate that cannot be the game, with the reason: logged at once,
  // and listed if the game turns out to be missing.
  void Skip(const std::string& name, const std::string& reason) {
    logx::Write(logx::kInfo, "game: %s: %s", name.c_str(), reason.c_str());
    skipped_ += "\n  " + fs::path(name).filename().string() + ": " + reason;
  }

  // Nothing matched: ask about another release, or say the game is missing.
  bool Finish(const std::optional<fs::path>& assets, const fs::path& start) {
    if (!other_) {
      std::string text = kGame.missing_game;
      if (assets) {
        text += "\n\nThe assets folder searched: " + assets->string();
      } else {
        text += "\n\nNo assets folder was found. Make one here: " + (start / "assets").string();
      }
      if (!skipped_.empty()) text += "\n\nFiles skipped:" + skipped_;
      ShowError(text.c_str());
      return false;
    }
    const std::string question =
        fs::path(other_->name).filename().string() +
        " is a different release of the game than this build was made from, and will most "
        "likely crash.\n\nStart it anyway?";
    if (!AskYesNo(question.c_str())) return false;
    NoteAnotherReleaseRuns();
    Take(std::move(*other_));
    return true;
  }

 private:
  void Take(Candidate candidate) {
    out_ = std::move(candidate.files);
    kernel::MountDisc(std::move(candidate.disc));
  }

  const std::string& digest_;
  GameFiles& out_;
  std::optional<Candidate> other_;
  std::string skipped_;  // one line per file skipped, with its reason
};

}  // namespace

std::string Sha1Hex(const std::vector<unsigned char>& bytes) {
  unsigned char state[crypto::kShaStateSize];
  unsigned char digest[crypto::kShaDigestSize];
  crypto::ShaInit(state);
  crypto::ShaUpdate(state, bytes.data(), bytes.size());
  crypto::ShaFinal(state, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::optional<fs::path> FindAssets(const fs::path& start) {
  fs::path folder = start;
  for (int i = 0; i < kFoldersSearched; ++i) {
    std::error_code ec;
    if (fs::is_directory(folder / "assets", ec)) return folder / "assets";
    const fs::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) break;
    folder = parent;
  }
  return std::nullopt;
}

std::vector<fs::path> DiscImages(const fs::path& assets) {
  std::vector<fs::path> images;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(assets, ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::error_code type_ec;
    if (ext == ".iso" && fs::is_regular_file(entry.path(), type_ec)) images.push_back(entry.path());
  }
  std::sort(images.begin(), images.end());
  return images;
}

bool FindGameFrom(const fs::path& start, const std::string& digest, GameFiles& files) {
  Search search(digest, files);
  const auto assets = FindAssets(start);
  if (assets) {
    Candidate folder{assets->string(), {*assets, {}}, nullptr};
    std::error_code ec;
    if (fs::exists(*assets / kExecutable, ec)) {
      if (!ReadHostFile(*assets / kExecutable, folder.files.xbe)) {
        search.Skip((*assets / kExecutable).string(), "cannot be read");
      } else if (search.Check(std::move(folder))) {
        return true;
      }
    }
    for (const fs::path& image : DiscImages(*assets)) {
      auto disc = std::make_unique<kernel::Disc>();
      std::string error;
      const bool opened = disc->Open(image, error);
      if (const std::string cut = CutShort(image, *disc, opened); !cut.empty()) {
        search.Skip(image.string(), cut);
        continue;
      }
      if (!opened) {
        search.Skip(image.string(), error);
        continue;
      }
      Candidate candidate{image.string(), {*assets, {}}, nullptr};
      if (!disc->Load(kExecutable, candidate.files.xbe)) {
        search.Skip(image.string(), std::string("no ") + kExecutable + " in its top folder");
        continue;
      }
      candidate.disc = std::move(disc);
      if (search.Check(std::move(candidate))) return true;
    }
  }
  return search.Finish(assets, start);
}

bool FindGame(GameFiles& files) {
  return FindGameFrom(ExeDir(), kImageSha1, files);
}

}  // namespace app
