// The ImGui layer drawn over every presented frame. The shell makes the ImGui
// context and its platform layer (SDL2's, or Win32's on Windows) before the
// device; without a context (a headless test) there is no UI layer.
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <mutex>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/app/window/ui_input.h"
#include "runtime/gpu/vulkan/backend.h"

namespace gpu::vulkan {
namespace {

struct Handles {
  VkInstance instance;
  VkDevice device;
};

// Device functions first, then instance ones.
PFN_vkVoidFunction LoadForImGui(const char* name, void* user) {
  const auto* h = static_cast<const Handles*>(user);
  PFN_vkVoidFunction f = vkGetDeviceProcAddr(h->device, name);
  return f ? f : vkGetInstanceProcAddr(h->instance, name);
}

}  // namespace

void VulkanBackend::InitImGui() {
  if (!ImGui::GetCurrentContext()) return;
  std::vector<VkDescriptorPoolSize> sizes;
  for (int t = 0; t <= 10; ++t) sizes.push_back({static_cast<VkDescriptorType>(t), 1000});
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  pool.maxSets = 11000;
  pool.poolSizeCount = static_cast<uint32_t>(sizes.size());
  pool.pPoolSizes = sizes.data();
  if (vkCreateDescriptorPool(device_, &pool, nullptr, &imgui_pool_) != VK_SUCCESS) {
    imgui_pool_ = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: ImGui descriptor pool failed; no UI layer");
    return;
  }
  Handles handles{instance_, device_};
  ImGui_ImplVulkan_LoadFunctions(LoadForImGui, &handles);
  ImGui_ImplVulkan_InitInfo info{};
  info.Instance = instance_;
  info.PhysicalDevice = physical_;
  info.Device = device_;
  info.QueueFamily = family_;
  info.Queue = queue_;
  info.DescriptorPool = imgui_pool_;
  info.MinImageCount = 3;
  info.ImageCount = static_cast<uint32_t>(swap_images_.size());
  info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
  if (!ImGui_ImplVulkan_Init(&info, present_pass_)) {
    logx::Write(logx::kInfo, "vulkan: ImGui Vulkan layer failed; no UI layer");
    return;
  }
  imgui_ = true;
  RunOnce([](VkCommandBuffer cmd) { ImGui_ImplVulkan_CreateFontsTexture(cmd); });
  ImGui_ImplVulkan_DestroyFontUploadObjects();
}

void VulkanBackend::ShutdownImGui() {
  if (imgui_) ImGui_ImplVulkan_Shutdown();
  imgui_ = false;
  if (imgui_pool_) vkDestroyDescriptorPool(device_, imgui_pool_, nullptr);
  imgui_pool_ = VK_NULL_HANDLE;
}

void VulkanBackend::DrawUi(VkCommandBuffer cmd) {
  if (!imgui_ || !ImGui::GetCurrentContext()) return;
  std::lock_guard<std::recursive_mutex> lock(app::UiLock());
  ImGui_ImplVulkan_NewFrame();
  // The platform layer belongs to the shell; a context made without one
  // still gets a frame of the swap chain's size.
  if (ImGui::GetIO().BackendPlatformUserData) {
    app::NewUiPlatformFrame();
  } else {
    ImGui::GetIO().DisplaySize =
        ImVec2(static_cast<float>(swap_width_), static_cast<float>(swap_height_));
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  }
  ImGui::NewFrame();
  if (options_.ui)
    options_.ui(fps_);
  else if (app::kGame.on_ui)
    app::kGame.on_ui(fps_);
  ImGui::Render();
  ImGui_ImplVulkan_RenderDrawData(ImGui::GetDrawData(), cmd);
}

}  // namespace gpu::vulkan
