/*
 * Compiles an HLSL compute shader, dispatches it once on a Vulkan device and returns the storage
 * buffer's contents as floats. Get sets up one VulkanRunner for the process, whose instance,
 * device and queue are reused by later runs. Run compiles the text and passes the words to
 * RunOnDevice, which creates the buffers, pipeline and descriptors for that one dispatch and
 * destroys them after it. Runs share one queue without a lock, so callers must not overlap them.
 */
#include "tests/shaders/compute_runner.h"

#include <vulkan/vulkan.h>

#include <cstring>

#include "runtime/gpu/shaders/compile.h"
#include "tests/harness/vulkan_driver.h"

namespace shaders_test {
namespace {

class VulkanRunner : public ComputeRunner {
 public:
  // Stops at the first step that fails. The order is fixed by Vulkan: the instance yields the
  // physical device, whose queue families must be known before a device and queue can be made.
  bool Init() {
    harness::KeepVulkanDriverLoaded();
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    // Vulkan 1.1 is the first version whose core accepts SPIR-V 1.3 modules.
    app.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    ici.pApplicationInfo = &app;
    if (vkCreateInstance(&ici, nullptr, &instance_) != VK_SUCCESS) return false;
    // Room for one device, so the first one listed is used. With more present the call returns
    // VK_INCOMPLETE but still fills that one in; with none it succeeds and sets count to 0.
    uint32_t count = 1;
    VkResult r = vkEnumeratePhysicalDevices(instance_, &count, &physical_);
    if ((r != VK_SUCCESS && r != VK_INCOMPLETE) || count == 0) return false;
    uint32_t families = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical_, &families, nullptr);
    std::vector<VkQueueFamilyProperties> props(families);
    vkGetPhysicalDeviceQueueFamilyProperties(physical_, &families, props.data());
    // One past the last index stands for "not found" until a family with compute support turns up.
    family_ = families;
    for (uint32_t i = 0; i < families; ++i)
      if (props[i].queueFlags & VK_QUEUE_COMPUTE_BIT) {
        family_ = i;
        break;
      }
    if (family_ == families) return false;
    float priority = 1;
    VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    qci.queueFamilyIndex = family_;
    qci.queueCount = 1;
    qci.pQueuePriorities = &priority;
    VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qci;
    if (vkCreateDevice(physical_, &dci, nullptr, &device_) != VK_SUCCESS) return false;
    vkGetDeviceQueue(device_, family_, 0, &queue_);
    return true;
  }

  std::vector<float> RunOnDevice(const std::vector<uint32_t>& words, std::vector<float> io,
                                 const gpu::DrawConstants& dc, std::string* error) {
    // One buffer backs both uniform bindings. dc is copied to its start and must fit in the 4096
    // bytes.
    Buffer constants = MakeBuffer(4096, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    // Four bytes per float: eight floats make 32 bytes, or two float4 elements. io must not be
    // empty, since Vulkan doesn't allow a buffer of size 0.
    Buffer storage = MakeBuffer(io.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    if (!constants.memory || !storage.memory) return Fail(error, "buffer");
    std::memcpy(constants.mapped, &dc, sizeof dc);
    std::memcpy(storage.mapped, io.data(), io.size() * 4);

    // VC (b0), DC (b1) and the storage buffer (u0), whichever the shader kept.
    const VkDescriptorSetLayoutBinding bindings[] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {gpu::kStorageBindingBase, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
         VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
    };
    // The layout may declare bindings that the shader doesn't use, so one layout serves shaders
    // that kept different buffers.
    VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    lci.bindingCount = 3;
    lci.pBindings = bindings;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    vkCreateDescriptorSetLayout(device_, &lci, nullptr, &set_layout);
    VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    plci.setLayoutCount = 1;
    plci.pSetLayouts = &set_layout;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vkCreatePipelineLayout(device_, &plci, nullptr, &layout);

    VkShaderModuleCreateInfo smci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants the size in bytes, while words counts 32-bit units.
    smci.codeSize = words.size() * 4;
    smci.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(device_, &smci, nullptr, &module);
    VkComputePipelineCreateInfo cpci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    cpci.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    cpci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    cpci.stage.module = module;
    // Must match the entry point's name in the module, so the HLSL has to define main.
    cpci.stage.pName = "main";
    cpci.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // The result is kept rather than returned on, so a failed pipeline still reaches the cleanup
    // at the end.
    VkResult made = vkCreateComputePipelines(device_, VK_NULL_HANDLE, 1, &cpci, nullptr, &pipeline);

    // Two uniform buffers and one storage buffer, exactly what the single set takes.
    VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2},
                                    {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}};
    VkDescriptorPoolCreateInfo dpci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    dpci.maxSets = 1;
    dpci.poolSizeCount = 2;
    dpci.pPoolSizes = sizes;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    vkCreateDescriptorPool(device_, &dpci, nullptr, &pool);
    VkDescriptorSetAllocateInfo dsai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    dsai.descriptorPool = pool;
    dsai.descriptorSetCount = 1;
    dsai.pSetLayouts = &set_layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    vkAllocateDescriptorSets(device_, &dsai, &set);
    // Same order as bindings, because the loop below pairs the two arrays by index. Both uniform
    // ranges start at offset 0 and therefore overlap: a shader that reads b0 sees the bytes of dc
    // too.
    VkDescriptorBufferInfo infos[] = {{constants.buffer, 0, 3072},
                                      {constants.buffer, 0, sizeof(gpu::DrawConstants)},
                                      {storage.buffer, 0, VK_WHOLE_SIZE}};
    VkWriteDescriptorSet writes[3];
    for (int i = 0; i < 3; ++i) {
      writes[i] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
      writes[i].dstSet = set;
      writes[i].dstBinding = bindings[i].binding;
      writes[i].descriptorCount = 1;
      writes[i].descriptorType = bindings[i].descriptorType;
      writes[i].pBufferInfo = &infos[i];
    }
    vkUpdateDescriptorSets(device_, 3, writes, 0, nullptr);

    VkCommandPoolCreateInfo cpi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    cpi.queueFamilyIndex = family_;
    VkCommandPool commands = VK_NULL_HANDLE;
    vkCreateCommandPool(device_, &cpi, nullptr, &commands);
    VkCommandBufferAllocateInfo cbai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cbai.commandPool = commands;
    cbai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cbai.commandBufferCount = 1;
    VkCommandBuffer cb = VK_NULL_HANDLE;
    vkAllocateCommandBuffers(device_, &cbai, &cb);

    // Stays empty unless the dispatch finishes, which is how the caller recognises a failure.
    std::vector<float> result;
    if (made == VK_SUCCESS) {
      VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
      vkBeginCommandBuffer(cb, &begin);
      vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
      vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0, 1, &set, 0, nullptr);
      // A single workgroup, so the shader's numthreads alone sets how many invocations run.
      vkCmdDispatch(cb, 1, 1, 1);
      vkEndCommandBuffer(cb);
      VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
      submit.commandBufferCount = 1;
      submit.pCommandBuffers = &cb;
      // No fence is used; waiting for the queue to go idle shows that the work has ended. Without
      // it the copy could read the buffer while the shader is still writing, and the destroy calls
      // below would hit objects in use.
      if (vkQueueSubmit(queue_, 1, &submit, VK_NULL_HANDLE) == VK_SUCCESS &&
          vkQueueWaitIdle(queue_) == VK_SUCCESS) {
        result.resize(io.size());
        std::memcpy(result.data(), storage.mapped, io.size() * 4);
      } else {
        *error = "submission failed";
      }
    } else {
      *error = "pipeline creation failed";
    }

    // Destroying the two pools also frees the command buffer and the descriptor set allocated from
    // them. The Vulkan destroy calls ignore null handles, so a pipeline that was never made is no
    // special case.
    vkDestroyCommandPool(device_, commands, nullptr);
    vkDestroyDescriptorPool(device_, pool, nullptr);
    vkDestroyPipeline(device_, pipeline, nullptr);
    vkDestroyShaderModule(device_, module, nullptr);
    vkDestroyPipelineLayout(device_, layout, nullptr);
    vkDestroyDescriptorSetLayout(device_, set_layout, nullptr);
    Free(constants);
    Free(storage);
    return result;
  }

 private:
  // A null memory handle marks a buffer that couldn't be made, and RunOnDevice tests for it.
  // mapped stays valid until Free releases the memory.
  struct Buffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
  };

  static std::vector<float> Fail(std::string* error, const char* what) {
    *error = what;
    return {};
  }

  // Host-visible, coherent memory: the device is the processor itself here.
  Buffer MakeBuffer(VkDeviceSize size, VkBufferUsageFlags usage) {
    Buffer b;
    VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bci.size = size;
    bci.usage = usage;
    if (vkCreateBuffer(device_, &bci, nullptr, &b.buffer) != VK_SUCCESS) return b;
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(device_, b.buffer, &req);
    VkPhysicalDeviceMemoryProperties mem;
    vkGetPhysicalDeviceMemoryProperties(physical_, &mem);
    const VkMemoryPropertyFlags want =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // Bit i of memoryTypeBits says whether type i suits the buffer: 0b101 allows types 0 and 2.
    // The type must also have both wanted flags, hence the comparison with want instead of a test
    // for nonzero.
    for (uint32_t i = 0; i < mem.memoryTypeCount; ++i) {
      if (!(req.memoryTypeBits & (1u << i)) || (mem.memoryTypes[i].propertyFlags & want) != want)
        continue;
      VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
      // The required size can exceed the requested one because of alignment.
      mai.allocationSize = req.size;
      mai.memoryTypeIndex = i;
      // Gives up without trying another type; memory stays null, which reports the failure.
      if (vkAllocateMemory(device_, &mai, nullptr, &b.memory) != VK_SUCCESS) break;
      vkBindBufferMemory(device_, b.buffer, b.memory, 0);
      // Mapped once for the buffer's whole life. Coherent memory needs no explicit flush after the
      // memcpy calls that fill it.
      vkMapMemory(device_, b.memory, 0, VK_WHOLE_SIZE, 0, &b.mapped);
      break;
    }
    return b;
  }

  void Free(Buffer& b) {
    // Freeing the memory also unmaps it, so there is no separate unmap call.
    if (b.memory) vkFreeMemory(device_, b.memory, nullptr);
    vkDestroyBuffer(device_, b.buffer, nullptr);
  }

  VkInstance instance_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  uint32_t family_ = 0;
};

}  // namespace

// The static is initialised once, even if two threads arrive together. A failed Init is remembered
// as well: later calls return nullptr without trying again.
ComputeRunner* ComputeRunner::Get() {
  // Kept for the life of the test process.
  static VulkanRunner* runner = [] {
    auto* r = new VulkanRunner;
    if (r->Init()) return r;
    delete r;
    // The cast gives this return the same type as the one above, which a lambda without a declared
    // return type requires.
    return static_cast<VulkanRunner*>(nullptr);
  }();
  return runner;
}

std::vector<float> ComputeRunner::Run(const std::string& hlsl, std::vector<float> io,
                                      const gpu::DrawConstants& dc, std::string* error) {
  // Compiling comes first, so a bad shader gives back the compiler's message without touching the
  // device. error is written without a check and must not be null.
  auto compiled = gpu::CompileHlsl(hlsl, gpu::ShaderStage::kCompute);
  if (!compiled.ok()) {
    *error = compiled.error;
    return {};
  }
  // The downcast holds because Get creates no other kind of runner. A second subclass of
  // ComputeRunner would need a virtual call here instead.
  return static_cast<VulkanRunner*>(this)->RunOnDevice(compiled.words, std::move(io), dc, error);
}

}  // namespace shaders_test
