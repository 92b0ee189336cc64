// A Vulkan renderer on lavapipe for one test: offscreen by default, the
// validation layer on, and any message it sends fails the test.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/vulkan/backend.h"
#include "tests/harness/guest_test.h"
#include "tests/vulkan/guest_scene.h"

namespace vulkan_test {

// Messages the validation layer sent since the last call, emptied.
std::vector<std::string> TakeMessages();
VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT*,
                                                   void*);

// A picture as B, G, R, A bytes.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
};

// Compares with the stored picture tests/vulkan/golden/<name>.png; with
// TARNWICK_UPDATE_GOLDEN set, stores the picture instead. Writes the actual
// picture beside the test's temporary folder when they differ.
::testing::AssertionResult MatchesGolden(const Picture& picture, const std::string& name);

class RendererTest : public harness::GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A renderer for `options` (offscreen, messenger and cache paths filled
  // in unless set), initialised for a 640x480 guest back buffer.
  std::unique_ptr<gpu::vulkan::VulkanBackend> Make(gpu::vulkan::Options options = {});
  gpu::vulkan::Options Offscreen() const;
  // Presents `front` and returns the window picture.
  Picture PresentAndRead(gpu::vulkan::VulkanBackend& r, const gpu::Surface& front);

  std::filesystem::path folder_;  // a fresh working folder for cache files
  std::unique_ptr<GuestHeap> heap_;
};

}  // namespace vulkan_test
