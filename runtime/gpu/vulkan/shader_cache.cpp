/*
 * Keeps compiled shaders across runs. Load fills a map of SPIR-V from disk, and Get serves a
 * module from memory, from that map or by compiling the HLSL, in that order. SaveAsync snapshots
 * the SPIR-V and the driver's pipeline cache on the calling thread and leaves the disk work to a
 * detached thread, while SaveNow writes both before returning. One process-wide flag keeps
 * background saves from overlapping and makes SaveNow wait for them. The maps have no lock, so
 * calls on one cache must not overlap.
 */
#include "runtime/gpu/vulkan/shader_cache.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "runtime/app/log.h"
#include "runtime/gpu/shaders/hash.h"

namespace gpu::vulkan {
namespace {

constexpr char kMagic[4] = {'V', 'S', 'K', '1'};
constexpr uint32_t kSpirvMagic = 0x07230203;
constexpr uint32_t kMaxWords = 0x4000000;
constexpr uint64_t kSaveEvery = 600;

// Set by SaveAsync before it takes its snapshots and cleared by the writer thread when it is done.
// It is shared by all ShaderCache objects in the process.
std::atomic<bool> s_saving{false};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Appends the raw bytes of `v` in host byte order. memcpy is used because the position in the
// vector may not be aligned for T.
template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

bool WriteDirect(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Asks for the size first, then for the data. The cache can grow between the two calls; the second
// then reports VK_INCOMPLETE, which counts as failure here, so a truncated blob is never returned.
std::vector<uint8_t> PipelineData(VkDevice device, VkPipelineCache cache) {
  size_t size = 0;
  if (!cache || !vkGetPipelineCacheData ||
      vkGetPipelineCacheData(device, cache, &size, nullptr) != VK_SUCCESS || size == 0)
    return {};
  std::vector<uint8_t> data(size);
  if (vkGetPipelineCacheData(device, cache, &size, data.data()) != VK_SUCCESS) return {};
  // The second call may write less than was announced, so the unused tail is cut off.
  data.resize(size);
  return data;
}

}  // namespace

bool SavingInBackground() {
  return s_saving.load(std::memory_order_acquire);
}

// Returns false only for a bad header. A file cut short still yields true, with the entries read
// before the break, and shaders lost that way are compiled again on demand. Entries are added to
// `out`, which is not cleared first.
bool ParseSpirvCache(const std::vector<uint8_t>& bytes,
                     std::unordered_map<uint64_t, SpirvEntry>& out) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
  uint32_t count;
  std::memcpy(&count, bytes.data() + 4, 4);
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    // `at` never passes the end of the data, so this subtraction cannot wrap. The 20 bytes are the
    // key (8), the source hash (8) and the word count (4).
    if (bytes.size() - at < 20) break;
    uint64_t key, hash;
    uint32_t n;
    std::memcpy(&key, bytes.data() + at, 8);
    std::memcpy(&hash, bytes.data() + at + 8, 8);
    std::memcpy(&n, bytes.data() + at + 16, 4);
    at += 20;
    // Sizes are checked against the file before anything is allocated.
    if (n > kMaxWords || (bytes.size() - at) / 4 < n) break;
    uint32_t first = 0;
    if (n) std::memcpy(&first, bytes.data() + at, 4);
    // An entry that is empty or does not start with the SPIR-V magic is dropped, but its length is
    // still skipped so the next one is read from the right place.
    if (n && first == kSpirvMagic) {
      SpirvEntry& e = out[key];
      e.source_hash = hash;
      e.words.resize(n);
      std::memcpy(e.words.data(), bytes.data() + at, 4ull * n);
    }
    at += 4ull * n;
  }
  return true;
}

// The layout has to match ParseSpirvCache field for field: magic, entry count, then key, source
// hash, word count and words for each entry. If it changes, kMagic should change too, so that old
// files are rejected.
std::vector<uint8_t> SerializeSpirvCache(const std::unordered_map<uint64_t, SpirvEntry>& cache) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put<uint32_t>(out, static_cast<uint32_t>(cache.size()));
  for (const auto& [key, e] : cache) {
    Put<uint64_t>(out, key);
    Put<uint64_t>(out, e.source_hash);
    Put<uint32_t>(out, static_cast<uint32_t>(e.words.size()));
    const size_t at = out.size();
    out.resize(at + 4 * e.words.size());
    std::memcpy(out.data() + at, e.words.data(), 4 * e.words.size());
  }
  return out;
}

// A blob from another GPU, or from a driver with a different cache UUID, does not pass.
bool PipelineCacheFits(const std::vector<uint8_t>& bytes,
                       const VkPhysicalDeviceProperties& device) {
  // The header every driver writes first: length, version, vendor, device
  // and the cache's UUID.
  constexpr size_t kHeaderSize = 16 + VK_UUID_SIZE;
  if (bytes.size() < kHeaderSize) return false;
  uint32_t words[4];
  std::memcpy(words, bytes.data(), sizeof words);
  return words[0] >= kHeaderSize && words[0] <= bytes.size() &&
         words[1] == VK_PIPELINE_CACHE_HEADER_VERSION_ONE && words[2] == device.vendorID &&
         words[3] == device.deviceID &&
         std::memcmp(bytes.data() + 16, device.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

// Readers see either the old file or the complete new one, because the rename happens only after
// the temporary file was written. Empty input returns false and leaves the existing file alone,
// which SaveAsync relies on when just one of its two blobs is due.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  const std::string tmp = path + ".tmp";
  if (!WriteDirect(tmp, bytes)) return false;
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

ShaderCache::ShaderCache(VkDevice device, std::string shader_path, std::string pipeline_path,
                         uint64_t* compile_counter)
    : device_(device),
      shader_path_(std::move(shader_path)),
      pipeline_path_(std::move(pipeline_path)),
      compiles_(compile_counter) {}

// The device must still exist here. A background save may outlive this object, since its thread
// holds copies of all it needs.
ShaderCache::~ShaderCache() {
  for (auto& [key, module] : modules_) vkDestroyShaderModule(device_, module, nullptr);
}

void ShaderCache::Load() {
  std::ifstream probe(shader_path_, std::ios::binary);
  if (!probe) return;
  probe.close();
  if (!ParseSpirvCache(ReadFile(shader_path_), spirv_)) {
    logx::Write(logx::kInfo, "vulkan: %s unreadable, recompiling shaders", shader_path_.c_str());
    return;
  }
  logx::Write(logx::kInfo, "vulkan: loaded %zu shaders from %s", spirv_.size(),
              shader_path_.c_str());
}

VkShaderModule ShaderCache::Find(uint64_t key) const {
  const auto it = modules_.find(key);
  return it == modules_.end() ? VK_NULL_HANDLE : it->second;
}

// Returns null if the shader cannot be built. The key alone decides a hit among finished modules;
// the source hash is compared only when a module has to be made from stored SPIR-V, so an entry
// saved for different HLSL is recompiled.
VkShaderModule ShaderCache::Get(uint64_t key, std::string_view hlsl, ShaderStage stage) {
  if (VkShaderModule m = Find(key)) return m;
  // A failed key is remembered, so a broken shader is compiled and logged once rather than on each
  // request.
  if (failed_.count(key)) return VK_NULL_HANDLE;
  const uint64_t h = Hash(hlsl.data(), hlsl.size(), kHashSeed);
  auto it = spirv_.find(key);
  if (it == spirv_.end() || it->second.source_hash != h || it->second.words.empty()) {
    ++*compiles_;
    CompiledShader compiled = CompileHlsl(hlsl, stage);
    if (!compiled.ok()) {
      failed_.insert(key);
      logx::Write(logx::kInfo, "vulkan: shader compilation error: %s", compiled.error.c_str());
      logx::Write(logx::kInfo, "vulkan: failed to compile shader %016llX to SPIR-V",
                  static_cast<unsigned long long>(key));
      return VK_NULL_HANDLE;
    }
    it = spirv_.insert_or_assign(key, SpirvEntry{h, std::move(compiled.words)}).first;
    changed_ = true;
  }
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = 4 * it->second.words.size();
  info.pCode = it->second.words.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(device_, &info, nullptr, &module) != VK_SUCCESS) {
    failed_.insert(key);
    logx::Write(logx::kInfo, "vulkan: vkCreateShaderModule failed");
    return VK_NULL_HANDLE;
  }
  modules_.emplace(key, module);
  return module;
}

// Does work only on every 600th present, and only if there are more pipelines than at the last
// save or new SPIR-V.
void ShaderCache::SaveAsync(uint64_t present_number, VkPipelineCache pipelines,
                            size_t pipeline_count) {
  if (present_number % kSaveEvery != 0 || SavingInBackground()) return;
  const bool pipeline_due =
      pipelines && vkGetPipelineCacheData && pipelines_at_save_ < pipeline_count;
  const bool spirv_due = !spirv_.empty() && changed_;
  if (!pipeline_due && !spirv_due) return;
  // The exchange claims the flag in one step: if another caller took it since the check above,
  // this save is skipped. From here on the thread must be reached, because it alone clears the
  // flag.
  if (s_saving.exchange(true)) return;
  auto pipeline_blob = std::make_shared<std::vector<uint8_t>>();
  if (pipeline_due) {
    *pipeline_blob = PipelineData(device_, pipelines);
    if (!pipeline_blob->empty()) pipelines_at_save_ = pipeline_count;
  }
  auto spirv_blob = std::make_shared<std::vector<uint8_t>>();
  if (spirv_due) {
    *spirv_blob = SerializeSpirvCache(spirv_);
    // Cleared when the snapshot is taken, so a shader compiled while the thread is writing sets it
    // again and goes into the next save.
    changed_ = false;
  }
  // Paths and blobs are captured by value and `this` is not, so the thread never touches the live
  // maps.
  std::thread([pipeline_blob, spirv_blob, pp = pipeline_path_, sp = shader_path_] {
    WriteFileAtomically(pp, *pipeline_blob);
    WriteFileAtomically(sp, *spirv_blob);
    s_saving.store(false, std::memory_order_release);
  }).detach();
}

// Meant for moments when blocking is acceptable, such as shutdown. It writes the pipeline data
// whenever there is some, whatever the count at the last save, but the SPIR-V only if it changed.
void ShaderCache::SaveNow(VkPipelineCache pipelines) {
  // A background save still writing would otherwise replace these files
  // with its older copies afterwards.
  while (SavingInBackground()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::vector<uint8_t> data = PipelineData(device_, pipelines);
  if (!data.empty() && WriteDirect(pipeline_path_, data))
    logx::Write(logx::kInfo, "vulkan: saved %zu bytes to %s", data.size(), pipeline_path_.c_str());
  if (changed_ && !spirv_.empty() && WriteDirect(shader_path_, SerializeSpirvCache(spirv_))) {
    // Reached only after a successful write, so a failed one leaves the shaders due for the next
    // save.
    changed_ = false;
    logx::Write(logx::kInfo, "vulkan: saved %zu shaders to %s", spirv_.size(),
                shader_path_.c_str());
  }
}

}  // namespace gpu::vulkan
