// Runs a one-thread compute shader on the machine's Vulkan device (lavapipe
// here), so tests can check what the generated HLSL functions compute.
#pragma once

#include <string>
#include <vector>

#include "runtime/gpu/shaders/draw_constants.h"

namespace shaders_test {

class ComputeRunner {
 public:
  // The process's runner, or nullptr when no Vulkan device is available.
  static ComputeRunner* Get();

  // Runs `hlsl`, whose "main" reads and writes "RWStructuredBuffer<float4> io
  // : register(u0)", with `io` as the buffer's contents and `dc` behind
  // constant buffer DC. Returns the buffer afterwards; empty on failure (the
  // reason goes to `error`).
  std::vector<float> Run(const std::string& hlsl, std::vector<float> io,
                         const gpu::DrawConstants& dc, std::string* error);

  virtual ~ComputeRunner() = default;

 protected:
  ComputeRunner() = default;
};

}  // namespace shaders_test
