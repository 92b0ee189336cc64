#include "runtime/gpu/d3d12/logic/hlsl_texts.h"

namespace gpu::d3d12 {

// uvrect: source offset (xy) and extent (zw) in texture coordinates.
// opts: x > 0 applies the gamma table, y > 0 keeps the source alpha,
// z samples per axis, w brightness.
const char kBlitHlsl[] = R"(cbuffer B : register(b1) {
  float4 uvrect;
  float4 opts;
};
Texture2D img : register(t0);
Texture2D lut : register(t1);
SamplerState ls : register(s0);
SamplerState ps : register(s1);
struct O {
  float4 p : SV_Position;
  float2 uv : TEXCOORD0;
};
O vs(uint id : SV_VertexID) {
  O o;
  float2 t = float2((id << 1) & 2, id & 2);
  o.p = float4(2.0 * t.x - 1.0, 1.0 - 2.0 * t.y, 0.0, 1.0);
  o.uv = uvrect.xy + t * uvrect.zw;
  return o;
}
float4 psmain(O i) : SV_Target {
  int n = max(int(opts.z), 1);
  float2 d = fwidth(i.uv);
  float4 c = float4(0.0, 0.0, 0.0, 0.0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      float2 at = i.uv + d * ((float2(x, y) + 0.5) / float(n) - 0.5);
      c += img.SampleLevel(ls, at, 0);
    }
  }
  c /= float(n * n);
  c.rgb *= opts.w;
  if (opts.x > 0.0) {
    c.r = lut.SampleLevel(ps, float2(c.r, 0.5), 0).r;
    c.g = lut.SampleLevel(ps, float2(c.g, 0.5), 0).g;
    c.b = lut.SampleLevel(ps, float2(c.b, 0.5), 0).b;
  }
  return float4(c.rgb, opts.y > 0.0 ? c.a : 1.0);
}
)";

const char kDepthCopyHlsl[] = R"(Texture2D<float> img : register(t0);
SamplerState ps : register(s1);
struct O { float4 p : SV_Position; float2 uv : TEXCOORD0; };
O vs(uint id : SV_VertexID) {
  O o;
  o.uv = float2((id << 1) & 2, id & 2);
  o.p = float4(o.uv * float2(2, -2) + float2(-1, 1), 0, 1);
  return o;
}
float psmain(O i) : SV_Depth { return img.SampleLevel(ps, i.uv, 0); }
)";

// One thread a guest word (logic/depth_rows.h): each guest pixel takes the
// texel under its top-left corner at the render scale; D24S8 words hold the
// depth in their top 24 bits and the stencil in the low 8, D16 words two
// pixels, the left one in the low half. The depth arrives as 0..1 from the
// 24-bit plane; it is rounded, never offset by a half, which at the far
// depth would round up past 24 bits in single precision. A 16-bit word is
// the 24-bit depth d as (d * 0xFFFF + 0x7FFFFF) / 0xFFFFFF, worked out in
// 32-bit pieces, as the other renderer makes it.
const char kDepthWordsHlsl[] = R"(Texture2D<float> depth_plane : register(t0);
Texture2D<uint2> stencil_plane : register(t1);
RWBuffer<uint> guest_words : register(u0);
cbuffer Shape : register(b0) {
  uint width; uint height; uint scaled_width; uint scaled_height; uint words_per_row; uint sixteen;
};
int3 Texel(uint x, uint y) {
  return int3(x * scaled_width / width, y * scaled_height / height, 0);
}
uint Depth24(uint x, uint y) {
  return (uint)round(saturate(depth_plane.Load(Texel(x, y))) * 16777215.0);
}
uint Depth16(uint x, uint y) {
  uint d = Depth24(x, y);
  int a = (int)(d >> 8);
  int r = 65535 * (int)(d & 255) - 255 * a + 8388607;
  return (uint)(a + (r < 0 ? -1 : (r >= 16777215 ? 1 : 0)));
}
[numthreads(8, 8, 1)]
void cs(uint3 id : SV_DispatchThreadID) {
  if (id.x >= words_per_row || id.y >= height) return;
  uint word = 0;
  if (sixteen != 0) {
    uint x = id.x * 2;
    word = Depth16(x, id.y);
    if (x + 1 < width) word = word | (Depth16(x + 1, id.y) << 16);
  } else {
    word = (Depth24(id.x, id.y) << 8) | (stencil_plane.Load(Texel(id.x, id.y)).g & 255);
  }
  guest_words[id.y * words_per_row + id.x] = word;
}
)";

}  // namespace gpu::d3d12
