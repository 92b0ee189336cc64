// The parts that vertex-program and fixed-function vertex shaders share.
#pragma once

#include <string>

namespace gpu::hlsl {

// The vertex unit's arithmetic: multiply with 0 × inf = 0, the scalar unit's
// functions, and the fog factor.
std::string VertexSupport();

// Input structures and the head of main; the inputs are then i.v<r>.
std::string VsInputs(unsigned short input_mask, unsigned long long conversions);

// Declarations of a0, the temporaries and the output registers.
std::string VertexPrologue();

// From the console's screen-space oPos to clip space, then the outputs.
std::string ScreenEpilogue();

// Conversion code of vertex register r in an attribute conversion word.
inline unsigned ConversionCode(unsigned long long conversions, int r) {
  return static_cast<unsigned>(conversions >> (4 * r)) & 15;
}

}  // namespace gpu::hlsl
