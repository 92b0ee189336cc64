// The last draw's decisions, and what they were made from. A steady run of
// draws (the same state, other vertex bytes) takes the colour and depth
// targets, framebuffer, pipeline, descriptor set, dynamic states and draw
// constants the first draw worked out, instead of working them out again;
// a draw that changes only its textures binds them anew and keeps the rest.
//
// What the decisions depend on, and how each is checked:
//  - the state's bytes a renderer reads: nothing to compare when the state
//    is the same object under the same non-zero contents number, or else
//    compared whole, except for the
//    vertex constants and their epoch (every draw uploads them anew when
//    the epoch moved) and the stream, index and base-vertex words (assembly
//    reads those every draw, and its vertex layout is compared);
//  - the guest headers of the textures and targets the state names, which
//    a caller may rewrite at an unchanged address;
//  - the vertex layout assembly made, and the widescreen setting.
// Anything else the renderer does between draws (clears, copies, presents,
// waits) forgets the decisions; so does a draw whose textures must be looked
// at every time (a target it samples, a palette, a failed upload).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/state/state.h"
#include "runtime/gpu/vulkan/vk.h"

namespace gpu::vulkan {

struct Target;

// The dynamic states a draw sets.
struct DynamicStates {
  VkViewport viewport;
  VkRect2D scissor;
  float blend[4];
  uint32_t stencil_reference;
};

// Everything a draw records with, apart from its bytes.
struct DrawPlan {
  Target* color = nullptr;
  Target* depth = nullptr;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  DynamicStates dynamic{};
};

// What of an assembled draw reaches the pipeline and the shaders: all of it
// but where its bytes lie. Zero-filled, so it compares whole.
struct DrawLayout {
  uint64_t conversions;
  std::array<HostElement, 16> elements;
  std::array<uint32_t, 16> strides;
  uint16_t input_mask;
  uint8_t topology, strip, pretransformed, stream_count, widescreen, pad[3];
};
DrawLayout LayoutOf(const Assembled& a, bool widescreen);

enum class StateChange { kNone, kTexturesOnly, kMore };

class DrawMemo {
 public:
  DrawMemo();

  // How this draw differs from the remembered one; kMore when none is.
  StateChange Compare(const State& state, const Assembled& assembled, bool widescreen) const;

  // Remembers a draw worked out in full. False (and nothing remembered)
  // when a header it read lies outside guest memory.
  bool Keep(const State& state, const DrawLayout& layout, const DrawPlan& plan,
            const std::array<TexInfo, 4>& tex, const std::array<std::array<float, 2>, 4>& sizes);
  // After a draw that changed only its textures: their words, headers and
  // the new set.
  bool KeepTextures(const State& state, VkDescriptorSet set);
  void Forget() { valid_ = false; }

  bool valid() const { return valid_; }
  const DrawPlan& plan() const { return plan_; }
  const std::array<TexInfo, 4>& tex() const { return tex_; }
  const std::array<std::array<float, 2>, 4>& sizes() const { return sizes_; }

 private:
  struct Span {
    uint32_t offset, length;
  };
  bool SameLayout(const Assembled& a, bool widescreen) const;
  bool TakeHeaders(const State& state);

  bool valid_ = false;
  const State* state_ = nullptr;  // the object and contents number remembered
  uint64_t contents_ = 0;
  std::vector<Span> spans_;     // compared bytes of the state, textures apart
  std::vector<uint8_t> bytes_;  // the spans' bytes, one after another
  std::array<uint32_t, 4> stage_textures_{}, stage_palettes_{};
  // Header bytes of stages 0 to 3, the colour target and the depth target.
  std::array<std::array<uint8_t, 20>, 6> headers_{};
  const VertexShader* vs_ = nullptr;
  const PixelShader* ps_ = nullptr;
  DrawLayout layout_{};
  DrawPlan plan_;
  std::array<TexInfo, 4> tex_{};
  std::array<std::array<float, 2>, 4> sizes_{};
};

}  // namespace gpu::vulkan
