// The shader generators: pure functions from a key (or program tokens) to
// HLSL text. They read nothing else but the installed shader hooks.
#pragma once

#include <string>
#include <vector>

#include "runtime/gpu/shaders/keys.h"

namespace gpu {

// A guest vertex program. `input_mask`: bit r when the draw supplies vertex
// register r; `conversions`: 4 bits per register saying how its raw data
// becomes the float4 the program reads.
std::string VertexProgramHlsl(const std::vector<unsigned>& tokens, unsigned short input_mask,
                              unsigned long long conversions);

// Fixed-function transform and lighting, or the pass of pretransformed
// (screen-space) vertices.
std::string FixedVertexHlsl(unsigned short input_mask, bool pretransformed,
                            unsigned long long conversions, const FixedKey& key);

// Register combiners (key.mode 1) or fixed texture stages (key.mode 0).
std::string PixelHlsl(const PixelKey& key);

// Geometry shader that grows each point into a one-console-pixel quad.
std::string PointHlsl();

// Rewrites generated shaders of a quad pass whose edges were snapped to the
// target so that the snap does not stretch the texture coordinates.
std::string QuadHlsl(std::string text);

}  // namespace gpu
