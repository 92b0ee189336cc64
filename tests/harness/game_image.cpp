#include "tests/harness/game_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "runtime/app/find_game/find_game.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/xbe/image.h"
#include "runtime/platform/program_path.h"

namespace harness {

bool LoadGameImage(std::string& why) {
  const auto assets = app::FindAssets(platform::ProgramDir());
  if (!assets) {
    why = "no assets folder";
    return false;
  }
  std::ifstream in(*assets / "default.xbe", std::ios::binary);
  if (!in) {
    why = "no default.xbe in " + assets->string();
    return false;
  }
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  xbe::Image image;
  if (!image.Parse(std::move(bytes), why)) return false;
  for (const xbe::Section& s : image.sections) {
    const uint32_t size = std::min(s.raw_size, s.virtual_size);
    guest::WriteBytes(s.virtual_address, image.bytes.data() + s.raw_address, size);
  }
  return true;
}

}  // namespace harness
