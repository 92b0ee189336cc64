/*
 * Tests how the renderer keeps compiled shaders and pipeline data on disk between runs. The
 * fixture's first run fills an empty folder, and later renderers made on that folder show whether
 * the files are reused, recompiled after a source change or replaced after damage. Saving happens
 * when a renderer is destroyed or at its 600th present, so the order of destroying, presenting and
 * reading files matters throughout. One test needs no renderer and checks the pipeline cache
 * header rules alone.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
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
    // The count is read while the renderer still lives. Leaving the function destroys it and
    // writes both caches, so callers can open the files at once.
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
  // Stops the test here on a short file, since the next check reads the first four bytes.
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
  // Flipping one bit changes each stored hash but leaves the keys alone, so entries are still
  // found by key and must be rejected by their source hash.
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
  // The present above is the first and this loop makes 598 more, 599 in all, so the single present
  // after the checks is the 600th.
  for (int i = 2; i < 600; ++i) r->Present(scene.cpu_front);
  EXPECT_FALSE(fs::exists(folder_ / "vk_shader.cache"));
  EXPECT_FALSE(fs::exists(folder_ / "vk_pipeline.cache"));
  r->Present(scene.cpu_front);
  // The renderer stays alive, so the files can come only from the background save. The deadline
  // makes a stuck save fail the checks below instead of looping forever.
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

TEST(PipelineCacheFile, OnlyThisDevicesHeaderIsHandedToTheDriver) {
  VkPhysicalDeviceProperties device{};
  device.vendorID = 0x10005;
  device.deviceID = 7;
  for (uint8_t i = 0; i < VK_UUID_SIZE; ++i) device.pipelineCacheUUID[i] = i;
  // Lays out four 32-bit words in bytes 0 to 15 and the UUID in bytes 16 to 31. The device's UUID
  // starts with 0, so a uuid0 of 0 matches it and 9 does not. With a size of 20 the UUID is left
  // out.
  auto file = [&](uint32_t length, uint32_t version, uint32_t vendor, uint32_t id, uint8_t uuid0,
                  size_t size = 64) {
    std::vector<uint8_t> bytes(size);
    const uint32_t words[4] = {length, version, vendor, id};
    std::memcpy(bytes.data(), words, std::min(sizeof words, size));
    if (size >= 32) {
      std::memcpy(bytes.data() + 16, device.pipelineCacheUUID, VK_UUID_SIZE);
      bytes[16] = uuid0;
    }
    return bytes;
  };
  const uint32_t v1 = VK_PIPELINE_CACHE_HEADER_VERSION_ONE;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool fits;
  } cases[] = {
      {"this device's", file(32, v1, 0x10005, 7, 0), true},
      {"a longer header", file(48, v1, 0x10005, 7, 0), true},
      {"another vendor", file(32, v1, 0x10DE, 7, 0), false},
      {"another device", file(32, v1, 0x10005, 8, 0), false},
      {"another driver build", file(32, v1, 0x10005, 7, 9), false},
      {"another header version", file(32, v1 + 1, 0x10005, 7, 0), false},
      {"a header longer than the file", file(65, v1, 0x10005, 7, 0), false},
      {"a header too short", file(31, v1, 0x10005, 7, 0), false},
      {"a cut file", file(32, v1, 0x10005, 7, 0, 20), false},
      {"an empty file", {}, false},
  };
  // The length cases sit on the limits: 31 is one short of the 32-byte header, and 65 is one more
  // than the 64-byte file.
  for (const Case& c : cases) EXPECT_EQ(PipelineCacheFits(c.bytes, device), c.fits) << c.what;
}

TEST_F(Caches, ADamagedPipelineCacheFileStartsEmpty) {
  const Scene scene = MakeScene(*heap_);
  FirstRun(scene);
  std::vector<uint8_t> damaged = Read(folder_ / "vk_pipeline.cache");
  ASSERT_GE(damaged.size(), 32u);
  // Byte 20 is the UUID's fifth, so the header no longer matches this device.
  damaged[20] ^= 0xFF;  // in the cache's UUID
  ASSERT_TRUE(WriteFileAtomically((folder_ / "vk_pipeline.cache").string(), damaged));

  auto again = Make(Offscreen());
  DrawScene(*again, scene);
  EXPECT_TRUE(MatchesGolden(PresentAndRead(*again, scene.target), "scene"));
  // Destroying the renderer writes the file, so this must come before the read.
  again.reset();
  // Rewritten at the end by this device.
  EXPECT_NE(Read(folder_ / "vk_pipeline.cache"), damaged);
}

}  // namespace
}  // namespace vulkan_test
