// The renderers on Windows: Direct3D 12, unless the settings ask for Vulkan
// (exactly "vulkan"); each gives way to the other when it cannot show the
// game.
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/d3d12/create_d3d12.h"

namespace gpu {

std::vector<RendererOption> RendererOrder() {
  // The player's own choice of Vulkan gives way to Direct3D 12 with a line
  // in the log and stays in the file; Direct3D 12, the default, gives way to
  // Vulkan with a message, and Vulkan is kept for the next start.
  RendererOption vulkan{"vulkan", "Vulkan", "vulkan: ", "", false, &CreateVulkanBackend};
  RendererOption d3d12{"d3d12", "Direct3D 12", "d3d12: ", "", true, &CreateD3D12Backend};
  if (app::Get().renderer == "vulkan") {
    vulkan.first_line = "gpu: requested Vulkan backend";
    return {vulkan, d3d12};
  }
  return {d3d12, vulkan};
}

}  // namespace gpu
