// Choosing and creating the host renderer, and the flags the window loop
// raises for it.
#pragma once

#include <atomic>
#include <memory>

#include "runtime/gpu/backend/backend.h"

namespace gpu {

// The renderer the settings ask for, not yet initialised.
std::unique_ptr<Backend> CreateBackend();
// The Vulkan renderer object; its Init creates the device.
std::unique_ptr<Backend> CreateVulkanBackend();
// The renderer that gets its chance when the chosen one cannot start:
// Direct3D 12 on Windows; none on Linux, which has no second renderer.
std::unique_ptr<Backend> CreateFallbackBackend();

// Set by the window loop when the window's size changed; the presenting
// renderer exchanges it back to false.
extern std::atomic<bool> g_window_resized;
// Set when the user asks for a one-frame capture (F3); cleared by Present.
extern std::atomic<bool> g_capture;

}  // namespace gpu
