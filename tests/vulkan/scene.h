// The scripted scene the golden pictures show: clears; a swizzled, a DXT1
// and a palette texture; a fixed-function lit triangle; a register-combiner
// pixel shader; a draw that samples its own target; then a front buffer the
// CPU wrote.
#pragma once

#include <utility>
#include <vector>

#include "runtime/gpu/backend/backend.h"
#include "tests/vulkan/guest_scene.h"

namespace vulkan_test {

struct Scene {
  gpu::Surface target, depth;  // 640x480 guest back buffer and its depth
  gpu::Surface cpu_front;      // 320x240, written by the CPU
  gpu::State base;             // draws into target and depth
  std::vector<gpu::State> draws;
  std::vector<std::pair<unsigned, unsigned>> primitives;  // type, vertex count
};

// Writes every resource of the scene into guest memory once.
Scene MakeScene(GuestHeap& heap);
// Records the frame's clears and draws (no present); repeatable.
void DrawScene(gpu::Backend& r, const Scene& scene);

}  // namespace vulkan_test
