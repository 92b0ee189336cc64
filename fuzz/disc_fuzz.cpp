// The disc image reader over a whole image in memory, then a walk of every
// folder it lists and a read of every file. The input is the image from the
// volume descriptor on; the sectors before it read as zeros.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/kernel/disc/disc.h"
#include "tests/fixtures/disc_builder.h"

namespace {

int ImageFd() {
  static const int s_fd = ::memfd_create("tarnwick-fuzz-disc", 0);
  if (s_fd < 0) std::abort();
  return s_fd;
}

// `path` is dir's path from the root: empty for the root, and also below
// a folder whose own name is empty, so the root is told by `depth`.
void Walk(const kernel::Disc& disc, const kernel::Disc::Entry& dir, const std::string& path,
          int depth) {
  for (const kernel::Disc::Entry& e : dir.children) {
    const std::string child = path.empty() ? e.name : path + "\\" + e.name;
    // A name listed in the root is found again, unless it cannot be spelt as
    // a path component. (Deeper down, a file and a folder may share a name.)
    const bool spellable = !e.name.empty() && e.name != "." && e.name != ".." &&
                           e.name.find('\\') == std::string::npos;
    if (spellable && depth == 0) FUZZ_CHECK(disc.Find(std::string_view(child)) != nullptr);
    if (e.directory) {
      Walk(disc, e, child, depth + 1);
      continue;
    }
    unsigned char buffer[4096];
    const unsigned first = disc.Read(e, 0, buffer, sizeof buffer);
    FUZZ_CHECK(first <= sizeof buffer && first <= e.size);
    if (e.size > sizeof buffer) {
      const unsigned last = disc.Read(e, e.size - 16, buffer, sizeof buffer);
      FUZZ_CHECK(last <= 16);
    }
    FUZZ_CHECK(disc.Read(e, e.size, buffer, sizeof buffer) == 0);
  }
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  using fixtures::DirRecord;
  using fixtures::DiscBuilder;
  auto from_descriptor = [](const DiscBuilder& b) {
    const Bytes whole = b.Partition();
    return Bytes(whole.begin() + fixtures::kDiscDescriptor, whole.end());
  };
  std::vector<Bytes> seeds;
  DiscBuilder game;
  game.File("default.xbe", "XBEH and more")
      .File("media/intro.xmv", std::string(5000, 'm'))
      .File("Media/Sound/a.wav", "RIFF")
      .Directory("empty");
  seeds.push_back(from_descriptor(game));
  seeds.push_back(from_descriptor(DiscBuilder()));
  Bytes table;
  for (const Bytes& r : {DirRecord(4, 4, 0, 0, 0, "a"), DirRecord(8, 0x7000, 0, 0, 0, "b"),
                         DirRecord(8, 0, 0, 0, 0, "c"), DirRecord(0xFFFF, 12, 0, 0, 0, "f")}) {
    table.insert(table.end(), r.begin(), r.end());
  }
  DiscBuilder damaged;
  damaged.RawTable("", table);
  seeds.push_back(from_descriptor(damaged));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ImageFd();
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, data, size, kernel::kVolumeDescriptorOffset) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  kernel::Disc disc;
  std::string error;
  if (!disc.Open("/proc/self/fd/" + std::to_string(fd), error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  Walk(disc, disc.root(), "", 0);
  return 0;
}
