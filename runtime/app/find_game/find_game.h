// Finding the game the player put in an "assets" folder, and checking it is
// the release this program was made from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct GameFiles {
  std::filesystem::path path;      // the assets folder the game was found in
  std::vector<unsigned char> xbe;  // the whole default.xbe
};

// The digest of the supported release's default.xbe: 40 lower-case hex
// digits, or empty when the build was made without one (every release then
// counts as another one).
extern const char kImageSha1[];

// Finds the game from the program's folder and checks it against kImageSha1.
// True when a game was chosen: `files` is filled and a disc image, if that is
// the form, is mounted. False when there is none or the player declined; the
// player has been told.
bool FindGame(GameFiles& files);
bool FindGameFrom(const std::filesystem::path& start, const std::string& digest, GameFiles& files);

// "assets" in `start` or one of the five folders above it.
std::optional<std::filesystem::path> FindAssets(const std::filesystem::path& start);
// Regular files directly in `assets` whose extension is ".iso" in any case,
// in path order.
std::vector<std::filesystem::path> DiscImages(const std::filesystem::path& assets);
// 40 lower-case hex digits.
std::string Sha1Hex(const std::vector<unsigned char>& bytes);

}  // namespace app
