// Choosing and creating the host renderer, and the flags the window loop
// raises for it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/backend/backend.h"

namespace gpu {

// One renderer this build can show the game with.
struct RendererOption {
  const char* setting;     // its `renderer` setting: "vulkan", "d3d12"
  const char* name;        // in the player's words: "Vulkan", "Direct3D 12"
  const char* log_prefix;  // what its own log lines begin with: "vulkan: ", "d3d12: "
  // Where it is the first choice: the line that says why (the setting's
  // request, or the setting this build cannot honour); empty for the usual
  // "gpu: using <name> backend".
  std::string first_line;
  // When it cannot show the game and another renderer can, the other one is
  // kept in settings.toml and the player is told.
  bool keep_the_other;
  std::unique_ptr<Backend> (*create)();  // not yet started; null when it cannot be made
};

// The renderers of this build, the one the settings choose first.
std::vector<RendererOption> RendererOrder();
// The Vulkan renderer object; its Init creates the device.
std::unique_ptr<Backend> CreateVulkanBackend();

// Set by the window loop when the window's size changed; the presenting
// renderer exchanges it back to false.
extern std::atomic<bool> g_window_resized;
// Set when the user asks for a one-frame capture (F3); cleared by Present.
extern std::atomic<bool> g_capture;

}  // namespace gpu
