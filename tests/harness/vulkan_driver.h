// Keeps the Vulkan driver of the test run loaded until the process ends.
#pragma once

namespace harness {

// The loader unloads the driver with the last instance, and LeakSanitizer
// can then no longer say which library a leak at exit came from, so the
// driver's own leaks (listed by library in .ci/lsan.supp) would fail the
// test. Tests that create Vulkan instances call this first; it pins the
// driver that VK_DRIVER_FILES names, once per process.
void KeepVulkanDriverLoaded();

}  // namespace harness
