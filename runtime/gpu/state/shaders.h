// The guest's shaders as the Direct3D replacements hold them. Both are shared
// by reference: the captured state, the recorder's batches and the renderers'
// caches keep the same object alive and compare shaders by identity.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gpu {

// A vertex register not fed by any stream reads this stream number.
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// Where one vertex register finds its data: the stream, the byte offset inside
// that stream's vertex and the guest data-type byte (high nibble components,
// low nibble encoding).
struct VertexInput {
  uint32_t stream = kNoStream;
  uint32_t offset = 0;
  uint32_t type = 0;
};

// A constant register that a declaration loads when its shader is bound.
struct DeclaredConstant {
  uint32_t reg = 0;
  std::array<float, 4> value{};
};

struct VertexShader {
  // What the game holds: the address of a zeroed 16-byte guest block OR 1.
  uint32_t handle = 0;
  // The declaration tokens up to and including the end token 0xFFFFFFFF.
  std::vector<uint32_t> declaration;
  // The program's instructions, four words each, without its header word.
  std::vector<uint32_t> program;
  // The program header's low half; 0 for a layout-only shader.
  uint32_t type = 0;
  // Filled lazily by the renderer that first needs it (bit 0 set once known).
  uint64_t program_hash = 0;
  std::array<VertexInput, 16> inputs{};
  std::array<uint32_t, 16> strides{};
  std::vector<DeclaredConstant> constants;
};

// Number of 32-bit words in the game's pixel-shader definition.
constexpr unsigned kPixelDefinitionWords = 60;

struct PixelShader {
  uint32_t handle = 0;
  std::array<uint32_t, kPixelDefinitionWords> def{};
};

}  // namespace gpu
