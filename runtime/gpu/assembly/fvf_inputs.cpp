/*
 * Turns the bits of a format code into a vertex layout on stream 0. Each attribute starts where
 * the previous one ended, so the order of the add calls is the byte order in the vertex, and the
 * final offset is its size.
 */
#include <algorithm>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/declarations/declaration.h"

namespace gpu {

namespace {

// Vertex registers a flexible vertex format feeds.
constexpr unsigned kPosition = 0, kBlendWeights = 1, kNormal = 2, kDiffuse = 3, kSpecular = 4,
                   kPointSize = 6, kTexture0 = 9;
constexpr unsigned kMaxTextureSets = 4;

constexpr uint32_t kFloat1 = 0x12, kFloat3 = 0x32, kFloat4 = 0x42, kColor = 0x40;
// Texture coordinate types by the two format bits of each set.
constexpr uint32_t kTextureTypes[4] = {0x22, 0x32, 0x42, 0x12};

}  // namespace

unsigned FvfInputs(unsigned fvf, VertexShader& shader) {
  // Clears registers left from an earlier code, since callers may reuse the layout.
  shader.inputs.fill(VertexInput{});
  unsigned offset = 0;
  auto add = [&](unsigned reg, uint32_t type) {
    shader.inputs[reg] = {0, offset, type};
    offset += ElementSize(type);
  };
  const unsigned position = fvf & 0xE;
  if (position == 2) {
    add(kPosition, kFloat3);
  } else if (position == 4) {
    add(kPosition, kFloat4);  // already transformed
  } else if (position >= 6 && position <= 12) {
    add(kPosition, kFloat3);
    // Position codes 6, 8, 10 and 12 give types 0x12, 0x22, 0x32 and 0x42.
    add(kBlendWeights, 8 * position - 30);  // one to four floats
  }
  if (fvf & 0x10) add(kNormal, kFloat3);
  if (fvf & 0x20) add(kPointSize, kFloat1);
  if (fvf & 0x40) add(kDiffuse, kColor);
  if (fvf & 0x80) add(kSpecular, kColor);
  const unsigned sets = std::min((fvf >> 8) & 0xF, kMaxTextureSets);
  // Set 1 uses bits 18 and 19; a 3 there means one float.
  for (unsigned i = 0; i < sets; ++i) add(kTexture0 + i, kTextureTypes[(fvf >> (16 + 2 * i)) & 3]);
  shader.strides.fill(0);
  shader.strides[0] = offset;
  return offset;
}

}  // namespace gpu
