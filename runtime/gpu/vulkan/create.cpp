#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/vulkan/backend.h"

namespace gpu {

std::unique_ptr<Backend> CreateVulkanBackend() {
  return std::make_unique<vulkan::VulkanBackend>();
}

}  // namespace gpu
