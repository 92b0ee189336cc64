// The Vulkan entry points this renderer calls, fetched at run time from the
// system loader. They live in this namespace under their Vulkan names, so the
// renderer's code reads like plain Vulkan while tests may swap a pointer to
// count or observe a call.
#pragma once

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

// Each list applies X to its names and is expanded three times: to declare the pointers here, and
// to define and fetch them in vk.cpp. Adding a name to one list is therefore enough.
// X(vkCreateImage), say, becomes a pointer of type PFN_vkCreateImage and a lookup of the string
// "vkCreateImage", so the spelling must be Vulkan's own. A name belongs in one list only, or it is
// defined twice. This first list holds functions that Vulkan hands out for a null instance.
#define TARNWICK_VK_GLOBAL(X)               \
  X(vkCreateInstance)                       \
  X(vkEnumerateInstanceExtensionProperties) \
  X(vkEnumerateInstanceLayerProperties)

// Looked up with a live instance, so they are null before LoadInstance. vkGetDeviceProcAddr has to
// be in this list because LoadDevice fetches the whole device list through it. The names ending in
// KHR or EXT come from extensions: the debug messenger pair, for one, can be null when the
// instance was created without VK_EXT_debug_utils, so test it before calling.
#define TARNWICK_VK_INSTANCE(X)                \
  X(vkDestroyInstance)                         \
  X(vkEnumeratePhysicalDevices)                \
  X(vkGetPhysicalDeviceProperties)             \
  X(vkGetPhysicalDeviceFeatures)               \
  X(vkGetPhysicalDeviceQueueFamilyProperties)  \
  X(vkGetPhysicalDeviceMemoryProperties)       \
  X(vkGetPhysicalDeviceFormatProperties)       \
  X(vkGetPhysicalDeviceImageFormatProperties)  \
  X(vkEnumerateDeviceExtensionProperties)      \
  X(vkCreateDevice)                            \
  X(vkGetDeviceProcAddr)                       \
  X(vkDestroySurfaceKHR)                       \
  X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR) \
  X(vkCreateDebugUtilsMessengerEXT)            \
  X(vkDestroyDebugUtilsMessengerEXT)

// Functions that act on a device, its queues or its command buffers. The pointers are fetched for
// one particular device and must not be used with another; after a device is recreated, LoadDevice
// has to run again before they are called. The swap chain functions need VK_KHR_swapchain enabled
// on that device. An instance-level function put in this list would still compile but come back
// null.
#define TARNWICK_VK_DEVICE(X)      \
  X(vkDestroyDevice)               \
  X(vkGetDeviceQueue)              \
  X(vkDeviceWaitIdle)              \
  X(vkQueueWaitIdle)               \
  X(vkQueueSubmit)                 \
  X(vkQueuePresentKHR)             \
  X(vkCreateSwapchainKHR)          \
  X(vkDestroySwapchainKHR)         \
  X(vkGetSwapchainImagesKHR)       \
  X(vkAcquireNextImageKHR)         \
  X(vkCreateImage)                 \
  X(vkDestroyImage)                \
  X(vkCreateImageView)             \
  X(vkDestroyImageView)            \
  X(vkCreateBuffer)                \
  X(vkDestroyBuffer)               \
  X(vkGetImageMemoryRequirements)  \
  X(vkGetBufferMemoryRequirements) \
  X(vkAllocateMemory)              \
  X(vkFreeMemory)                  \
  X(vkBindImageMemory)             \
  X(vkBindBufferMemory)            \
  X(vkMapMemory)                   \
  X(vkUnmapMemory)                 \
  X(vkCreateRenderPass)            \
  X(vkDestroyRenderPass)           \
  X(vkCreateFramebuffer)           \
  X(vkDestroyFramebuffer)          \
  X(vkCreateCommandPool)           \
  X(vkDestroyCommandPool)          \
  X(vkAllocateCommandBuffers)      \
  X(vkFreeCommandBuffers)          \
  X(vkResetCommandBuffer)          \
  X(vkBeginCommandBuffer)          \
  X(vkEndCommandBuffer)            \
  X(vkCreateSemaphore)             \
  X(vkDestroySemaphore)            \
  X(vkCreateFence)                 \
  X(vkDestroyFence)                \
  X(vkWaitForFences)               \
  X(vkResetFences)                 \
  X(vkGetFenceStatus)              \
  X(vkCreateSampler)               \
  X(vkDestroySampler)              \
  X(vkCreateDescriptorSetLayout)   \
  X(vkDestroyDescriptorSetLayout)  \
  X(vkCreatePipelineLayout)        \
  X(vkDestroyPipelineLayout)       \
  X(vkCreateDescriptorPool)        \
  X(vkDestroyDescriptorPool)       \
  X(vkResetDescriptorPool)         \
  X(vkAllocateDescriptorSets)      \
  X(vkUpdateDescriptorSets)        \
  X(vkCreateShaderModule)          \
  X(vkDestroyShaderModule)         \
  X(vkCreatePipelineCache)         \
  X(vkDestroyPipelineCache)        \
  X(vkGetPipelineCacheData)        \
  X(vkCreateGraphicsPipelines)     \
  X(vkCreateComputePipelines)      \
  X(vkDestroyPipeline)             \
  X(vkCmdPipelineBarrier)          \
  X(vkCmdCopyBufferToImage)        \
  X(vkCmdCopyImageToBuffer)        \
  X(vkCmdCopyImage)                \
  X(vkCmdBlitImage)                \
  X(vkCmdClearColorImage)          \
  X(vkCmdClearDepthStencilImage)   \
  X(vkCmdBeginRenderPass)          \
  X(vkCmdEndRenderPass)            \
  X(vkCmdBindPipeline)             \
  X(vkCmdBindDescriptorSets)       \
  X(vkCmdBindVertexBuffers)        \
  X(vkCmdBindIndexBuffer)          \
  X(vkCmdSetViewport)              \
  X(vkCmdSetScissor)               \
  X(vkCmdSetBlendConstants)        \
  X(vkCmdSetStencilReference)      \
  X(vkCmdDraw)                     \
  X(vkCmdDrawIndexed)              \
  X(vkCmdPushConstants)            \
  X(vkCmdDispatch)

namespace gpu::vulkan {

// vkGetInstanceProcAddr stands outside the lists because it is the root of the lookups: it comes
// from the loader library's own symbols.
#define TARNWICK_VK_DECLARE(name) extern PFN_##name name;
extern PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr;
TARNWICK_VK_GLOBAL(TARNWICK_VK_DECLARE)
TARNWICK_VK_INSTANCE(TARNWICK_VK_DECLARE)
TARNWICK_VK_DEVICE(TARNWICK_VK_DECLARE)
#undef TARNWICK_VK_DECLARE

// Opens "libvulkan.so.1" once per process and fetches the global entry
// points; false (with a log line) when there is no loader.
bool LoadGlobal();
// Entry points of an instance or a device; missing ones stay null.
void LoadInstance(VkInstance instance);
// Call it after LoadInstance, which sets the vkGetDeviceProcAddr used here. It overwrites the
// whole device list, so a test swaps its pointers afterwards.
void LoadDevice(VkDevice device);

}  // namespace gpu::vulkan
