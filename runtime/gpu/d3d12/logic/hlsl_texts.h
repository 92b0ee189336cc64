// The renderer's own full-screen shaders: the blit that draws a texture over
// a target (presentation, shrinking, copies between formats) and the depth
// copy. Each text holds a vertex entry "vs" and a pixel entry "psmain".
#pragma once

namespace gpu::d3d12 {

extern const char kBlitHlsl[];
extern const char kDepthCopyHlsl[];

}  // namespace gpu::d3d12
