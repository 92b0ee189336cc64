// HLSL text to SPIR-V, the one compiler every renderer shares.
//
// Register kinds land on bindings of descriptor set 0 by fixed bases: bN on
// binding N, tN on 10 + N, sN on 20 + N, uN on 30 + N. Constant buffers keep the Direct3D
// packing and position w is read as Direct3D does. Warnings count as errors,
// since glslang reports a missing entry point only as a warning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gpu {

enum class ShaderStage { kVertex, kPixel, kGeometry, kCompute };

constexpr unsigned kConstantBindingBase = 0, kTextureBindingBase = 10, kSamplerBindingBase = 20,
                   kStorageBindingBase = 30;

struct CompiledShader {
  std::vector<uint32_t> words;  // empty on failure
  std::string error;            // the compiler's messages on failure

  bool ok() const { return !words.empty(); }
};

// Compiles `text` with entry point "main". Safe to call from any thread.
CompiledShader CompileHlsl(std::string_view text, ShaderStage stage);

}  // namespace gpu
