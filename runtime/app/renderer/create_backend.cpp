#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/backend/create.h"

namespace gpu {

std::unique_ptr<Backend> CreateBackend() {
  // Vulkan is the only renderer built for this system; a setting that asks
  // for Direct3D 12 still gets it, with a line saying so.
  if (app::Get().renderer == "vulkan") {
    logx::Write(logx::kInfo, "gpu: requested Vulkan backend");
    // Its start (Init) says when it has been created successfully.
    auto backend = CreateVulkanBackend();
    if (backend) return backend;
    logx::Write(logx::kError, "gpu: Vulkan backend could not be created");
    return nullptr;
  }
  // The setting keeps its text (the file is the player's); the log says
  // which renderer runs instead.
  logx::Write(logx::kInfo,
              "gpu: renderer '%s' is not built into this program (Direct3D 12 is Windows-only); "
              "using Vulkan",
              app::Get().renderer.c_str());
  auto backend = CreateVulkanBackend();
  if (!backend) logx::Write(logx::kError, "gpu: Vulkan backend could not be created");
  return backend;
}

std::unique_ptr<Backend> CreateFallbackBackend() {
  return nullptr;
}

}  // namespace gpu
