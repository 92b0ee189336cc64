// The Vulkan renderer: one device, a swap chain on the game window (or, for
// tests, images of its own), three frames in flight, and the guest's render
// targets and textures as Vulkan images. Only the recorder's render thread
// calls it after Init; Init and destruction run on the creating thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/backend/backend.h"
#include "runtime/gpu/shaders/draw_constants.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/vulkan/command_state.h"
#include "runtime/gpu/vulkan/depth_reduce.h"
#include "runtime/gpu/vulkan/draw_memo.h"
#include "runtime/gpu/vulkan/pipeline_key.h"
#include "runtime/gpu/vulkan/point_size.h"
#include "runtime/gpu/vulkan/shader_cache.h"
#include "runtime/gpu/vulkan/vk.h"

struct SDL_Window;

namespace gpu::vulkan {

constexpr uint32_t kFrames = 3;
constexpr uint64_t kDynamicSize = 0x4000000;
constexpr uint64_t kRegionSize = kDynamicSize / kFrames;
constexpr uint64_t kNoRoom = ~0ull;
constexpr uint32_t kMaxDescriptorSets = 8192;

// Depth, plus stencil for the formats that have it.
VkImageAspectFlags DepthAspect(VkFormat format);

// False, with a line in the log (the first few times), unless `result` is
// success.
bool Check(VkResult result, const char* what);

// A texture's content hash: its size, then every byte up to 64 KB, or 64
// samples of 64 bytes spread over a bigger one.
uint64_t ContentHash(const uint8_t* data, uint32_t bytes);

// How the renderer is hosted. The game passes nothing; tests choose.
struct Options {
  // The window to present to; null takes the shell's game window.
  SDL_Window* window = nullptr;
  // No window and no swap chain: each present lands in an image of its own
  // of `width` x `height`, which CaptureNextPresent can read back.
  bool offscreen = false;
  uint32_t width = 1280, height = 720;
  // Turns on the validation layer and routes its messages here.
  PFN_vkDebugUtilsMessengerCallbackEXT messenger = nullptr;
  void* messenger_user = nullptr;
  // The user-interface callback drawn in the ImGui frame; unset uses the
  // title's own.
  std::function<void(double)> ui;
  // The depth buffers' format when the device can draw into it; undefined
  // takes the device's first of D24S8, D32S8, D16S8 (setup.h).
  VkFormat depth_format = VK_FORMAT_UNDEFINED;
  // The cache files, relative to the working folder; the game's renderer
  // keeps them beside the program (CreateVulkanBackend), tests elsewhere.
  std::string shader_cache = "vk_shader.cache";
  std::string pipeline_cache = "vk_pipeline.cache";
};

// A guest render target or depth buffer as a Vulkan image.
struct Target {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkFormat format = VK_FORMAT_UNDEFINED;
  bool depth = false;
  uint32_t width = 0, height = 0;                // guest size
  uint32_t scaled_width = 0, scaled_height = 0;  // host size at the render scale
  uint32_t data = 0;                             // guest virtual address
  uint32_t guest_format = 0;                     // format code of the guest surface
  uint32_t pitch = 0;                            // bytes per row of the guest surface
  bool written = false;
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
  uint64_t epoch = 0;
  // A private copy sampled while the target itself is being drawn into.
  VkImage copy_image = VK_NULL_HANDLE;
  VkDeviceMemory copy_memory = VK_NULL_HANDLE;
  VkImageView copy_view = VK_NULL_HANDLE;
  VkImageLayout copy_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  // A depth buffer's aspects as sampled views, one each, made by its first
  // read-back.
  VkImageView depth_view = VK_NULL_HANDLE;
  VkImageView stencil_view = VK_NULL_HANDLE;
};

// How an image is laid out and viewed: a 2D image by default, six layers
// of a cube-compatible image for a cube, a 3D image for a volume.
struct ImageShape {
  VkImageType type = VK_IMAGE_TYPE_2D;
  VkImageViewType view = VK_IMAGE_VIEW_TYPE_2D;
  VkImageCreateFlags flags = 0;
  uint32_t width = 1, height = 1, depth = 1;
  uint32_t levels = 1, layers = 1;
};

struct Texture {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;  // of the texture's own kind: 2D, cube or 3D
  uint32_t width = 0, height = 0;
  uint32_t depth = 1;  // slices of a volume
  bool cube = false;
  VkFormat format = VK_FORMAT_UNDEFINED;
  uint32_t guest_format = 0;  // two guest formats may decode to one Vulkan format
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
  uint64_t content_key = 0;
  uint64_t palette_hash = 0;
  uint64_t last_validated = 0;
};

// One stage's binding for a draw.
struct StageBinding {
  VkImageView view;
  VkSampler sampler;
  TexInfo info;
  // The binding is looked at again by every draw: a sampled target, a
  // palette read from guest memory, or an upload that failed.
  bool must_rebind;
};

struct DescriptorKey {
  std::array<VkImageView, 4> views{};
  std::array<VkSampler, 4> samplers{};
  bool operator==(const DescriptorKey& o) const {
    return views == o.views && samplers == o.samplers;
  }
};
struct DescriptorKeyHash {
  size_t operator()(const DescriptorKey& k) const;
};

// A draw's four stages.
struct StageBindings {
  DescriptorKey key;
  std::array<TexInfo, 4> tex{};
  std::array<std::array<float, 2>, 4> sizes{};  // 0 without a texture
  bool must_rebind = false;
};

// What the renderer did, for tests and the performance lines.
struct Counters {
  uint64_t compiles = 0;  // shaders handed to the compiler
  uint64_t pipelines_created = 0;
  uint64_t texture_uploads = 0;
  uint64_t texture_hashes = 0;    // content checks
  uint64_t constant_uploads = 0;  // vertex-constant and draw-constant blocks
  uint64_t mid_frame_submits = 0;
  // Commands recorded by draws, one count per kind.
  uint64_t pipeline_binds = 0;
  uint64_t set_binds = 0;
  uint64_t viewports = 0;
  uint64_t scissors = 0;
  uint64_t blend_constants = 0;
  uint64_t stencil_references = 0;
  uint64_t vertex_binds = 0;
  uint64_t index_binds = 0;
  uint64_t draw_calls = 0;
  // Draws recorded with the previous draw's targets, pipeline and constants
  // (and its set, unless only the textures changed), without working them out.
  uint64_t reused_plans = 0;
  // Bytes copied from the device into host memory for depth read-backs.
  uint64_t readback_bytes = 0;
};

class VulkanBackend final : public Backend {
 public:
  explicit VulkanBackend(Options options = {});
  ~VulkanBackend() override;

  bool Init(uint32_t width, uint32_t height) override;
  void Clear(const State& state, uint32_t count, const void* rects, uint32_t flags, uint32_t color,
             float depth, uint32_t stencil) override;
  void Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
            const uint16_t* indices) override;
  void Copy(const Surface& source, const Surface& destination, uint32_t count, uint32_t rects,
            uint32_t points) override;
  void Present(const Surface& front) override;
  void Sync(uint32_t address, uint32_t size) override;
  void SyncLate(uint32_t) override {}
  void Flush() override;
  void SetGamma(const uint8_t* ramp) override;

  // The next Present copies the finished window picture (what the swap chain
  // image or the offscreen image holds after the UI layer) for ReadCapture.
  void CaptureNextPresent() override { capture_requested_ = true; }
  // Waits for the device and returns that picture as B, G, R, A bytes.
  bool ReadCapture(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) override;

  const Counters& counters() const { return counters_; }
  double fps() const { return fps_; }
  float render_scale() const { return render_scale_; }
  VkExtent2D extent() const { return {swap_width_, swap_height_}; }
  VkFormat depth_format() const { return depth_format_; }
  uint64_t present_number() const { return present_number_; }
  // The target kept for a surface, or null.
  const Target* FindTarget(const Surface& surface, bool depth) const;
  const Texture* FindTexture(uint32_t data, uint32_t palette_data) const;

 private:
  friend class ShaderCache;

  // Set-up steps.
  bool CreateInstance();
  bool CreateSurface();
  bool PickPhysicalDevice();
  bool CreateDevice();
  bool CreateSwapchain();
  bool CreateRenderPass();
  bool CreateFramebuffers();
  bool CreateCommandBuffers();
  bool CreateSyncObjects();
  bool CreateDynamicBuffer();
  bool CreateTargetRenderPasses();
  bool CreateDrawDescriptorLayout();
  bool CreateDummyTextureAndSampler();
  // The stand-in view for a stage whose shader declares `kind` (TexInfo).
  VkImageView StandInView(uint8_t kind) const;
  void CreatePipelineCache();
  void InitImGui();
  void ShutdownImGui();
  void DestroySwapchain();
  // Leaves no swap chain when it cannot make one whole.
  void RecreateSwapchain();
  // The image this frame is shown in (`acquired_`); false when there is none
  // to show it in: the window has no area, or no swap chain could be made
  // (the next present tries again).
  bool AcquireSwapImage();

  // Memory and one-off helpers.
  uint32_t MemoryType(uint32_t allowed, VkMemoryPropertyFlags wanted) const;
  bool CreateImage(VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage,
                   VkImageAspectFlags aspect, VkImage& image, VkDeviceMemory& memory,
                   VkImageView* view);
  // Any shape; false, with nothing left made, when the device cannot make it.
  bool CreateImage(VkFormat format, const ImageShape& shape, VkImageUsageFlags usage,
                   VkImageAspectFlags aspect, VkImage& image, VkDeviceMemory& memory,
                   VkImageView* view);
  // `read_by_host` prefers host-cached memory, which the processor reads
  // at full speed.
  bool CreateHostBuffer(uint64_t size, VkBufferUsageFlags usage, VkBuffer& buffer,
                        VkDeviceMemory& memory, void*& mapped, bool read_by_host = false);
  bool EnsureStagingBuffer(uint64_t size);
  void Transition(VkCommandBuffer cmd, VkImage image, VkImageLayout from, VkImageLayout to,
                  VkImageAspectFlags aspect);
  bool RunOnce(const std::function<void(VkCommandBuffer)>& record);

  // Frames.
  void BeginFrame();
  void EndRenderPass();
  void SubmitAndRestart();
  bool Room(uint64_t bytes);
  uint64_t Allocate(uint64_t bytes, uint64_t alignment);
  void Retire(VkImage image, VkDeviceMemory memory, VkImageView view);
  void ReleaseRetired(bool all);
  void ForgetView(VkImageView view);

  // Targets, textures, samplers.
  Target* EnsureTarget(const Surface& surface, bool depth);
  VkFramebuffer EnsureFramebuffer(const Target& color, const Target* depth);
  StageBinding BindStage(unsigned stage, const State& state, Target* color);
  void CopyOwnTarget(Target& target);
  VkImageView UploadTexture(uint64_t key, const TextureDesc& desc, uint32_t palette_address,
                            const uint32_t* palette, uint64_t palette_hash);
  // Guest address modes of U, V and W and the guest filters.
  VkSampler GetOrCreateSampler(uint32_t u, uint32_t v, uint32_t w, uint32_t mag, uint32_t min);
  void DestroyTarget(Target& target, bool deferred);
  void DropTargets();
  // The depth buffer kept for the guest surface whose data lies at
  // `address`, or null.
  Target* DepthTargetAt(uint32_t address);
  // Copies what the GPU holds of a depth buffer into the guest surface's
  // memory, in the guest's depth layout; false when it cannot.
  bool ReadBackDepth(Target& target);
  // The compute pass that makes a depth buffer's guest words on the device
  // (depth_reduce.h), made on first use; false when it cannot be.
  bool EnsureDepthReduce();
  // A depth buffer's sampled depth and stencil views; false when they
  // cannot be made.
  bool EnsureDepthViews(Target& target);
  void DestroyDepthReduce();
  // Records the pass over `depth` and `stencil` (sampled views in
  // kDepthSampled) into `out`, and a barrier that makes its words visible
  // to the host.
  void RecordDepthReduce(VkCommandBuffer cmd, VkImageView depth, VkImageView stencil, VkBuffer out,
                         uint64_t bytes, const DepthReduceParams& params, uint32_t groups_x,
                         uint32_t groups_y);
  // How this device's D24 samples read (depth_reduce.h), found by passing
  // known depths through the pass.
  uint32_t ProbeD24Samples();

  // Draw.
  VkShaderModule VertexModule(const State& state);
  VkShaderModule PixelModule(const State& state, const TexInfo* tex);
  VkPipeline EnsurePipeline(const PipelineKey& key, const State& state);
  VkDescriptorSet EnsureDescriptorSet(const DescriptorKey& key);
  void BindStages(const State& state, Target* color, StageBindings& out);
  // Works a draw out in full; `bound`, when set, are its stages bound already.
  bool PlanDraw(const State& state, const StageBindings* bound, DrawPlan& plan,
                StageBindings& stages, DrawConstants& dc);
  // The remembered plan with this draw's textures; false when they need
  // other shaders or constants.
  bool PlanTextureChange(const State& state, DrawPlan& plan, StageBindings& stages);
  // Uploads the draw's bytes (and `dc`, unless null: the last ones stand)
  // and records it.
  bool RecordDraw(const State& state, const DrawPlan& plan, const DrawConstants* dc,
                  uint32_t primitive);
  // Binds the pipeline and set and sets the dynamic states, each only when
  // it differs from what the command buffer already holds.
  void RecordDrawState(VkCommandBuffer cmd, const DrawPlan& plan);

  // Present.
  void BlitToSwapchain(VkImage source, uint32_t w, uint32_t h, VkImage dest);
  void ClearSwapchain(VkImage dest);
  void PresentFromMemory(const Surface& front, VkImage dest);
  // Records the front buffer and the UI layer into the acquired image,
  // submits and presents.
  void ShowFrame(const Surface& front);
  // Submits what the frame recorded with nothing shown.
  void SubmitUnshown();
  // Submits with the frame's fence; when that fails, an empty batch still
  // signals it. False when the frame's own batch was refused.
  bool SubmitFrame(const VkSubmitInfo& submit);
  void DrawUi(VkCommandBuffer cmd);
  void RecordCapture(VkCommandBuffer cmd, VkImage image);
  void ApplyRenderScale();
  void CheckResize();

  Options options_;
  SDL_Window* window_ = nullptr;

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  uint32_t family_ = 0;
  VkPhysicalDeviceMemoryProperties memory_props_{};

  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  VkFormat swap_format_ = VK_FORMAT_B8G8R8A8_UNORM;
  uint32_t swap_width_ = 0, swap_height_ = 0;
  bool swap_readable_ = false;  // images allow transfer reads (captures)
  bool swap_paused_ = false;    // the window had no area at the last attempt
  std::vector<VkImage> swap_images_;
  std::vector<VkDeviceMemory> swap_memory_;  // offscreen images only
  std::vector<VkImageView> swap_views_;
  std::vector<VkFramebuffer> swap_framebuffers_;
  VkRenderPass present_pass_ = VK_NULL_HANDLE;

  VkCommandPool command_pool_ = VK_NULL_HANDLE;
  std::array<VkCommandBuffer, kFrames> commands_{};
  std::array<VkSemaphore, kFrames> image_available_{};
  std::array<VkSemaphore, kFrames> render_finished_{};
  std::array<VkFence, kFrames> in_flight_{};
  uint32_t frame_ = 0;
  uint32_t requested_width_ = 640, requested_height_ = 480;
  float render_scale_ = 1.0f;
  std::array<uint8_t, 768> gamma_{};
  uint32_t acquired_ = 0;
  uint32_t offscreen_next_ = 0;
  bool frame_begun_ = false;
  bool depth_clamp_ = false;
  PointSizes point_sizes_;
  bool mirror_clamp_ = false;
  VkFormat depth_format_ = VK_FORMAT_D32_SFLOAT_S8_UINT;
  double fps_ = 60.0;
  uint64_t fps_frames_ = 0;
  std::chrono::steady_clock::time_point fps_since_;
  uint64_t present_number_ = 0;
  // Advances whenever this frame's uploads may start over (a new frame or a
  // mid-frame submit), so reused constant blocks never point at stale bytes.
  uint64_t upload_generation_ = 1;
  uint64_t frames_submitted_ = 0;

  VkPipelineCache pipeline_cache_ = VK_NULL_HANDLE;
  std::unique_ptr<ShaderCache> shaders_;

  VkBuffer staging_ = VK_NULL_HANDLE;
  VkDeviceMemory staging_memory_ = VK_NULL_HANDLE;
  void* staging_mapped_ = nullptr;
  uint64_t staging_size_ = 0;
  int staging_frame_ = -1;  // frame index whose commands last read the staging buffer
  VkImage present_image_ = VK_NULL_HANDLE;
  VkDeviceMemory present_memory_ = VK_NULL_HANDLE;
  uint32_t present_width_ = 0, present_height_ = 0;

  VkBuffer dynamic_ = VK_NULL_HANDLE;
  VkDeviceMemory dynamic_memory_ = VK_NULL_HANDLE;
  uint8_t* dynamic_mapped_ = nullptr;
  uint64_t dynamic_offset_ = 0;
  uint32_t uniform_alignment_ = 256;

  VkRenderPass depth_pass_ = VK_NULL_HANDLE, color_pass_ = VK_NULL_HANDLE;
  VkRenderPass open_pass_ = VK_NULL_HANDLE;
  VkFramebuffer open_framebuffer_ = VK_NULL_HANDLE;
  CommandState bound_;  // what draws last recorded into the frame's command buffer
  struct FramebufferEntry {
    VkImageView color, depth;
    VkFramebuffer framebuffer;
  };
  std::unordered_multimap<uint64_t, FramebufferEntry> framebuffers_;

  // A white 1x1 stand-in of each kind a shader may declare (TexInfo's 2D,
  // volume and cube, in that order): a view must be of the declared kind.
  struct StandIn {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
  };
  std::array<StandIn, 3> stand_ins_{};
  VkSampler default_sampler_ = VK_NULL_HANDLE;
  std::unordered_map<uint32_t, VkSampler> samplers_;
  uint32_t last_sampler_key_ = ~0u;
  VkSampler last_sampler_ = VK_NULL_HANDLE;

  std::unordered_map<uint64_t, Target> targets_;
  std::unordered_map<uint64_t, Texture> textures_;
  struct Retired {
    VkImage image;
    VkDeviceMemory memory;
    VkImageView view;
    VkFramebuffer framebuffer;
    uint64_t after;  // destroyable once this many frames were submitted
  };
  std::vector<Retired> retired_;

  VkDescriptorSetLayout set_layout_ = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout_ = VK_NULL_HANDLE;
  VkDescriptorPool descriptor_pool_ = VK_NULL_HANDLE;
  std::unordered_map<DescriptorKey, VkDescriptorSet, DescriptorKeyHash> sets_;
  DescriptorKey last_set_key_{};
  VkDescriptorSet last_set_ = VK_NULL_HANDLE;
  uint32_t sets_allocated_ = 0;  // since the pool was last reset
  std::unordered_map<PipelineKey, VkPipeline, PipelineKeyHash> pipelines_;
  // The last module and pipeline looked up, by their keys: steady draws
  // skip the hashing and the lookups.
  uint64_t last_vertex_key_ = 0;
  VkShaderModule last_vertex_module_ = VK_NULL_HANDLE;
  PixelKey last_pixel_key_{};
  VkShaderModule last_pixel_module_ = VK_NULL_HANDLE;
  PipelineKey last_pipeline_key_{};
  VkPipeline last_pipeline_ = VK_NULL_HANDLE;
  std::unordered_set<PipelineKey, PipelineKeyHash> failed_pipelines_;

  VkDescriptorPool imgui_pool_ = VK_NULL_HANDLE;
  bool imgui_ = false;

  // Where the vertex constants and the draw constants were last uploaded.
  uint64_t vsc_epoch_ = 0, vsc_generation_ = 0, dc_generation_ = 0;
  uint64_t vsc_offset_ = 0, dc_offset_ = 0;
  DrawConstants last_dc_{};
  DrawMemo memo_;
  uint64_t draw_count_ = 0, clear_count_ = 0, copy_count_ = 0;
  Assembled assembled_;
  std::vector<uint8_t> decoded_;

  // Where depth buffers are read back into: the guest's words, which the
  // reduction pass writes.
  VkBuffer readback_ = VK_NULL_HANDLE;
  VkDeviceMemory readback_memory_ = VK_NULL_HANDLE;
  void* readback_mapped_ = nullptr;
  uint64_t readback_size_ = 0;
  // The reduction pass; `depth_reduce_failed_` once it could not be made.
  VkDescriptorSetLayout depth_reduce_set_layout_ = VK_NULL_HANDLE;
  VkPipelineLayout depth_reduce_layout_ = VK_NULL_HANDLE;
  VkPipeline depth_reduce_ = VK_NULL_HANDLE;
  VkDescriptorPool depth_reduce_pool_ = VK_NULL_HANDLE;
  VkDescriptorSet depth_reduce_set_ = VK_NULL_HANDLE;
  bool depth_reduce_failed_ = false;
  uint32_t depth_reduce_d24_ = 0;  // kDepthReduceUnit or kDepthReduceScaled24

  bool capture_requested_ = false;
  VkBuffer capture_ = VK_NULL_HANDLE;
  VkDeviceMemory capture_memory_ = VK_NULL_HANDLE;
  void* capture_mapped_ = nullptr;
  uint32_t capture_width_ = 0, capture_height_ = 0;
  bool captured_ = false;

  Counters counters_;
};

}  // namespace gpu::vulkan
