// Guest path resolution against scratch game and hard-disk folders: device
// names, drive letters, links, "..", odd characters. No resolved path may
// leave the folder of its device.
//
// Input: one flag byte; with bit 0 set, the text up to the first newline
// becomes the target of the link T: (as a guest's own mount would), and the
// rest is the path resolved.
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/kernel/files/paths.h"

namespace {

namespace fs = std::filesystem;

struct Folders {
  fs::path game, hdd;
  Folders() {
    game = fuzz::ScratchDir() / "game";
    hdd = fuzz::ScratchDir() / "hdd";
    fs::create_directories(game / "Media" / "Sound");
    fuzz::WriteFile(game / "default.xbe", nullptr, 0);
    fuzz::WriteFile(game / "Media" / "intro.xmv", nullptr, 0);
    kernel::MountDisc(nullptr);
    kernel::MountDefaults(game.string(), hdd.string());
    fs::create_directories(hdd / "E" / "TDATA" / "12345678");
  }
};

bool Inside(const fs::path& path, const fs::path& folder) {
  const std::string p = path.lexically_normal().string();
  const std::string f = folder.lexically_normal().string();
  return p.compare(0, f.size(), f) == 0 && (p.size() == f.size() || p[f.size()] == '/');
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  std::vector<Bytes> seeds;
  for (const char* path :
       {"D:\\default.xbe", "d:/media/INTRO.xmv", "\\Device\\CdRom0\\..\\..\\default.xbe",
        "\\device\\harddisk0\\partition1\\TDATA\\12345678\\save.dat", "E:\\..\\..\\etc\\passwd",
        "Z:\\cache\\.\\a..b\\...", "\\??\\C:\\x", "U:\\x", "D:", "\\", "D:\\a:b\\c",
        "\\Device\\Harddisk0\\Partition6\\x"}) {
    Bytes seed{0};
    PutText(seed, path);
    seeds.push_back(seed);
  }
  for (const char* link : {"\\Device\\Harddisk0\\Partition1\\TDATA\\12345678",
                           "\\Device\\Harddisk0\\Partition1\\..\\..\\..", "\\??\\T:"}) {
    Bytes seed{1};
    PutText(seed, link);
    PutText(seed, "\nT:\\..\\..\\save\\..\\x.dat");
    seeds.push_back(seed);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folders s_folders;
  fuzz::Reader in(data, size);
  const uint8_t flags = in.Take<uint8_t>();
  std::string path(in.Rest());
  if (flags & 1) {
    const size_t cut = path.find('\n');
    const std::string target = path.substr(0, cut);
    path = cut == std::string::npos ? std::string() : path.substr(cut + 1);
    kernel::CreateSymbolicLink("\\??\\T:", target);
  } else {
    kernel::DeleteSymbolicLink("\\??\\T:");
  }
  const kernel::ResolvedPath r = kernel::ResolvePath(path, 0);
  FUZZ_CHECK(!(r.on_disc));  // the game is a folder here
  if (r.host.empty()) return 0;
  bool inside = Inside(r.host, s_folders.game);
  for (const char* partition : {"E", "C", "X", "Y", "Z"}) {
    inside = inside || Inside(r.host, s_folders.hdd / partition);
  }
  FUZZ_CHECK(inside);
  if (r.read_only) FUZZ_CHECK(Inside(r.host, s_folders.game));
  return 0;
}
