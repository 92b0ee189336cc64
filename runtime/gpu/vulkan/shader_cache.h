// Compiled shaders by key: modules for this run, SPIR-V kept across runs in
// the shader cache file, and the pipeline cache's file beside it. Both files
// are rewritten in the background every 600 presents when something new was
// made, and once more, directly, when the renderer goes away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/gpu/shaders/compile.h"
#include "runtime/gpu/vulkan/vk.h"

namespace gpu::vulkan {

struct SpirvEntry {
  uint64_t source_hash = 0;  // of the HLSL text the words were compiled from
  std::vector<uint32_t> words;
};

// Decodes a shader cache file image into `out` (entries read before damage
// stay); false when the header is unusable.
bool ParseSpirvCache(const std::vector<uint8_t>& bytes,
                     std::unordered_map<uint64_t, SpirvEntry>& out);
std::vector<uint8_t> SerializeSpirvCache(const std::unordered_map<uint64_t, SpirvEntry>& cache);

// True when a pipeline cache file image was made by this very device and
// driver (its header names them): only such data may be handed to the
// driver, which is allowed to trust it.
bool PipelineCacheFits(const std::vector<uint8_t>& bytes, const VkPhysicalDeviceProperties& device);

// Writes `bytes` to `path` through `path` + ".tmp" and a rename, so a failed
// write leaves the old file whole. Nothing for empty bytes.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

class ShaderCache {
 public:
  ShaderCache(VkDevice device, std::string shader_path, std::string pipeline_path,
              uint64_t* compile_counter);
  ~ShaderCache();

  // Reads the shader cache file; a missing file is silent.
  void Load();

  // The module for `key`, compiling `hlsl` when neither this run nor the
  // file has words for exactly this text. Null on failure; a failed key is
  // remembered and not tried again.
  VkShaderModule Get(uint64_t key, std::string_view hlsl, ShaderStage stage);
  // The module already made for `key`, or null (no text needed).
  VkShaderModule Find(uint64_t key) const;

  // The periodic save (every 600th present): copies the data on this thread
  // and writes it on a detached one.
  void SaveAsync(uint64_t present_number, VkPipelineCache pipelines, size_t pipeline_count);
  // The save at destruction: waits for a running background save, then
  // writes both files directly.
  void SaveNow(VkPipelineCache pipelines);

  size_t size() const { return spirv_.size(); }

 private:
  VkDevice device_;
  std::string shader_path_, pipeline_path_;
  uint64_t* compiles_;
  std::unordered_map<uint64_t, VkShaderModule> modules_;
  std::unordered_map<uint64_t, SpirvEntry> spirv_;
  std::unordered_set<uint64_t> failed_;
  bool changed_ = false;
  size_t pipelines_at_save_ = 0;
};

// True while a background save is writing.
bool SavingInBackground();

}  // namespace gpu::vulkan
