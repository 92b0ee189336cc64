// Per-draw decisions of the Direct3D 12 renderer that follow from the guest
// state alone: the scissor at the render scale, the constant blend colour,
// the sampler of each texture stage and the cache of sampler sets.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/state/state.h"

namespace gpu::d3d12 {

struct IntRect {
  int32_t left, top, right, bottom;
};

// A guest 32-bit ARGB colour as red, green, blue, alpha in 0..1.
std::array<float, 4> ColorOf(uint32_t argb);

// The scissor of a draw on a host target of scaled_width × scaled_height,
// for a guest surface extent_width pixels wide: the guest viewport,
// narrowed by the guest's first scissor rectangle, at the render scale.
IntRect DrawScissor(const State& state, uint32_t scaled_width, uint32_t scaled_height,
                    uint32_t extent_width);

// The constant blend colour. Guest factors that mean "constant alpha", and a
// black colour with some alpha, take the alpha into red, green and blue.
std::array<float, 4> BlendColor(const State& state);

// Field for field what a host sampler is made of, zero-filled and hashed as
// the key of a sampler set.
struct SamplerDesc {
  uint32_t filter;
  uint32_t address_u, address_v, address_w;
  float mip_bias;
  uint32_t max_anisotropy;
  uint32_t comparison;
  float border[4];
  float min_lod, max_lod;
};

// The texture stages (bit s: stage s) whose wrap addressing becomes clamp:
// those that sample the vertex buffer's own coordinates as they are, where
// these lie within 0..1 in every vertex, so that a screen-space quad drawn
// with a wrap-mode texture does not bleed across the edge. A stage's
// coordinates are the stored ones when no vertex program is bound, the fixed
// function passes its coordinate set through (pretransformed vertices, or no
// generation and no texture transform), and, with register combiners, the
// stage's texture program is the plain two-dimensional lookup; the set's
// register must be fed as two floats. Converted data and draws above 4,096
// vertices never clamp. Coordinates a program or a transform computes from
// the stored ones may leave 0..1 whatever the stored ones are, and keep wrap.
uint32_t ClampStages(const Assembled& assembled, bool program, const FixedKey& fixed,
                     const PixelKey& pixel);

// The sampler of stage s. `view_mips` is the level count of the stage's
// view; `anisotropy` is the forced level of the settings (0: none).
SamplerDesc StageSampler(const State& state, unsigned stage, const TexInfo& info, bool clamp,
                         uint32_t anisotropy, uint32_t view_mips);

// The shared sampler heap of 2,048 entries, handed out four at a time and
// found again by the hash of the four descriptions. A full ring starts again
// at 0 only after the frames that may use its entries have finished.
class SamplerRing {
 public:
  static constexpr uint32_t kEntries = 2048;
  static constexpr uint64_t kBlitKey = 0xB117;

  struct Grant {
    uint32_t index;
    bool create;  // new entries: the caller fills them
  };
  template <class SubmitAndWait>
  Grant Find(uint64_t key, SubmitAndWait&& submit_and_wait) {
    const auto it = cache_.find(key);
    if (it != cache_.end()) return {it->second, false};
    if (counter_ + 4 > kEntries) {
      submit_and_wait();
      cache_.clear();
      counter_ = 0;
    }
    const uint32_t index = counter_;
    counter_ += 4;
    cache_.emplace(key, index);
    return {index, true};
  }
  size_t Sets() const { return cache_.size(); }
  // Whether n more entries fit before the ring must start again.
  bool Room(uint32_t n) const { return counter_ + n <= kEntries; }
  // Starts again at entry 0, forgetting every set; only once no submitted
  // frame can use the entries any more.
  void Restart() {
    cache_.clear();
    counter_ = 0;
  }

 private:
  std::unordered_map<uint64_t, uint32_t> cache_;
  uint32_t counter_ = 0;
};

}  // namespace gpu::d3d12
