// The renderer's own full-screen shaders: the blit that draws a texture over
// a target (presentation, shrinking, copies between formats) and the depth
// copy. Each of those holds a vertex entry "vs" and a pixel entry "psmain";
// the depth words, which bring a depth target into the guest's layout, are
// a compute entry "cs".
#pragma once

namespace gpu::d3d12 {

extern const char kBlitHlsl[];
extern const char kDepthCopyHlsl[];
extern const char kDepthWordsHlsl[];

}  // namespace gpu::d3d12
