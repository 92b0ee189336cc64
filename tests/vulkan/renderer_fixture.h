// A Vulkan renderer on lavapipe for one test: offscreen by default, the
// validation layer on, and any message it sends fails the test.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/gpu/vulkan/backend.h"
#include "tests/harness/guest_test.h"
#include "tests/vulkan/guest_scene.h"

namespace vulkan_test {

// A picture as B, G, R, A bytes.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
};

// Messages the validation layer sent since the last call, emptied.
std::vector<std::string> TakeMessages();
VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT*,
                                                   void*);

// Compares with the stored picture tests/vulkan/golden/<name>.png; with
// TARNWICK_UPDATE_GOLDEN set, stores the picture instead. Writes the actual
// picture beside the test's temporary folder when they differ.
::testing::AssertionResult MatchesGolden(const Picture& picture, const std::string& name);

// Counts the calls of one Vulkan entry point while alive, passing them on.
// Make it after the renderer's Init, which fetches the entry points.
template <auto* Slot>
inline uint64_t g_calls = 0;
template <auto* Slot>
inline std::remove_pointer_t<decltype(Slot)> g_real = nullptr;
template <auto* Slot, class F>
struct Counting;
template <auto* Slot, class R, class... A>
struct Counting<Slot, R(VKAPI_PTR*)(A...)> {
  static R VKAPI_PTR Call(A... a) {
    ++g_calls<Slot>;
    return g_real<Slot>(a...);
  }
};
template <auto* Slot>
class CallCounter {
 public:
  CallCounter() {
    g_real<Slot> = *Slot;
    g_calls<Slot> = 0;
    *Slot = &Counting<Slot, std::remove_pointer_t<decltype(Slot)>>::Call;
  }
  ~CallCounter() { *Slot = g_real<Slot>; }
  CallCounter(const CallCounter&) = delete;
  CallCounter& operator=(const CallCounter&) = delete;
  uint64_t calls() const { return g_calls<Slot>; }
};

// Answers the next `times` calls of one Vulkan entry point with `result`,
// without passing them on, while alive; later calls reach the driver. Make
// it after the renderer's Init, and never beside a CallCounter of the same
// entry point.
template <auto* Slot>
inline uint32_t g_refusals = 0;
template <auto* Slot>
inline VkResult g_refusal = VK_SUCCESS;
template <auto* Slot, class F>
struct Refusing;
template <auto* Slot, class... A>
struct Refusing<Slot, VkResult(VKAPI_PTR*)(A...)> {
  static VkResult VKAPI_PTR Call(A... a) {
    if (g_refusals<Slot> == 0) return g_real<Slot>(a...);
    --g_refusals<Slot>;
    return g_refusal<Slot>;
  }
};
template <auto* Slot>
class Refusal {
 public:
  explicit Refusal(VkResult result, uint32_t times = 0) {
    g_real<Slot> = *Slot;
    g_refusal<Slot> = result;
    g_refusals<Slot> = times;
    *Slot = &Refusing<Slot, std::remove_pointer_t<decltype(Slot)>>::Call;
  }
  ~Refusal() { *Slot = g_real<Slot>; }
  Refusal(const Refusal&) = delete;
  Refusal& operator=(const Refusal&) = delete;
  void Refuse(uint32_t times) { g_refusals<Slot> = times; }
};

// A pixel of a picture as 0xAARRGGBB.
uint32_t Pixel(const Picture& p, uint32_t x, uint32_t y);

// The UI callback of the UI pictures: one fixed settings window.
void DrawSettingsWindow(double fps);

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
  // A renderer for `options` showing the scene for three frames (ImGui
  // shows a new window from its second frame); the last frame's picture.
  Picture SceneForThreeFrames(gpu::vulkan::Options options);

  std::filesystem::path folder_;  // a fresh working folder for cache files
  std::unique_ptr<GuestHeap> heap_;
};

}  // namespace vulkan_test
