#include "runtime/gpu/recorder/state_ranges.h"

#include <cstddef>

#include "runtime/gpu/state/state.h"

namespace gpu::recorder {

namespace {

// Offsetof through the members' addresses: State holds shared pointers, so
// it is not standard-layout and offsetof is not guaranteed for it.
template <class M>
size_t At(M State::*member) {
  static const State s_probe{};
  return reinterpret_cast<const char*>(&(s_probe.*member)) -
         reinterpret_cast<const char*>(&s_probe);
}

size_t MethodAt(uint32_t method) {
  return At(&State::methods) + (method / 4) * sizeof(uint32_t);
}

StateRange Span(size_t begin, size_t end) {
  return {begin, end - begin};
}

std::vector<StateRange> Build() {
  const size_t transforms = At(&State::transforms);
  return {
      Span(MethodAt(0x300), MethodAt(0x388) + 4),
      Span(MethodAt(0xA60), MethodAt(0xA9C) + 4),
      // The pixel-counting switch: the renderer counts the draws made while
      // it is on, so it travels with the draws it was set around.
      Span(MethodAt(0x17CC), MethodAt(0x17CC) + 4),
      Span(MethodAt(0x1E20), MethodAt(0x1E24) + 4),
      Span(At(&State::render_states), At(&State::textures)),
      Span(At(&State::index_buffer), At(&State::vs_handle) + sizeof(uint32_t)),
      Span(At(&State::constants), At(&State::viewport) + sizeof(Viewport)),
      Span(At(&State::scissor_count), transforms),
      Span(transforms + kViewTransform * sizeof(Matrix),
           transforms + (kProjectionTransform + 1) * sizeof(Matrix)),
      Span(transforms + kTextureTransform0 * sizeof(Matrix),
           transforms + (kTextureTransform0 + 4) * sizeof(Matrix)),
      Span(transforms + kWorldTransform0 * sizeof(Matrix),
           transforms + (kWorldTransform0 + 1) * sizeof(Matrix)),
      Span(At(&State::material), At(&State::z_scale) + sizeof(float)),
  };
}

}  // namespace

const std::vector<StateRange>& StateRanges() {
  static const std::vector<StateRange> s_ranges = Build();
  return s_ranges;
}

}  // namespace gpu::recorder
