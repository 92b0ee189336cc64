// One-frame captures (F3): the frame's clears, draws and copies as text, the
// pictures of its targets and textures, and the shaders it used.
#include <ctime>
#include <fstream>

#include "runtime/app/shell.h"
#include "runtime/gpu/d3d12/logic/capture_text.h"
#include "runtime/gpu/d3d12/logic/targets.h"
#include "runtime/gpu/d3d12/renderer.h"
#include "runtime/gpu/formats/texture_desc.h"

namespace gpu {
namespace d3d12 {

// Opens the folder and text file a capture writes into and resets what it gathers; with no capture
// directory set, nothing starts.
void D3D12Backend::StartCapture() {
  if (CaptureDir().empty()) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  capture_folder_ =
      CaptureFolder(app::ExeDir(), CaptureDir(), local.tm_hour, local.tm_min, local.tm_sec);
  std::error_code ec;
  std::filesystem::create_directories(capture_folder_, ec);
  capture_file_ = _wfopen((capture_folder_ / "frame.txt").c_str(), L"w");
  capture_counter_ = 0;
  // Zero means no target yet, so the first CapStep has no previous picture to save.
  capture_target_ = 0;
  captured_textures_.clear();
  captured_shaders_.clear();
}

// Shrinks the source to width by height, reads that copy back and writes it as a BMP; a failure on
// the way leaves just this picture out. `state` is a reference, so a state change made on the way
// can stay in the caller's tracking.
void D3D12Backend::CapSave(ID3D12Resource* source, D3D12_RESOURCE_STATES& state, DXGI_FORMAT format,
                           uint32_t width, uint32_t height, float brightness,
                           const std::string& name) {
  ShrinkOptions options;
  options.brightness = brightness;
  ComPtr<ID3D12Resource> texture = Shrink(source, state, format, width, height, options);
  if (!texture) return;
  std::vector<uint8_t> bytes;
  if (!ReadBack(texture.Get(), width, height, bytes)) return;
  Release(std::move(texture));
  std::ofstream out(capture_folder_ / (name + ".bmp"), std::ios::binary);
  if (!out) return;
  const auto header = BmpHeader(width, height);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Saves a target when work moves on to another address, so consecutive steps on one target share
// one picture, taken after the last of them. The file name takes the counter of the next step:
// after steps 3 to 7 it begins with 0008.
void D3D12Backend::CapStep(const Surface& surface) {
  // A surface without a resource counts as address 0, which saves the previous target and leaves
  // none current.
  const uint32_t address = surface.resource ? SurfaceAddress(surface.data) : 0;
  if (address == capture_target_) return;
  if (const uint32_t previous = capture_target_; previous != 0) {
    char name[32];
    // Keys are the doubled address, with the low bit 0 for colour and 1 for depth: address 0x1000
    // is looked up as 0x2000 and 0x2001.
    if (auto it = targets_.find(static_cast<uint64_t>(previous) * 2); it != targets_.end()) {
      Target& t = it->second;
      std::snprintf(name, sizeof name, "%04u_%08X", capture_counter_, previous);
      // Passing the scale as brightness offsets the division by it that Clear applies to colours.
      CapSave(t.resource.Get(), t.state, t.format, t.width, t.height, t.scale, name);
    }
    if (auto it = targets_.find(static_cast<uint64_t>(previous) * 2 + 1); it != targets_.end()) {
      Target& t = it->second;
      std::snprintf(name, sizeof name, "%04u_%08X_z", capture_counter_, previous);
      CapSave(t.resource.Get(), t.state, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, t.width, t.height, 1.0f,
              name);
    }
  }
  capture_target_ = address;
}

void D3D12Backend::FinishCapture(const Surface& front) {
  // An empty surface flushes the last target, which no later step of this frame would do.
  CapStep(Surface{});
  if (front.resource != 0) {
    TargetSlot slot = FindTargetSlot(front, false);
    if (slot.entry) {
      StampUse(slot.data);
      Target& t = *slot.entry;
      CapSave(t.resource.Get(), t.state, t.format, t.width, t.height, t.scale, "final");
    }
  }
  for (CapTex& tex : capture_list_) {
    // List entries carry no tracked state, so each starts from the shader-resource state in a
    // local of its own.
    D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
    char name[32];
    std::snprintf(name, sizeof name, "tex_%08X", tex.data);
    CapSave(tex.texture.Get(), state, tex.format, tex.width, tex.height, 1.0f, name);
  }
  std::fclose(capture_file_);
  capture_file_ = nullptr;
  capture_list_.clear();
}

// Writes one numbered line for the draw and queues its textures, whose pictures wait until
// FinishCapture.
void D3D12Backend::CaptureDraw(const State& state, uint32_t primitive, uint32_t count,
                               const PsoKey& key, const DrawConstants& constants,
                               const DrawTextures& textures, const Assembled& assembled) {
  StageNote notes[4];
  for (unsigned s = 0; s < 4; ++s) {
    TextureDesc desc;
    if (state.textures[s] == 0 || !Describe(state.textures[s], desc)) continue;
    notes[s] = {true,
                desc.data,
                desc.format,
                desc.width,
                desc.height,
                textures.is_target[s],
                !textures.resources[s]};
    // The insertion is tested last, so a texture without a resource on this draw is not marked as
    // taken and a later draw can still queue it.
    if (textures.is_target[s] || !textures.resources[s] ||
        !captured_textures_.insert(desc.data).second)
      continue;
    capture_list_.push_back(
        {textures.resources[s], textures.views[s].Format, desc.data, desc.width, desc.height});
  }
  const std::string line = DrawLine(capture_counter_++, state, state.render_target.data,
                                    bound_depth_ ? state.depth_surface.data : 0, primitive, count,
                                    key, constants, notes) +
                           SmallDrawDetails(state, assembled, count, constants);
  std::fprintf(capture_file_, "%s\n", line.c_str());
}

void D3D12Backend::CaptureShader(const char* name, uint64_t key, const std::string& text) {
  // The key is marked before the file is opened, so each shader is tried once per capture.
  if (!captured_shaders_.insert(key).second) return;
  char file[64];
  std::snprintf(file, sizeof file, "%s_%016llX.hlsl", name, static_cast<unsigned long long>(key));
  std::ofstream out(capture_folder_ / file, std::ios::binary);
  if (!out) return;
  out << text;
  std::fprintf(capture_file_, "     %s\n", file);
}

void D3D12Backend::Capture(Target& target, const char* name, float brightness) {
  if (!Capturing()) return;
  char file[96];
  std::snprintf(file, sizeof file, "%04u_%s_%08X", capture_counter_, name, target.data);
  CapSave(target.resource.Get(), target.state, target.format, target.width, target.height,
          brightness, file);
}

}  // namespace d3d12
}  // namespace gpu
