/*
 * Finds the game's executable on the host and copies its sections to their guest addresses. The
 * search goes from the program's folder to the working folder, preferring an unpacked file to a
 * disc image, and the bytes are then parsed before anything is written to guest memory. A failure
 * at either stage comes back as false with a reason text.
 */
#include "tests/harness/game_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "runtime/app/find_game/find_game.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/platform/program_path.h"

namespace harness {

namespace fs = std::filesystem;

namespace {

bool ReadExecutableBytes(std::vector<unsigned char>& bytes, std::string& why) {
  why = "no assets folder";
  for (const fs::path& start : {platform::ProgramDir(), fs::current_path()}) {
    const auto assets = app::FindAssets(start);
    if (!assets) continue;
    std::ifstream file(*assets / "default.xbe", std::ios::binary);
    if (file) {
      bytes.assign(std::istreambuf_iterator<char>(file), {});
      return true;
    }
    for (const fs::path& image : app::DiscImages(*assets)) {
      kernel::Disc disc;
      std::string error;
      if (disc.Open(image, error) && disc.Load("default.xbe", bytes)) return true;
    }
    why = "no default.xbe in " + assets->string();
  }
  return false;
}

}  // namespace

bool ReadGameExecutable(xbe::Image& image, std::string& why) {
  std::vector<unsigned char> bytes;
  return ReadExecutableBytes(bytes, why) && image.Parse(std::move(bytes), why);
}

bool LoadGameImage(std::string& why) {
  xbe::Image image;
  if (!ReadGameExecutable(image, why)) return false;
  for (const xbe::Section& s : image.sections) {
    // Only bytes that the file holds and the section has room for are copied; a virtual size
    // beyond the raw size leaves that tail of guest memory untouched.
    const uint32_t size = std::min(s.raw_size, s.virtual_size);
    // The 64-bit sum cannot wrap, so a section reaching past the file's end is skipped.
    if (s.raw_address + uint64_t{size} > image.bytes.size()) continue;
    guest::WriteBytes(s.virtual_address, image.bytes.data() + s.raw_address, size);
  }
  return true;
}

}  // namespace harness
