#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/vulkan/renderer_fixture.h"
#include "tests/vulkan/scene.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;
namespace fs = std::filesystem;

class Caches : public RendererTest {
 protected:
  // A first run in the empty folder: shaders compiled, caches saved at the
  // end. Returns the number of compiles.
  uint64_t FirstRun(const Scene& scene, bool check_nothing_written = false) {
    auto r = Make(Offscreen());
    DrawScene(*r, scene);
    r->Present(scene.target);
    if (check_nothing_written) {
      // Nothing is written before the renderer goes away (or the 600th present).
      EXPECT_FALSE(fs::exists(folder_ / "vk_shader.cache"));
      EXPECT_FALSE(fs::exists(folder_ / "vk_pipeline.cache"));
    }
    return r->counters().compiles;
  }
};

std::vector<uint8_t> Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Caches, SecondRunCompilesNothing) {
  const Scene scene = MakeScene(*heap_);
  EXPECT_GT(FirstRun(scene, true), 0u);
  const std::vector<uint8_t> file = Read(folder_ / "vk_shader.cache");
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VSK1");
  EXPECT_GT(fs::file_size(folder_ / "vk_pipeline.cache"), 0u);

  auto again = Make(Offscreen());
  DrawScene(*again, scene);
  const Picture p = PresentAndRead(*again, scene.target);
  EXPECT_EQ(again->counters().compiles, 0u);
  EXPECT_TRUE(MatchesGolden(p, "scene"));
}

TEST_F(Caches, ChangedTextUnderTheSameKeyRecompiles) {
  const Scene scene = MakeScene(*heap_);
  const uint64_t first = FirstRun(scene);
  // As if the generators now wrote other text for every key.
  std::unordered_map<uint64_t, SpirvEntry> cache;
  ASSERT_TRUE(ParseSpirvCache(Read(folder_ / "vk_shader.cache"), cache));
  for (auto& [key, entry] : cache) entry.source_hash ^= 1;
  ASSERT_TRUE(
      WriteFileAtomically((folder_ / "vk_shader.cache").string(), SerializeSpirvCache(cache)));

  auto again = Make(Offscreen());
  DrawScene(*again, scene);
  again->Present(scene.target);
  EXPECT_EQ(again->counters().compiles, first);
}

TEST_F(Caches, BackgroundSaveComesWithThe600thPresent) {
  const Scene scene = MakeScene(*heap_);
  auto r = Make(Offscreen());
  DrawScene(*r, scene);
  r->Present(scene.target);
  for (int i = 2; i < 600; ++i) r->Present(scene.cpu_front);
  EXPECT_FALSE(fs::exists(folder_ / "vk_shader.cache"));
  EXPECT_FALSE(fs::exists(folder_ / "vk_pipeline.cache"));
  r->Present(scene.cpu_front);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (SavingInBackground() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(fs::exists(folder_ / "vk_shader.cache"));
  EXPECT_TRUE(fs::exists(folder_ / "vk_pipeline.cache"));
  EXPECT_FALSE(fs::exists(folder_ / "vk_shader.cache.tmp"));
  std::unordered_map<uint64_t, SpirvEntry> cache;
  EXPECT_TRUE(ParseSpirvCache(Read(folder_ / "vk_shader.cache"), cache));
  EXPECT_EQ(cache.size(), r->counters().compiles);
}

}  // namespace
}  // namespace vulkan_test
