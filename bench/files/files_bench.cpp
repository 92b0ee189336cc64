// Costs on the start-up and file paths: hashing the executable for the
// release check, resolving guest paths, finding disc entries.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/kernel/crypto/sha1.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/files/paths.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"

namespace {

void BM_Sha1(benchmark::State& state) {
  std::vector<unsigned char> data(static_cast<size_t>(state.range(0)), 0x5A);
  unsigned char sha[crypto::kShaStateSize], digest[crypto::kShaDigestSize];
  for (auto _ : state) {
    crypto::ShaInit(sha);
    crypto::ShaUpdate(sha, data.data(), data.size());
    crypto::ShaFinal(sha, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1)->Arg(4 << 20);

fixtures::DiscBuilder ManyFiles() {
  fixtures::DiscBuilder game;
  for (int d = 0; d < 20; ++d) {
    for (int f = 0; f < 50; ++f) {
      game.File("data" + std::to_string(d) + "/file" + std::to_string(f) + ".bin", "x");
    }
  }
  return game;
}

void BM_DiscFind(benchmark::State& state) {
  fixtures::ScratchFolder scratch;
  ManyFiles().WritePlain(scratch / "game.iso");
  kernel::Disc disc;
  std::string error;
  disc.Open(scratch / "game.iso", error);
  for (auto _ : state) benchmark::DoNotOptimize(disc.Find("DATA17\\FILE42.BIN"));
}
BENCHMARK(BM_DiscFind);

// A save-drive path through a link into a host folder, in the wrong letter
// case, so that the walk has to list folders.
void BM_ResolveHostPath(benchmark::State& state) {
  fixtures::ScratchFolder scratch;
  ManyFiles().WriteFolder(scratch / "hdd" / "E" / "TDATA");
  kernel::MountDefaults((scratch / "game").string(), (scratch / "hdd").string());
  kernel::CreateSymbolicLink("\\??\\T:", "\\Device\\Harddisk0\\Partition1\\TDATA");
  for (auto _ : state) benchmark::DoNotOptimize(kernel::ResolvePath("T:\\DATA17\\FILE42.BIN", 0));
}
BENCHMARK(BM_ResolveHostPath);

}  // namespace
