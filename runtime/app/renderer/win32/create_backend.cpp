// The renderer on Windows: Direct3D 12, unless the settings ask for Vulkan
// (exactly "vulkan") and it can be made.
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/d3d12/create_d3d12.h"

namespace gpu {

std::unique_ptr<Backend> CreateBackend() {
  if (app::Get().renderer == "vulkan") {
    logx::Write(logx::kInfo, "gpu: requested Vulkan backend");
    // Its start (Init) says when it has been created successfully.
    if (auto backend = CreateVulkanBackend()) return backend;
    logx::Write(logx::kInfo,
                "gpu: Vulkan backend initialization failed, falling back to Direct3D 12");
  }
  logx::Write(logx::kInfo, "gpu: using Direct3D 12 backend");
  return CreateD3D12Backend();
}

std::unique_ptr<Backend> CreateFallbackBackend() {
  return CreateD3D12Backend();
}

}  // namespace gpu
