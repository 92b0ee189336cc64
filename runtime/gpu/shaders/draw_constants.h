// The per-draw constant block of the generated shaders ("cbuffer DC :
// register(b1)"). Member order and packing are those of the HLSL text that
// Common() writes; the renderer fills it for every draw.
#pragma once

#include <cstddef>

namespace gpu {

struct DrawConstants {
  float surf[4];      // target size in console pixels, depth factor, point scale
  float fogp[4];      // start, end, density, mode
  float fogcolor[4];  // rgb
  float misc[4];      // alpha reference, alpha function, shadow function, specular on
  float pc[18][4];    // combiner constants: 2 per stage, then the final combiner's
  float tfactor[4];
  float texsize[4][4];  // size in texels, lookup offset
  float bumpmat[4][4];
  float bumplum[4][4];
  float wvp[16];
  float ext[4];  // the default hooks' single constant
  float spread[4][4];
  float wv[16];
  float wvn[16];
  float tm[4][16];
  float mat[5][4];
  float amb[4];
  float lt[56][4];  // eight lights of seven rows
};
static_assert(sizeof(DrawConstants) == 2080);
static_assert(offsetof(DrawConstants, wvp) == 35 * 16);
static_assert(offsetof(DrawConstants, ext) == 39 * 16);
static_assert(offsetof(DrawConstants, spread) == 40 * 16);
static_assert(offsetof(DrawConstants, lt) == 74 * 16);

}  // namespace gpu
