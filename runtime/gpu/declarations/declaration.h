// Guest vertex-shader declarations: which vertex register reads which stream,
// at which byte offset and in which data type, the stride of every stream, and
// the constants the declaration loads itself.
//
// A declaration is a list of 32-bit tokens ended by 0xFFFFFFFF; bits 29..31
// give the token's kind:
//   1, bit 28 clear  select stream (bits 0..3)
//   2, bit 28 clear  register (bits 0..3) of data type bits 16..23
//   2, bit 28 set    skip bits 16..23 dwords, or bytes when bit 27 is set
//   4                bits 25..28 constants from index bits 0..7, four value
//                    tokens each
//   anything else    ignored
#pragma once

#include <cstdint>

#include "runtime/gpu/state/shaders.h"

namespace gpu {

constexpr uint32_t kDeclarationEnd = 0xFFFFFFFF;

// A data type byte: high nibble components, low nibble encoding.
constexpr uint32_t kTypeNone = 0x02;
constexpr uint32_t kTypeFloat2H = 0x72;  // two floats and a homogeneous third

// Bytes one element of guest data type `type` takes in a vertex.
uint32_t ElementSize(uint32_t type);

// Rebuilds `strides`, fills the `inputs` the declaration names (the others
// keep their values) and appends the constants it loads.
void ParseDeclaration(VertexShader& shader);

}  // namespace gpu
