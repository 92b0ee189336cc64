// The renderer's two cache files as a later run finds them: the shader cache
// (compiled SPIR-V by key) and the pipeline cache, whose header decides
// whether the driver may see it at all.
//
// Input: the file's bytes; both readers see the same bytes.
#include <unordered_map>

#include "fuzz/fuzz_support.h"
#include "runtime/gpu/vulkan/shader_cache.h"

namespace {

using gpu::vulkan::SpirvEntry;
using SpirvMap = std::unordered_map<uint64_t, SpirvEntry>;

constexpr uint32_t kSpirvMagic = 0x07230203;

const VkPhysicalDeviceProperties& Device() {
  static const VkPhysicalDeviceProperties s_device = [] {
    VkPhysicalDeviceProperties d{};
    d.vendorID = 0x10005;
    d.deviceID = 0;
    for (uint8_t i = 0; i < VK_UUID_SIZE; ++i) d.pipelineCacheUUID[i] = static_cast<uint8_t>(i * 7);
    return d;
  }();
  return s_device;
}

void PutEntry(fuzz::Bytes& out, uint64_t key, uint64_t hash, std::vector<uint32_t> words,
              uint32_t count_override = 0) {
  fuzz::Put64(out, key);
  fuzz::Put64(out, hash);
  fuzz::Put32(out, count_override ? count_override : static_cast<uint32_t>(words.size()));
  for (uint32_t w : words) fuzz::Put32(out, w);
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  std::vector<Bytes> seeds;
  // Shader cache files: whole, cut inside an entry, a count past the end, a
  // size past the file, an entry that is not SPIR-V, a foreign magic.
  Bytes two;
  PutText(two, "VSK1");
  Put32(two, 2);
  PutEntry(two, 0x1111, 0xAAAA, {kSpirvMagic, 0x10000, 0, 5, 1});
  PutEntry(two, 0x2222, 0xBBBB, {kSpirvMagic, 0x10300, 8});
  seeds.push_back(two);
  seeds.push_back(Bytes(two.begin(), two.end() - 6));
  Bytes more = two;
  more[4] = 9;
  seeds.push_back(more);
  Bytes huge;
  PutText(huge, "VSK1");
  Put32(huge, 1);
  PutEntry(huge, 1, 2, {kSpirvMagic}, 0x4000001);
  seeds.push_back(huge);
  Bytes foreign;
  PutText(foreign, "VSK1");
  Put32(foreign, 1);
  PutEntry(foreign, 3, 4, {0xDEADBEEF, 1});
  seeds.push_back(foreign);
  Bytes other;
  PutText(other, "VSK2");
  Put32(other, 0);
  seeds.push_back(other);
  // Pipeline cache headers: this device's, another device's.
  for (uint32_t vendor : {0x10005u, 0x10DEu}) {
    Bytes header;
    Put32(header, 32);
    Put32(header, VK_PIPELINE_CACHE_HEADER_VERSION_ONE);
    Put32(header, vendor);
    Put32(header, 0);
    header.insert(header.end(), Device().pipelineCacheUUID,
                  Device().pipelineCacheUUID + VK_UUID_SIZE);
    header.resize(header.size() + 40, 0x5A);
    seeds.push_back(header);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);

  SpirvMap cache;
  if (gpu::vulkan::ParseSpirvCache(bytes, cache)) {
    // Only SPIR-V is kept, and what is kept survives a save and a load.
    for (const auto& [key, entry] : cache) {
      FUZZ_CHECK(!entry.words.empty() && entry.words[0] == kSpirvMagic);
      FUZZ_CHECK(entry.words.size() * 4 <= size);
    }
    SpirvMap again;
    FUZZ_CHECK(gpu::vulkan::ParseSpirvCache(gpu::vulkan::SerializeSpirvCache(cache), again));
    FUZZ_CHECK(again.size() == cache.size());
    for (const auto& [key, entry] : cache) {
      const auto it = again.find(key);
      FUZZ_CHECK(it != again.end() && it->second.source_hash == entry.source_hash &&
                 it->second.words == entry.words);
    }
  } else {
    FUZZ_CHECK(cache.empty());
  }

  if (gpu::vulkan::PipelineCacheFits(bytes, Device())) {
    uint32_t length;
    std::memcpy(&length, data, 4);
    FUZZ_CHECK(size >= 32 && length >= 32 && length <= size);
  }
  return 0;
}
