// The Direct3D 12 renderer. Everything but Init and DeliverLate runs on the
// render thread; DeliverLate may run on the game's thread and shares only
// the late copies (under their mutex) and the atomic present count.
#pragma once

#include <d3d12.h>
#include <dxgi1_4.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/backend/backend.h"
#include "runtime/gpu/d3d12/context.h"
#include "runtime/gpu/d3d12/logic/compile_failures.h"
#include "runtime/gpu/d3d12/logic/depth_rows.h"
#include "runtime/gpu/d3d12/logic/draw_rules.h"
#include "runtime/gpu/d3d12/logic/frames.h"
#include "runtime/gpu/d3d12/logic/late_copies.h"
#include "runtime/gpu/d3d12/logic/pipeline_key.h"
#include "runtime/gpu/d3d12/logic/reports.h"
#include "runtime/gpu/shaders/draw_constants.h"
#include "runtime/gpu/shaders/keys.h"

namespace gpu {

using Microsoft::WRL::ComPtr;

// The host render target of a guest surface, at the render scale.
struct Target {
  ComPtr<ID3D12Resource> resource;
  bool depth = false;
  uint32_t width = 0, height = 0;                // guest size
  uint32_t scaled_width = 0, scaled_height = 0;  // host size
  uint32_t view = 0;                             // RTV or DSV index
  D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_COMMON;
  uint32_t data = 0;   // guest address of the pixels
  uint32_t bytes = 0;  // guest size in bytes
  // Guest bytes from one row to the next when the surface's own format holds
  // 4-byte B, G, R, A pixels; 0 when it does not (never read back into).
  uint32_t pitch = 0;
  // A depth target's guest words: how they are laid out in its surface
  // (unusable when the surface is not read back).
  d3d12::DepthRows depth_rows;
  uint64_t cpu_epoch = 0;
  uint64_t hash = 0;
  bool drawn = false;           // the GPU wrote it since guest memory was last taken in or read
  std::vector<uint8_t> pixels;  // the guest pixels as last read back, packed rows
  ComPtr<ID3D12Resource> feedback;
  D3D12_RESOURCE_STATES feedback_state = D3D12_RESOURCE_STATE_COPY_DEST;
  DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM;
  float scale = 1.0f;
};

namespace d3d12 {

// One upload area: valid until the frame context is used again.
struct UploadArea {
  ID3D12Resource* buffer;
  uint64_t offset;
  uint8_t* cpu;
  D3D12_GPU_VIRTUAL_ADDRESS gpu;
};

struct BlitOptions {
  bool gamma = false;
  bool keep_alpha = false;
  uint32_t samples = 1;
  float brightness = 1.0f;
  DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM;
  bool blend = false;
};

// The four texture stages of one draw.
struct DrawTextures {
  TexInfo info[4] = {};
  D3D12_SHADER_RESOURCE_VIEW_DESC views[4] = {};
  ID3D12Resource* resources[4] = {};
  bool is_target[4] = {};
  float stage_scale[4] = {1, 1, 1, 1};
  float spread[4] = {};
};

struct DrawShaders {
  bool program = false;
  uint8_t quad = 0;
  bool transform = false;
  FixedKey fixed{};
  uint64_t vs_key = 0, vs_compile = 0, ps_hash = 0;
};

class D3D12Backend final : public Backend, public Context, private FenceClock {
 public:
  D3D12Backend();
  ~D3D12Backend();

  // Backend
  bool Init(uint32_t width, uint32_t height) override;
  void Clear(const State& state, uint32_t count, const void* rects, uint32_t flags, uint32_t color,
             float depth, uint32_t stencil) override;
  void Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
            const uint16_t* indices) override;
  void Copy(const Surface& source, const Surface& destination, uint32_t count, uint32_t rects,
            uint32_t points) override;
  void Present(const Surface& front) override;
  void Sync(uint32_t address, uint32_t size) override;
  void SyncLate(uint32_t address) override;
  bool DeliverLate(uint32_t address) override;
  void RecordLate(uint32_t address) override;
  void Flush() override { Submit(); }
  void SetGamma(const uint8_t* ramp) override;
  void ClearReport() override { reports_.Clear(); }
  void GetReport(uint32_t address) override;
  // The next present's back buffer, settings menu included, is copied out
  // for ReadCapture (scripted runs).
  void CaptureNextPresent() override { present_capture_requested_ = true; }
  bool ReadCapture(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) override;

  // Context
  ID3D12Device* Device() override { return device_.Get(); }
  ID3D12GraphicsCommandList* List() override { return list_.Get(); }
  void Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES& state,
                  D3D12_RESOURCE_STATES wanted) override;
  void Release(ComPtr<ID3D12Resource> resource) override;
  D3D12_CPU_DESCRIPTOR_HANDLE View(const Target& target) override;
  void Unbind() override { bound_color_ = bound_depth_ = nullptr; }
  ID3D12Resource* Feedback(Target& target) override;
  void Blit(ID3D12Resource* source, DXGI_FORMAT view_format, const float* rect, bool gamma,
            bool keep_alpha, uint32_t samples, float brightness,
            DXGI_FORMAT target_format) override;
  void Pass(const char* hlsl, const char* pixel_entry, DXGI_FORMAT format,
            D3D12_CPU_DESCRIPTOR_HANDLE target, uint32_t width, uint32_t height,
            ID3D12Resource* const inputs[3], const DXGI_FORMAT formats[3], const float* constants,
            float blend) override;
  void Capture(Target& target, const char* name, float brightness) override;
  float Scale() override { return scale_; }
  void GuestSize(uint32_t& width, uint32_t& height) override {
    width = guest_width_;
    height = guest_height_;
  }
  uint64_t Presents() override { return presents_; }

 private:
  struct FrameContext {
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12Resource> upload;
    uint8_t* upload_cpu = nullptr;
    uint64_t upload_used = 0;
    std::vector<ComPtr<ID3D12Resource>> deferred;
    DescriptorRing ring;
  };
  struct Tex {
    ComPtr<ID3D12Resource> resource;
    TextureDesc desc{};
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t mips = 0;
    uint64_t hash = 0;
    uint64_t stamp = 0;
    uint64_t palette_hash = 0;
  };
  struct TargetSlot {
    uint32_t data = 0;
    uint64_t key = 0;
    uint32_t width = 0, height = 0;
    Target* entry = nullptr;
    bool same_size = false;
  };
  struct Late {
    ComPtr<ID3D12Resource> buffers[kLateSlots];
    ComPtr<ID3D12Resource> copy;
    D3D12_RESOURCE_STATES copy_state = D3D12_RESOURCE_STATE_COPY_SOURCE;
    LateSlot slots[kLateSlots];
    uint64_t delivered = 0;
    uint32_t width = 0, height = 0, pitch = 0, next = 0;
    uint32_t guest_pitch = 0;  // the surface's own row pitch
  };
  struct ShrinkOptions {
    uint32_t samples = 1;
    ComPtr<ID3D12Resource> reuse;
    D3D12_RESOURCE_STATES reuse_state = D3D12_RESOURCE_STATE_COPY_SOURCE;
    float brightness = 1.0f;
  };
  struct CopySource {
    ID3D12Resource* resource = nullptr;
    ComPtr<ID3D12Resource> owned;
  };
  struct CapTex {
    ComPtr<ID3D12Resource> texture;
    DXGI_FORMAT format;
    uint32_t data, width, height;
  };

  // FenceClock
  uint64_t Completed() override { return fence_->GetCompletedValue(); }
  void WaitFor(uint64_t value) override;

  // Start checks (start_checks.cpp): each false with the cause as the last
  // log line. The device's report of what the renderer uses.
  bool ReportsWhatItUses();
  // The draws' own generated shaders of the simplest draw compile.
  bool CompilesTheDrawShaders();
  // A texture drawn through the blit (its descriptor tables) into a small
  // target reads back in its own colour.
  bool DrawsATestPicture();

  // Frames (device.cpp)
  FrameContext& Frame() { return frames_[contexts_.Current()]; }
  void Submit();
  void ResetFrame();
  void AdvanceFrame();
  void BindHeaps();
  uint32_t AllocSrvSlots(uint32_t n);
  void CreateBackBufferViews();
  void DrainDebugMessages();
  void LogRemoval();
  // Closes and executes the list; the fence's next value marks its end.
  void ExecuteAndSignal();
  // Viewport and scissor covering width × height from the top-left corner.
  void FullTarget(uint32_t width, uint32_t height);
  D3D12_CPU_DESCRIPTOR_HANDLE Cpu(ID3D12DescriptorHeap* heap, uint32_t index, uint32_t increment);
  D3D12_GPU_DESCRIPTOR_HANDLE Gpu(ID3D12DescriptorHeap* heap, uint32_t index, uint32_t increment);
  // Records the copy of a texture's first subresource into a read-back
  // buffer laid out as `footprint` says.
  void RecordCopyToReadback(ID3D12Resource* texture, ID3D12Resource* buffer,
                            const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& footprint);
  ComPtr<ID3D12Resource> MakeBuffer(D3D12_HEAP_TYPE heap, uint64_t size,
                                    D3D12_RESOURCE_STATES state,
                                    D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE);
  ComPtr<ID3D12Resource> MakeTexture(const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state,
                                     const D3D12_CLEAR_VALUE* clear);

  // Full-screen passes (present.cpp)
  void BlitWith(ID3D12Resource* source, DXGI_FORMAT view_format, const float* rect,
                const BlitOptions& o);
  uint32_t EnsureBlitSamplers();
  void DrawFullScreen(ID3D12PipelineState* pipeline, D3D12_GPU_VIRTUAL_ADDRESS constants,
                      uint32_t first_srv, uint32_t sampler);
  // How a full-screen pass meets the target: replacing it, drawn over it
  // (premultiplied, the blit's blend), or mixed with it by the blend factor.
  enum class PassBlend { kNone, kOver, kFactor };
  ID3D12PipelineState* FullScreenPipeline(uint64_t key, const char* hlsl, const char* pixel_entry,
                                          DXGI_FORMAT format, PassBlend blend);
  void ResizeIfNeeded();
  // Makes the present's blit and the settings menu's objects at start;
  // false, with the cause as the last log line, when they cannot be made
  // (a compiler that refuses their shaders), since the window would
  // otherwise stay black, or the menu unseen, without a word.
  bool PreparePresentation();
  void DrawMenu();
  void DestroyTargets();
  void TrimTextures();
  // Copies the back buffer (render-target state) into the present read-back
  // buffer; it leaves the back buffer in the copy-source state.
  void RecordPresentCapture(ID3D12Resource* back, D3D12_RESOURCE_STATES& back_state);

  // Targets and textures (targets.cpp)
  Target* EnsureTarget(const Surface& surface, bool depth);
  TargetSlot FindTargetSlot(const Surface& surface, bool depth);
  bool LatchCpuWrite(Target& target);
  void UploadTarget(Target& target, const Surface& surface);
  void DropTarget(std::unordered_map<uint64_t, Target>::iterator it);
  void BindStages(const State& state, DrawTextures& textures);
  void StampUse(uint32_t data) { stamps_[data] = contexts_.Counter(); }
  uint64_t StampOf(uint32_t data) const;

  // Draws (draw.cpp)
  UploadArea Upload(uint64_t length, uint64_t alignment);
  ID3DBlob* Compile(const std::string& text, const char* entry, const char* target, uint64_t& key);
  bool BindTargets(const State& state);
  void DrawGeometry(const Assembled& assembled);
  ID3D12PipelineState* Pipeline(const PsoKey& key, ID3DBlob* vs, ID3DBlob* ps);
  void UploadConstants(const State& state, const DrawShaders& shaders, const DrawTextures& textures,
                       uint32_t extent_width, uint32_t extent_height, DrawConstants& constants);
  // `clamp_stages`: bit s turns stage s's wrap addressing into clamp.
  void SetTextureViewsAndSamplers(const State& state, uint32_t clamp_stages,
                                  DrawTextures& textures);
  void SetViewportScissor(const State& state, uint32_t extent_width);
  void SetBlendFactorStencilRef(const State& state);
  Target* DrawTarget() const { return bound_color_ ? bound_color_ : bound_depth_; }

  // Clears and copies (clear_copy.cpp)
  ID3D12PipelineState* EnsureDepthCopyPipeline();
  void DrawDepthCopy(Target& source, Target& destination, ID3D12PipelineState* pipeline);
  bool DepthCopyShortcut(const State& state);

  // Read-back (readback.cpp)
  CopySource PrepareCopySource(Target& target, ShrinkOptions options);
  ComPtr<ID3D12Resource> Shrink(ID3D12Resource* source, D3D12_RESOURCE_STATES& state,
                                DXGI_FORMAT view_format, uint32_t width, uint32_t height,
                                ShrinkOptions& options);
  bool ReadBack(ID3D12Resource* resource, uint32_t width, uint32_t height,
                std::vector<uint8_t>& bytes);
  Target* ColorTargetAt(uint32_t address);
  // Brings what the GPU drew into a colour target into its guest surface,
  // after everything recorded before; false when it is not read back.
  bool ReadBackColor(Target& target);

  // Depth read-back (depth_readback.cpp)
  // The depth target of a surface at `address`: the one of the guest back
  // buffer's size first, else one the GPU has drawn into.
  Target* DepthTargetAt(uint32_t address);
  // Brings what the GPU drew into a depth target into its guest surface,
  // after everything recorded before; false when it is not read back.
  bool ReadBackDepth(Target& target);
  bool EnsureDepthWords();
  // Buffers of at least `bytes` for the words: the shader's and the host's.
  bool EnsureDepthWordBuffers(uint64_t bytes);
  bool WriteToGuest(Target& target, const uint8_t* rows, uint32_t row_pitch);

  // Reports (reports.cpp)
  uint32_t BeginCountedDraw(const State& state);
  void EndCountedDraw(uint32_t index);
  bool EnsureQueries();
  // Called at the start of every operation that records work: submits (and
  // waits) first when the frame's upload buffer, descriptor ring or sampler
  // ring is nearly used up, or a report still needs the next query index,
  // so that nothing in use is handed out again and no submission falls
  // between the binding and the draw of one operation.
  void MakeRoom(const State* state);
  void RetireReports();

  // Capture (capture.cpp)
  void StartCapture();
  void FinishCapture(const Surface& front);
  void CapStep(const Surface& surface);
  void CapSave(ID3D12Resource* source, D3D12_RESOURCE_STATES& state, DXGI_FORMAT format,
               uint32_t width, uint32_t height, float brightness, const std::string& name);
  void CaptureDraw(const State& state, uint32_t primitive, uint32_t count, const PsoKey& key,
                   const DrawConstants& constants, const DrawTextures& textures,
                   const Assembled& assembled);
  void CaptureShader(const char* name, uint64_t key, const std::string& text);
  bool Capturing() const { return capture_file_ != nullptr; }

  ComPtr<IDXGIFactory4> factory_;
  ComPtr<ID3D12Device> device_;
  ComPtr<ID3D12CommandQueue> queue_;
  ComPtr<IDXGISwapChain3> swap_;
  ComPtr<ID3D12Resource> back_buffers_[kFrames];
  ComPtr<ID3D12Fence> fence_;
  HANDLE fence_event_ = nullptr;
  uint64_t last_fence_ = 0;
  FrameContext frames_[kFrames];
  FrameContexts contexts_;
  ComPtr<ID3D12GraphicsCommandList> list_;
  ComPtr<ID3D12DescriptorHeap> srv_heap_, sampler_heap_, rtv_heap_, dsv_heap_;
  uint32_t srv_step_ = 0, sampler_step_ = 0, rtv_step_ = 0, dsv_step_ = 0;
  std::vector<uint32_t> free_rtv_, free_dsv_;
  ComPtr<ID3D12RootSignature> root_;

  std::unordered_map<uint64_t, ComPtr<ID3DBlob>> compiled_;  // null: refused
  CompileFailures compile_failures_;
  bool menu_ready_ = false;  // the settings menu's device objects were made
  std::unordered_map<uint64_t, uint64_t> shader_keys_;
  std::unordered_map<uint64_t, ComPtr<ID3D12PipelineState>> pipelines_;
  SamplerRing samplers_;
  std::unordered_map<uint64_t, ComPtr<ID3D12PipelineState>> full_screen_;
  std::unordered_map<uint64_t, Target> targets_;
  std::unordered_map<uint32_t, uint64_t> stamps_;
  std::unordered_map<uint64_t, Tex> textures_;
  Assembled assembled_;

  std::FILE* capture_file_ = nullptr;
  std::filesystem::path capture_folder_;
  uint32_t capture_counter_ = 0;
  uint32_t capture_target_ = 0;
  std::unordered_set<uint64_t> captured_textures_;
  std::unordered_set<uint64_t> captured_shaders_;
  std::vector<CapTex> capture_list_;

  // The presented picture for scripted runs (present_readback.cpp).
  std::atomic<bool> present_capture_requested_{false};
  std::atomic<bool> present_captured_{false};
  ComPtr<ID3D12Resource> present_capture_;
  uint64_t present_capture_bytes_ = 0;
  uint64_t present_capture_fence_ = 0;
  uint32_t present_capture_width_ = 0, present_capture_height_ = 0, present_capture_pitch_ = 0;

  // The depth words' compute pass and its buffers, made on first use.
  ComPtr<ID3D12RootSignature> depth_words_root_;
  ComPtr<ID3D12PipelineState> depth_words_pipeline_;
  bool depth_words_refused_ = false;  // the pass cannot be made: depth is not read back
  ComPtr<ID3D12Resource> depth_words_, depth_words_host_;
  D3D12_RESOURCE_STATES depth_words_state_ = D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
  uint64_t depth_words_bytes_ = 0;

  ComPtr<ID3D12Resource> gamma_;
  D3D12_RESOURCE_STATES gamma_state_ = D3D12_RESOURCE_STATE_COPY_DEST;
  uint8_t ramp_[768] = {};
  bool ramp_changed_ = false;
  bool ramp_applied_ = false;

  Target* bound_color_ = nullptr;
  Target* bound_depth_ = nullptr;

  uint32_t guest_width_ = 640, guest_height_ = 480;
  uint32_t window_width_ = 0, window_height_ = 0;
  float scale_ = 1.0f;
  bool swap_broken_ = false;  // the last ResizeBuffers failed: no present until one succeeds

  std::mutex late_lock_;
  std::unordered_map<uint32_t, Late> late_;
  std::atomic<uint64_t> presents_shared_{0};

  ComPtr<ID3D12QueryHeap> query_heap_;
  ComPtr<ID3D12Resource> query_results_;
  const uint64_t* query_values_ = nullptr;
  Reports reports_;
  float draw_factor_ = 1.0f;

  bool tearing_ = false;
  uint64_t presents_ = 0;
  double fps_ = 0;
  std::chrono::steady_clock::time_point fps_start_;
  uint32_t fps_frames_ = 0;
};

}  // namespace d3d12
}  // namespace gpu
