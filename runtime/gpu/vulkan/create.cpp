#include "runtime/app/shell.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/vulkan/backend.h"

namespace gpu {

std::unique_ptr<Backend> CreateVulkanBackend() {
  // The caches live beside the program with its other files, wherever it
  // was started from.
  vulkan::Options options;
  options.shader_cache = (app::ExeDir() / options.shader_cache).string();
  options.pipeline_cache = (app::ExeDir() / options.pipeline_cache).string();
  return std::make_unique<vulkan::VulkanBackend>(std::move(options));
}

}  // namespace gpu
