// The renderer on Linux: Vulkan, the only renderer built for this system.
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/backend/create.h"

namespace gpu {

std::vector<RendererOption> RendererOrder() {
  const std::string& setting = app::Get().renderer;
  // A setting that asks for Direct3D 12 still gets Vulkan, with a line
  // saying so; the setting keeps its text (the file is the player's).
  std::string line = setting == "vulkan"
                         ? "gpu: requested Vulkan backend"
                         : "gpu: renderer '" + setting +
                               "' is not built into this program (Direct3D 12 is Windows-only); "
                               "using Vulkan";
  return {{"vulkan", "Vulkan", "vulkan: ", std::move(line), false, &CreateVulkanBackend}};
}

}  // namespace gpu
