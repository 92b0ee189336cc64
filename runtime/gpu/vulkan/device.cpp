// Instance, surface, device and the order of set-up and tear-down.
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <cstring>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/window/window.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/setup.h"

namespace gpu::vulkan {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Each step's line follows its own: a failure names its cause first, then
// the step it ended.
bool Step(bool ok, const char* name) {
  logx::Write(ok ? logx::kInfo : logx::kError, "vulkan: %s %s", name, ok ? "ok" : "failed");
  return ok;
}

}  // namespace

VulkanBackend::VulkanBackend(Options options)
    : options_(std::move(options)), fps_since_(std::chrono::steady_clock::now()) {}

// The steps use handles that earlier ones stored in members, so their order matters: the surface
// needs the instance, the device choice needs the surface, and the caches need device_. The first
// failure returns false without undoing anything; what was made stays in the members for the
// destructor, which tests the single handles before destroying them.
bool VulkanBackend::Init(uint32_t width, uint32_t height) {
  requested_width_ = width;
  requested_height_ = height;
  render_scale_ = app::RenderScale(height);
  logx::Write(logx::kInfo, "vulkan: initializing native Vulkan backend for %ux%u", width, height);
  if (!Step(LoadGlobal(), "LoadVulkanGlobal")) return false;
  if (!Step(CreateInstance(), "CreateInstance")) return false;
  if (!Step(CreateSurface(), "CreateSurface")) return false;
  if (!Step(PickPhysicalDevice(), "PickPhysicalDevice")) return false;
  if (!Step(CreateDevice(), "CreateDevice")) return false;
  if (!Step(CreateSwapchain(), "CreateSwapchain")) return false;
  if (!Step(CreateRenderPass(), "CreateRenderPass")) return false;
  if (!Step(CreateFramebuffers(), "CreateFramebuffers")) return false;
  if (!Step(CreateCommandBuffers(), "CreateCommandBuffers")) return false;
  if (!Step(CreateSyncObjects(), "CreateSyncObjects")) return false;
  if (!Step(CreateDynamicBuffer(), "CreateDynamicBuffer")) return false;
  if (!Step(CreateTargetRenderPasses(), "CreateTargetRenderPasses")) return false;
  if (!Step(CreateDrawDescriptorLayout(), "CreateDrawDescriptorLayout")) return false;
  if (!Step(CreateDummyTextureAndSampler(), "CreateDummyTextureAndSampler")) return false;
  // No Step here: a cache that cannot be made leaves pipeline_cache_ null, which Vulkan accepts
  // when pipelines are created, so Init carries on.
  CreatePipelineCache();
  // The shader cache is built on device_ and handed the address of a counter inside this object,
  // so the destructor resets it while both still exist.
  shaders_ = std::make_unique<ShaderCache>(device_, options_.shader_cache, options_.pipeline_cache,
                                           &counters_.compiles);
  shaders_->Load();
  InitImGui();
  logx::Write(logx::kInfo, "vulkan: native Vulkan backend initialized successfully");
  // Said only now that it is true: every step above could still fail.
  logx::Write(logx::kInfo, "gpu: Vulkan backend created successfully");
  return true;
}

bool VulkanBackend::CreateInstance() {
  std::vector<const char*> extensions;
  if (!options_.offscreen) {
    window_ = options_.window ? options_.window : app::Window();
    if (!window_) {
      logx::Write(logx::kError, "vulkan: app::Window() returned no window");
      return false;
    }
    // The window was made without Vulkan when the video layer found none it
    // could show there: that, not the window, is the cause.
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_VULKAN)) {
      const std::string& why = app::WindowWithoutVulkan();
      logx::Write(logx::kError, "vulkan: no Vulkan driver can show the game window (%s)",
                  why.empty() ? "the video driver has no Vulkan" : why.c_str());
      return false;
    }
    // Asked first for the count alone, then again to fill an array of that size. These are the
    // surface extensions SDL needs for this window.
    unsigned n = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window_, &n, nullptr)) {
      logx::Write(logx::kError, "vulkan: SDL_Vulkan_GetInstanceExtensions failed: %s",
                  SDL_GetError());
      return false;
    }
    extensions.resize(n);
    SDL_Vulkan_GetInstanceExtensions(window_, &n, extensions.data());
  }
  std::vector<const char*> layers;
  // A messenger brings the validation layer with it. Vulkan refuses to create an instance when a
  // named layer is absent, so setting the option on a machine without the layer makes this step
  // fail.
  if (options_.messenger) {
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    layers.push_back(kValidationLayer);
  }
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = app::kGame.title;
  app.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
  app.pEngineName = app::kGame.short_title;
  app.engineVersion = VK_MAKE_VERSION(1, 0, 0);
  // Version 1.1 makes negative viewport heights core, which DrawDynamicStates relies on to flip y,
  // and it is the least version VK_KHR_maintenance4 allows.
  app.apiVersion = VK_API_VERSION_1_1;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  const VkResult r = vkCreateInstance(&info, nullptr, &instance_);
  if (r != VK_SUCCESS) {
    logx::Write(logx::kError, "vulkan: vkCreateInstance failed (%d)", r);
    // A failed call leaves nothing to destroy; null makes the destructor skip the instance.
    // surface_ and device_ are reset likewise in their steps.
    instance_ = VK_NULL_HANDLE;
    return false;
  }
  LoadInstance(instance_);
  // The entry point is tested as a pointer, so this has to follow LoadInstance. When it is null
  // the messenger is left out and the step still succeeds, whereas a failed creation ends Init.
  if (options_.messenger && vkCreateDebugUtilsMessengerEXT) {
    VkDebugUtilsMessengerCreateInfoEXT m{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    m.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                        VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    m.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                    VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                    VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    m.pfnUserCallback = options_.messenger;
    m.pUserData = options_.messenger_user;
    if (vkCreateDebugUtilsMessengerEXT(instance_, &m, nullptr, &messenger_) != VK_SUCCESS)
      return false;
  }
  return true;
}

bool VulkanBackend::CreateSurface() {
  // Success with surface_ still null: PickPhysicalDevice takes a null surface to mean that
  // presenting does not matter.
  if (options_.offscreen) return true;
  if (!SDL_Vulkan_CreateSurface(window_, instance_, &surface_)) {
    logx::Write(logx::kError, "vulkan: SDL_Vulkan_CreateSurface failed: %s", SDL_GetError());
    surface_ = VK_NULL_HANDLE;
    return false;
  }
  return true;
}

bool VulkanBackend::PickPhysicalDevice() {
  uint32_t n = 0;
  if (vkEnumeratePhysicalDevices(instance_, &n, nullptr) != VK_SUCCESS || n == 0) {
    logx::Write(logx::kError, "vulkan: no physical devices found");
    return false;
  }
  std::vector<VkPhysicalDevice> devices(n);
  // Only negative results are errors. VK_INCOMPLETE is positive and means that the list grew
  // between the two calls; the devices that fitted are still used, n holding how many were
  // written.
  if (vkEnumeratePhysicalDevices(instance_, &n, devices.data()) < 0) return false;
  devices.resize(n);
  logx::Write(logx::kInfo, "vulkan: found %u physical device(s)", n);
  std::vector<std::vector<FamilyInfo>> families(n);
  for (uint32_t d = 0; d < n; ++d) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(devices[d], &props);
    logx::Write(logx::kInfo, "vulkan: candidate device '%s' (type %u)", props.deviceName,
                props.deviceType);
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(devices[d], &count, nullptr);
    std::vector<VkQueueFamilyProperties> list(count);
    vkGetPhysicalDeviceQueueFamilyProperties(devices[d], &count, list.data());
    for (uint32_t f = 0; f < count; ++f) {
      // Starts as true so that without a surface each family passes as presenting; with one, a
      // query that fails counts as not presenting.
      VkBool32 presents = VK_TRUE;
      if (surface_ &&
          vkGetPhysicalDeviceSurfaceSupportKHR(devices[d], f, surface_, &presents) != VK_SUCCESS)
        presents = VK_FALSE;
      // Pushed in family order, one list per device, so the answer from ChooseDevice serves
      // directly as an index into devices and as the queue family index.
      families[d].push_back({list[f].queueFlags, presents == VK_TRUE});
    }
  }
  const DeviceChoice choice = ChooseDevice(families);
  if (choice.device < 0) {
    logx::Write(logx::kError, "vulkan: no device with graphics and surface support found");
    return false;
  }
  physical_ = devices[choice.device];
  family_ = choice.family;
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(physical_, &props);
  logx::Write(logx::kInfo, "vulkan: selected physical device '%s'", props.deviceName);
  const uint64_t min_align = props.limits.minUniformBufferOffsetAlignment;
  // Vulkan's alignment limits are powers of two, as 256 is, so the larger one satisfies the
  // device: a minimum of 64 gives 256, one of 512 stays 512. RecordDraw places both constant
  // blocks at this alignment.
  uniform_alignment_ = min_align > 256 ? static_cast<uint32_t>(min_align) : 256;
  vkGetPhysicalDeviceMemoryProperties(physical_, &memory_props_);
  const auto drawable = [this](VkFormat f) {
    VkFormatProperties fp;
    vkGetPhysicalDeviceFormatProperties(physical_, f, &fp);
    return (fp.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0;
  };
  // A format asked for in the options wins only if this device can draw depth to it with optimal
  // tiling; otherwise ChooseDepthFormat picks, using the same test.
  depth_format_ = options_.depth_format != VK_FORMAT_UNDEFINED && drawable(options_.depth_format)
                      ? options_.depth_format
                      : ChooseDepthFormat(drawable);
  logx::Write(logx::kInfo, "vulkan: selected depth format %d", depth_format_);
  return true;
}

bool VulkanBackend::CreateDevice() {
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = family_;
  // One queue is requested for drawing and presenting alike, which is why a single family was
  // chosen.
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkPhysicalDeviceFeatures supported, features{};
  vkGetPhysicalDeviceFeatures(physical_, &supported);
  depth_clamp_ = supported.depthClamp == VK_TRUE;
  // Copied from what the device supports, since asking for a missing feature makes vkCreateDevice
  // fail.
  features.depthClamp = supported.depthClamp;
  // Points larger than one pixel need large points; without them every point
  // is drawn one pixel in size.
  features.largePoints = supported.largePoints;
  point_sizes_ = {};
  if (supported.largePoints) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physical_, &props);
    point_sizes_ = {props.limits.pointSizeRange[0], props.limits.pointSizeRange[1]};
  }
  // Guest address mode 5 mirrors once and clamps.
  uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(physical_, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateDeviceExtensionProperties(physical_, nullptr, &count, available.data());
  std::vector<const char*> extensions;
  // The generated vertex shaders write every output the pixel shaders could
  // read; maintenance4 makes unread outputs plainly legal.
  VkPhysicalDeviceMaintenance4FeaturesKHR maintenance4{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_FEATURES_KHR};
  // Optional extensions are asked for only when listed, since naming an absent one fails the whole
  // device creation.
  for (const auto& e : available) {
    if (!std::strcmp(e.extensionName, VK_KHR_MAINTENANCE_4_EXTENSION_NAME)) {
      extensions.push_back(VK_KHR_MAINTENANCE_4_EXTENSION_NAME);
      maintenance4.maintenance4 = VK_TRUE;
    }
    if (!std::strcmp(e.extensionName, VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME)) {
      extensions.push_back(VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME);
      mirror_clamp_ = true;
    }
  }
  // Not looked up in the list: presenting to a window cannot do without it, so a device that lacks
  // it fails in vkCreateDevice below.
  if (!options_.offscreen) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.pEnabledFeatures = &features;
  // The structure belongs to the extension, so it joins the chain only when that extension was
  // requested. It may be used beside pEnabledFeatures, which Vulkan rules out only when the chain
  // holds VkPhysicalDeviceFeatures2.
  if (maintenance4.maintenance4) info.pNext = &maintenance4;
  const VkResult r = vkCreateDevice(physical_, &info, nullptr, &device_);
  if (r != VK_SUCCESS) {
    logx::Write(logx::kError, "vulkan: vkCreateDevice failed (%d)", r);
    device_ = VK_NULL_HANDLE;
    return false;
  }
  LoadDevice(device_);
  vkGetDeviceQueue(device_, family_, 0, &queue_);
  logx::Write(logx::kInfo, "vulkan: logical device and queue created");
  return true;
}

// Seeds the cache from a file. A missing file, data for another device and a cache that cannot be
// made are all tolerated, because the cache saves compile time and does not decide what is drawn.
void VulkanBackend::CreatePipelineCache() {
  std::vector<uint8_t> data;
  if (FILE* f = std::fopen(options_.pipeline_cache.c_str(), "rb")) {
    uint8_t buffer[65536];
    size_t got;
    // Only a read of zero bytes ends the loop. A read error returns zero too, and whatever came
    // before it goes on to the check below.
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      data.insert(data.end(), buffer, buffer + got);
    std::fclose(f);
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physical_, &props);
    // Vulkan cache data is tied to the device and driver that wrote it, so it is compared with the
    // chosen device's properties before it is handed over.
    if (PipelineCacheFits(data, props)) {
      logx::Write(logx::kInfo, "vulkan: loaded %zu bytes from %s", data.size(),
                  options_.pipeline_cache.c_str());
    } else {
      logx::Write(logx::kInfo, "vulkan: %s is not this device's, starting an empty pipeline cache",
                  options_.pipeline_cache.c_str());
      data.clear();
    }
  }
  VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  info.initialDataSize = data.size();
  info.pInitialData = data.empty() ? nullptr : data.data();
  if (vkCreatePipelineCache(device_, &info, nullptr, &pipeline_cache_) != VK_SUCCESS) {
    pipeline_cache_ = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: vkCreatePipelineCache failed");
    return;
  }
  logx::Write(logx::kInfo, "vulkan: pipeline cache created");
}

// Also runs after a failed Init, when later handles are still null. Objects go before those they
// refer to or were made from: framebuffers before the targets, the swapchain before the surface,
// the device before the instance.
VulkanBackend::~VulkanBackend() {
  if (device_) {
    // Nothing may be destroyed while submitted commands still use it, so all work is finished
    // first.
    vkDeviceWaitIdle(device_);
    ShutdownImGui();
    for (auto& [key, p] : pipelines_) vkDestroyPipeline(device_, p, nullptr);
    pipelines_.clear();
    DestroyDepthReduce();
    // Must come while pipeline_cache_ is still alive and before shaders_ is reset. The pipelines
    // are already gone, but what they added stays in the cache.
    if (shaders_) shaders_->SaveNow(pipeline_cache_);
    if (pipeline_cache_) vkDestroyPipelineCache(device_, pipeline_cache_, nullptr);
    for (auto& [key, e] : framebuffers_) vkDestroyFramebuffer(device_, e.framebuffer, nullptr);
    framebuffers_.clear();
    for (auto& [key, t] : targets_) DestroyTarget(t, false);
    targets_.clear();
    // The textures' handles go to Retire, so the ReleaseRetired call has to stay after this loop
    // and before the device is destroyed.
    for (auto& [key, t] : textures_) Retire(t.image, t.memory, t.view);
    textures_.clear();
    ReleaseRetired(true);
    if (depth_pass_) vkDestroyRenderPass(device_, depth_pass_, nullptr);
    if (color_pass_) vkDestroyRenderPass(device_, color_pass_, nullptr);
    for (auto& [key, s] : samplers_) vkDestroySampler(device_, s, nullptr);
    if (default_sampler_) vkDestroySampler(device_, default_sampler_, nullptr);
    for (StandIn& d : stand_ins_) {
      if (d.view) vkDestroyImageView(device_, d.view, nullptr);
      if (d.image) vkDestroyImage(device_, d.image, nullptr);
      if (d.memory) vkFreeMemory(device_, d.memory, nullptr);
    }
    // Destroying the pool frees its descriptor sets, so none is freed singly; destroying
    // command_pool_ below does the same for command buffers.
    if (descriptor_pool_) vkDestroyDescriptorPool(device_, descriptor_pool_, nullptr);
    if (set_layout_) vkDestroyDescriptorSetLayout(device_, set_layout_, nullptr);
    if (pipeline_layout_) vkDestroyPipelineLayout(device_, pipeline_layout_, nullptr);
    shaders_.reset();
    auto free_buffer = [this](VkBuffer& b, VkDeviceMemory& m) {
      if (b) vkDestroyBuffer(device_, b, nullptr);
      if (m) vkFreeMemory(device_, m, nullptr);  // freeing unmaps
      b = VK_NULL_HANDLE;
      m = VK_NULL_HANDLE;
    };
    free_buffer(dynamic_, dynamic_memory_);
    free_buffer(staging_, staging_memory_);
    free_buffer(capture_, capture_memory_);
    free_buffer(readback_, readback_memory_);
    if (present_image_) vkDestroyImage(device_, present_image_, nullptr);
    if (present_memory_) vkFreeMemory(device_, present_memory_, nullptr);
    for (uint32_t i = 0; i < kFrames; ++i) {
      if (in_flight_[i]) vkDestroyFence(device_, in_flight_[i], nullptr);
      if (image_available_[i]) vkDestroySemaphore(device_, image_available_[i], nullptr);
      if (render_finished_[i]) vkDestroySemaphore(device_, render_finished_[i], nullptr);
    }
    if (command_pool_) vkDestroyCommandPool(device_, command_pool_, nullptr);
    // By Vulkan's rules the swapchain goes before the device and before the surface it was made
    // for.
    DestroySwapchain();
    if (present_pass_) vkDestroyRenderPass(device_, present_pass_, nullptr);
    vkDestroyDevice(device_, nullptr);
  }
  if (instance_) {
    if (surface_) vkDestroySurfaceKHR(instance_, surface_, nullptr);
    // The messenger outlives the device, so warnings raised while the device's objects are torn
    // down still reach the callback.
    if (messenger_) vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
    vkDestroyInstance(instance_, nullptr);
  }
}

}  // namespace gpu::vulkan
