#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/backend/create.h"

namespace gpu {

std::unique_ptr<Backend> CreateBackend() {
  // Vulkan is the only renderer built for this system; a setting that asks
  // for Direct3D 12 still gets it, with a line saying so.
  if (app::Get().renderer == "vulkan") {
    logx::Write(logx::kInfo, "gpu: requested Vulkan backend");
    auto backend = CreateVulkanBackend();
    if (backend) {
      logx::Write(logx::kInfo, "gpu: Vulkan backend created successfully");
      return backend;
    }
    logx::Write(logx::kError, "gpu: Vulkan backend could not be created");
    return nullptr;
  }
  logx::Write(logx::kInfo, "gpu: Direct3D 12 is not built into this program; using Vulkan");
  return CreateVulkanBackend();
}

}  // namespace gpu
