// Device, swap chain, heaps, root signature and the three frame contexts;
// submission, frame advance and deferred release.
#include <d3d12sdklayers.h>
#include <dxgi1_6.h>

#include <backends/imgui_impl_dx12.h>

#include "runtime/app/log.h"
#include "runtime/app/native_window.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/gpu/d3d12/create_d3d12.h"
#include "runtime/gpu/d3d12/logic/presentation.h"
#include "runtime/gpu/d3d12/renderer.h"
#include "runtime/platform/win32/wide.h"

namespace gpu {
namespace d3d12 {
namespace {

// The three frames' rings, then the settings menu's font texture. One
// shader-visible heap of each type: a translation layer may make every such
// heap as large as the device allows, whatever its size (wine's Direct3D 12
// on a software Vulkan device: 1.5 GB and 5 s for each).
constexpr uint32_t kFontDescriptor = kFrames * kRingPerFrame;  // 98,304
// One slot beyond the rings, 98,305 in all, so index 98,304 is valid and belongs to the font
// alone. Resetting a frame's ring therefore cannot hand the font's slot to a draw.
constexpr uint32_t kSrvDescriptors = kFontDescriptor + 1;
constexpr uint32_t kSamplerDescriptors = SamplerRing::kEntries;
constexpr uint32_t kTargetViews = 1024;
// Render target views share one heap: indices 0 to 1,023 are handed out through free_rtv_, and the
// back buffers take the indices from 1,024 on. That list must never hold an index from
// kBackBufferView up, or a target would overwrite a back buffer's view.
constexpr uint32_t kBackBufferView = kTargetViews;  // the three back buffers follow the targets
constexpr uint32_t kDepthViews = 256;

// Returns true on failure, so that Init can write each step as "if (Failed(...)) return false".
// Success codes other than S_OK count as success.
bool Failed(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return false;
  logx::Write(logx::kError, "d3d12: %s failed hr=0x%08X", what, static_cast<unsigned>(hr));
  return true;
}

}  // namespace

D3D12Backend::D3D12Backend() {
  fps_start_ = std::chrono::steady_clock::now();
}

D3D12Backend::~D3D12Backend() {
  // The GPU may still hold work; the process normally ends without this.
  if (capture_file_) std::fclose(capture_file_);
  if (fence_event_) CloseHandle(fence_event_);
}

// Both handle helpers step from the heap's start by index times the increment, which depends on
// heap type and device. With a step of 32, index 10 lies 320 bytes in. The index is widened before
// the multiplication so that the product is not cut to 32 bits where the handle is wider. Neither
// checks the index against the heap's size.
D3D12_CPU_DESCRIPTOR_HANDLE D3D12Backend::Cpu(ID3D12DescriptorHeap* heap, uint32_t index,
                                              uint32_t step) {
  D3D12_CPU_DESCRIPTOR_HANDLE h = heap->GetCPUDescriptorHandleForHeapStart();
  h.ptr += static_cast<SIZE_T>(index) * step;
  return h;
}

D3D12_GPU_DESCRIPTOR_HANDLE D3D12Backend::Gpu(ID3D12DescriptorHeap* heap, uint32_t index,
                                              uint32_t step) {
  D3D12_GPU_DESCRIPTOR_HANDLE h = heap->GetGPUDescriptorHandleForHeapStart();
  h.ptr += static_cast<UINT64>(index) * step;
  return h;
}

// Describes a buffer in the one form D3D12 accepts: row-major layout, unknown format (left at
// zero), and a height, depth, mip count and sample count of 1. An upload heap also requires the
// GENERIC_READ state. Failure gives null without a log line, so the caller has to test for it and
// report it.
ComPtr<ID3D12Resource> D3D12Backend::MakeBuffer(D3D12_HEAP_TYPE type, uint64_t size,
                                                D3D12_RESOURCE_STATES state,
                                                D3D12_RESOURCE_FLAGS flags) {
  D3D12_HEAP_PROPERTIES heap{};
  heap.Type = type;
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
  desc.Width = size;
  desc.Height = 1;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.SampleDesc.Count = 1;
  desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
  desc.Flags = flags;
  ComPtr<ID3D12Resource> buffer;
  if (FAILED(device_->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                              IID_PPV_ARGS(&buffer)))) {
    return nullptr;
  }
  return buffer;
}

// The texture goes to GPU-only memory, so its contents have to arrive through a copy or a draw.
// The caller must keep the state passed here as the tracked state, because the first Transition
// takes it as the state before. D3D12 accepts a clear value only for render targets and depth
// buffers; others pass null.
ComPtr<ID3D12Resource> D3D12Backend::MakeTexture(const D3D12_RESOURCE_DESC& desc,
                                                 D3D12_RESOURCE_STATES state,
                                                 const D3D12_CLEAR_VALUE* clear) {
  D3D12_HEAP_PROPERTIES heap{};
  heap.Type = D3D12_HEAP_TYPE_DEFAULT;
  ComPtr<ID3D12Resource> texture;
  if (FAILED(device_->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, clear,
                                              IID_PPV_ARGS(&texture)))) {
    return nullptr;
  }
  return texture;
}

// Builds everything in dependency order and gives up at the first step that fails. Success also
// requires the presentation setup, the shader check and the test picture at the end to pass. A
// false return can leave members half built, so the backend must not be used for drawing after it.
bool D3D12Backend::Init(uint32_t width, uint32_t height) {
  guest_width_ = width;
  guest_height_ = height;
  HWND window = app::NativeWindow();

  // The debug layer has to be enabled before the device exists: enabling it afterwards removes the
  // device. Where the layer is not installed the call fails and start-up goes on without it.
  ComPtr<ID3D12Debug> debug;
  if (SUCCEEDED(D3D12GetDebugInterface(IID_PPV_ARGS(&debug)))) debug->EnableDebugLayer();

  if (Failed(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory_)), "CreateDXGIFactory2")) return false;
  ComPtr<IDXGIAdapter1> adapter;
  ComPtr<IDXGIFactory6> factory6;
  if (SUCCEEDED(factory_.As(&factory6))) {
    factory6->EnumAdapterByGpuPreference(0, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                         IID_PPV_ARGS(&adapter));
  }
  // The high-performance adapter is tried first. If there is none, or it cannot make a device, a
  // null adapter asks D3D12 for the default one. Clearing adapter before that second attempt keeps
  // the log line below from naming a GPU that is not in use.
  if (!adapter ||
      FAILED(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device_)))) {
    adapter.Reset();
    if (FAILED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device_)))) {
      logx::Write(logx::kError, "d3d12: no device");
      return false;
    }
  }
  // The info queue is there only when the debug layer is active. Turning the breaks off lets
  // errors pile up in the queue, where DrainDebugMessages can read and log them, instead of
  // stopping the process at the faulty call.
  ComPtr<ID3D12InfoQueue> info;
  if (SUCCEEDED(device_.As(&info))) {
    info->SetBreakOnSeverity(D3D12_MESSAGE_SEVERITY_CORRUPTION, FALSE);
    info->SetBreakOnSeverity(D3D12_MESSAGE_SEVERITY_ERROR, FALSE);
  }
  DXGI_ADAPTER_DESC1 adapter_desc{};
  if (adapter && SUCCEEDED(adapter->GetDesc1(&adapter_desc))) {
    logx::Write(logx::kInfo, "D3D12 adapter: %s",
                platform::Narrow(adapter_desc.Description).c_str());
  } else {
    logx::Write(logx::kInfo, "D3D12 adapter: default");
  }
  if (!ReportsWhatItUses()) return false;

  D3D12_COMMAND_QUEUE_DESC queue{};
  if (Failed(device_->CreateCommandQueue(&queue, IID_PPV_ARGS(&queue_)), "CreateCommandQueue"))
    return false;

  ComPtr<IDXGIFactory5> factory5;
  if (SUCCEEDED(factory_.As(&factory5))) {
    // The query can succeed and still answer no, so both the result and the returned flag must be
    // true. DXGI wants the tearing flag given when the swap chain is created before a present may
    // ask for tearing, which is why this is settled first.
    BOOL allow = FALSE;
    tearing_ = SUCCEEDED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allow,
                                                       sizeof allow)) &&
               allow;
  }

  RECT client{};
  if (window) GetClientRect(window, &client);
  window_width_ = SwapExtent(client.right - client.left);
  window_height_ = SwapExtent(client.bottom - client.top);
  // The flip model requires at least two buffers and no multisampling. There is one back buffer
  // for each frame context, and CreateBackBufferViews loops over the same count.
  DXGI_SWAP_CHAIN_DESC1 sd{};
  sd.Width = window_width_;
  sd.Height = window_height_;
  sd.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  sd.SampleDesc.Count = 1;
  sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  sd.BufferCount = kFrames;
  sd.Scaling = DXGI_SCALING_STRETCH;
  sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
  sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
  sd.Flags = tearing_ ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0;
  ComPtr<IDXGISwapChain1> swap1;
  if (!window ||
      FAILED(
          factory_->CreateSwapChainForHwnd(queue_.Get(), window, &sd, nullptr, nullptr, &swap1)) ||
      FAILED(swap1.As(&swap_))) {
    logx::Write(logx::kError, "d3d12: no swap chain");
    return false;
  }
  // Turns off DXGI's own Alt+Enter switch to full screen, which would otherwise change the window
  // and the swap chain without the program asking for it.
  factory_->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);

  // Shader-visible heaps are the ones the command list can bind for shaders to read. Render target
  // and depth views are read by the CPU when they are bound, and D3D12 does not allow the
  // shader-visible flag on those heap types.
  auto heap = [this](D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t count, bool visible,
                     ComPtr<ID3D12DescriptorHeap>& out) {
    D3D12_DESCRIPTOR_HEAP_DESC d{};
    d.Type = type;
    d.NumDescriptors = count;
    d.Flags = visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    return !Failed(device_->CreateDescriptorHeap(&d, IID_PPV_ARGS(&out)), "CreateDescriptorHeap");
  };
  if (!heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kSrvDescriptors, true, srv_heap_) ||
      !heap(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, kSamplerDescriptors, true, sampler_heap_) ||
      !heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, kTargetViews + kFrames, false, rtv_heap_) ||
      !heap(D3D12_DESCRIPTOR_HEAP_TYPE_DSV, kDepthViews, false, dsv_heap_)) {
    return false;
  }
  srv_step_ = device_->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
  sampler_step_ = device_->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
  rtv_step_ = device_->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
  dsv_step_ = device_->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
  // Taken from the back: the lowest index goes first.
  for (uint32_t i = kTargetViews; i-- > 0;) free_rtv_.push_back(i);
  for (uint32_t i = kDepthViews; i-- > 0;) free_dsv_.push_back(i);
  CreateBackBufferViews();

  // The order of these parameters is a contract with the draw code, which binds by position: 0 and
  // 1 are the constant buffers b0 and b1, 2 is the table of textures t0 to t3, and 3 is the table
  // of samplers s0 to s3. The tables are visible to the pixel shader only. The ranges are held by
  // pointer, so they must outlive the serialization below.
  D3D12_ROOT_PARAMETER params[4] = {};
  params[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
  params[0].Descriptor.ShaderRegister = 0;
  params[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
  params[1] = params[0];
  params[1].Descriptor.ShaderRegister = 1;
  D3D12_DESCRIPTOR_RANGE srv_range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 4, 0, 0, 0};
  D3D12_DESCRIPTOR_RANGE sampler_range{D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 4, 0, 0, 0};
  params[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
  params[2].DescriptorTable = {1, &srv_range};
  params[2].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
  params[3].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
  params[3].DescriptorTable = {1, &sampler_range};
  params[3].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
  D3D12_ROOT_SIGNATURE_DESC root{4, params, 0, nullptr,
                                 D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
  ComPtr<ID3DBlob> blob, error;
  if (Failed(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error),
             "D3D12SerializeRootSignature") ||
      Failed(device_->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                          IID_PPV_ARGS(&root_)),
             "CreateRootSignature")) {
    return false;
  }

  for (FrameContext& frame : frames_) {
    if (Failed(device_->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT,
                                               IID_PPV_ARGS(&frame.allocator)),
               "CreateCommandAllocator")) {
      return false;
    }
    // Each context has its own upload buffer, so the CPU can fill one while the GPU reads another.
    // It stays mapped from here on, which D3D12 permits, and the empty range says that the CPU
    // will not read from it.
    frame.upload =
        MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, kUploadBytes, D3D12_RESOURCE_STATE_GENERIC_READ);
    void* cpu = nullptr;
    D3D12_RANGE none{0, 0};
    if (!frame.upload || FAILED(frame.upload->Map(0, &none, &cpu))) {
      logx::Write(logx::kError, "d3d12: no upload buffer");
      return false;
    }
    frame.upload_cpu = static_cast<uint8_t*>(cpu);
  }
  if (Failed(device_->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence_)), "CreateFence"))
    return false;
  // An auto-reset event that starts unsignaled: each wait that it releases also rearms it for the
  // next WaitFor.
  fence_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!fence_event_) {
    logx::Write(logx::kError, "d3d12: no fence event");
    return false;
  }
  // A new command list is already open for recording, so BindHeaps below can record into it
  // without a Reset. It records into the allocator of context 0, so that has to be the first
  // current context.
  if (Failed(device_->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT,
                                        frames_[0].allocator.Get(), nullptr, IID_PPV_ARGS(&list_)),
             "CreateCommandList")) {
    return false;
  }

  // A strip of 256 by 1 texels, one for each value of an 8-bit channel. It starts as a copy
  // destination, ready for its first contents, and gamma_state_ has to record the same state for
  // later transitions to be right.
  D3D12_RESOURCE_DESC gamma{};
  gamma.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  gamma.Width = 256;
  gamma.Height = 1;
  gamma.DepthOrArraySize = 1;
  gamma.MipLevels = 1;
  gamma.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  gamma.SampleDesc.Count = 1;
  gamma_ = MakeTexture(gamma, D3D12_RESOURCE_STATE_COPY_DEST, nullptr);
  if (!gamma_) {
    logx::Write(logx::kError, "d3d12: no gamma table");
    return false;
  }
  gamma_state_ = D3D12_RESOURCE_STATE_COPY_DEST;

  if (!ImGui_ImplDX12_Init(device_.Get(), kFrames, DXGI_FORMAT_B8G8R8A8_UNORM, srv_heap_.Get(),
                           Cpu(srv_heap_.Get(), kFontDescriptor, srv_step_),
                           Gpu(srv_heap_.Get(), kFontDescriptor, srv_step_))) {
    logx::Write(logx::kError, "d3d12: the settings menu cannot draw");
    return false;
  }
  scale_ = app::RenderScale(guest_height_);
  BindHeaps();
  if (PreparePresentation() && CompilesTheDrawShaders() && DrawsATestPicture()) return true;
  // This renderer cannot show the game: the other one gets the window and
  // the user-interface library.
  std::lock_guard<std::recursive_mutex> lock(app::UiLock());
  ImGui_ImplDX12_Shutdown();
  menu_ready_ = false;
  return false;
}

// Drops each old reference before asking for the new buffer, since the swap chain cannot be
// resized while its buffers are still held. A buffer that cannot be fetched stays null and its
// view is not written, so users of back_buffers_ must allow for null.
void D3D12Backend::CreateBackBufferViews() {
  for (uint32_t i = 0; i < kFrames; ++i) {
    back_buffers_[i].Reset();
    if (FAILED(swap_->GetBuffer(i, IID_PPV_ARGS(&back_buffers_[i])))) continue;
    device_->CreateRenderTargetView(back_buffers_[i].Get(), nullptr,
                                    Cpu(rtv_heap_.Get(), kBackBufferView + i, rtv_step_));
  }
}

// Resetting a command list drops its heaps and root signature, so this has to run each time the
// list is opened, before a descriptor table is set. Unbind is called as well because the fresh
// list has no render targets, whatever the cached bindings say.
void D3D12Backend::BindHeaps() {
  ID3D12DescriptorHeap* heaps[] = {srv_heap_.Get(), sampler_heap_.Get()};
  list_->SetDescriptorHeaps(2, heaps);
  list_->SetGraphicsRootSignature(root_.Get());
  Unbind();
}

// Returns at once if the GPU has already passed the value; otherwise it blocks with no time limit.
// The value must have been signaled on the queue already, or the wait would never end.
void D3D12Backend::WaitFor(uint64_t value) {
  if (fence_->GetCompletedValue() >= value) return;
  fence_->SetEventOnCompletion(value, fence_event_);
  WaitForSingleObject(fence_event_, INFINITE);
}

void D3D12Backend::LogRemoval() {
  const HRESULT reason = device_->GetDeviceRemovedReason();
  if (SUCCEEDED(reason)) return;
  logx::Write(logx::kError, "d3d12: DEVICE REMOVED in Submit! reason=0x%08X",
              static_cast<unsigned>(reason));
  DrainDebugMessages();
}

// Opens the current context for recording again. The GPU must have finished the context's last
// submission, because this resets the allocator's memory, drops the deferred resources and lets
// upload space and descriptors be overwritten. The list must be closed, and its reset comes after
// the allocator's so that it starts in emptied memory.
void D3D12Backend::ResetFrame() {
  FrameContext& frame = Frame();
  frame.allocator->Reset();
  while (!frame.deferred.empty()) frame.deferred.pop_back();  // last first
  frame.upload_used = 0;
  frame.ring.Reset();
  list_->Reset(frame.allocator.Get(), nullptr);
  BindHeaps();
}

// Closes and submits the list, then queues a signal behind it: once the fence reaches last_fence_,
// all of this work is done. If last_fence_ was 7, this submission is finished when the fence reads
// 8. The list stays closed, so ResetFrame must follow before anything else is recorded.
void D3D12Backend::ExecuteAndSignal() {
  list_->Close();
  ID3D12CommandList* lists[] = {list_.Get()};
  queue_->ExecuteCommandLists(1, lists);
  LogRemoval();
  queue_->Signal(fence_.Get(), ++last_fence_);
  contexts_.Submitted(last_fence_);
}

void D3D12Backend::FullTarget(uint32_t width, uint32_t height) {
  const D3D12_VIEWPORT viewport{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
  const D3D12_RECT scissor{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  list_->RSSetViewports(1, &viewport);
  list_->RSSetScissorRects(1, &scissor);
}

// A full stall: submits what is recorded so far, waits for the GPU to finish it, then reopens the
// same context with its upload space and ring empty. Upload addresses and descriptor slots
// obtained earlier are no longer valid afterwards, and pipeline, targets and root arguments have
// to be set again.
void D3D12Backend::Submit() {
  ExecuteAndSignal();
  WaitFor(last_fence_);
  ResetFrame();
}

void D3D12Backend::AdvanceFrame() {
  contexts_.Advance(*this);
  ResetFrame();
}

// The slots are consecutive, so one table can cover all n of them. The ring receives Submit as its
// way to get space back, so a caller must be prepared for the list to have been reopened during
// this call.
uint32_t D3D12Backend::AllocSrvSlots(uint32_t n) {
  return Frame().ring.Take(contexts_.Current(), n, [this] { Submit(); });
}

// The tracked state is passed by reference and updated as the barrier is recorded, so it describes
// the resource at this point in the list and not what the GPU has reached. All subresources move
// together; changing one on its own elsewhere would make StateBefore wrong.
void D3D12Backend::Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES& state,
                              D3D12_RESOURCE_STATES wanted) {
  if (state == wanted) return;
  D3D12_RESOURCE_BARRIER b{};
  b.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
  b.Transition.pResource = resource;
  b.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
  b.Transition.StateBefore = state;
  b.Transition.StateAfter = wanted;
  list_->ResourceBarrier(1, &b);
  state = wanted;
}

// Moves the reference into the current context, which holds it until ResetFrame, when the commands
// that use the resource have finished. Letting go of the last reference directly could free memory
// the GPU still reads. Null is ignored.
void D3D12Backend::Release(ComPtr<ID3D12Resource> resource) {
  if (resource) Frame().deferred.push_back(std::move(resource));
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12Backend::View(const Target& target) {
  return Cpu(rtv_heap_.Get(), target.view, rtv_step_);
}

// Copies the target into a second texture of the same description, since a resource cannot be
// sampled while it is bound as the render target. The texture is made once and refilled on each
// call. The target is left as a copy source, so it must be moved back before the next draw into
// it. Null means that nothing was recorded.
ID3D12Resource* D3D12Backend::Feedback(Target& target) {
  if (!target.feedback) {
    target.feedback =
        MakeTexture(target.resource->GetDesc(), D3D12_RESOURCE_STATE_COPY_DEST, nullptr);
    target.feedback_state = D3D12_RESOURCE_STATE_COPY_DEST;
    if (!target.feedback) return nullptr;
  }
  Transition(target.resource.Get(), target.state, D3D12_RESOURCE_STATE_COPY_SOURCE);
  Transition(target.feedback.Get(), target.feedback_state, D3D12_RESOURCE_STATE_COPY_DEST);
  list_->CopyResource(target.feedback.Get(), target.resource.Get());
  Transition(target.feedback.Get(), target.feedback_state,
             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  return target.feedback.Get();
}

void D3D12Backend::DrainDebugMessages() {
  ComPtr<ID3D12InfoQueue> info;
  if (!device_ || FAILED(device_.As(&info))) return;
  const UINT64 count = info->GetNumStoredMessages();
  for (UINT64 i = 0; i < count; ++i) {
    // GetMessage is called twice: first with no buffer to learn the size, then to fill it. The
    // description text lies in the same block, so bytes has to live until the line is logged.
    SIZE_T size = 0;
    if (FAILED(info->GetMessage(i, nullptr, &size)) || size == 0) continue;
    std::vector<uint8_t> bytes(size);
    auto* message = reinterpret_cast<D3D12_MESSAGE*>(bytes.data());
    if (FAILED(info->GetMessage(i, message, &size))) continue;
    // Warnings are level 2, never written.
    if (message->Severity == D3D12_MESSAGE_SEVERITY_CORRUPTION ||
        message->Severity == D3D12_MESSAGE_SEVERITY_ERROR) {
      logx::Write(logx::kError, "d3d12 debug: %s", message->pDescription);
    }
  }
  info->ClearStoredMessages();
}

}  // namespace d3d12

// Construction only notes the time. The device and everything on it come from Init, which can
// fail, so the caller has to check that before drawing.
std::unique_ptr<Backend> CreateD3D12Backend() {
  return std::make_unique<d3d12::D3D12Backend>();
}

}  // namespace gpu
