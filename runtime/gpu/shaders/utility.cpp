// Point sprites as a geometry shader, and the rewrite of snapped quad passes.
#include <string>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/text.h"

namespace gpu {
namespace {

// Replaces the first `anchor` with before + anchor + after; no anchor, no change.
void Insert(std::string& text, const std::string& anchor, const std::string& before,
            const std::string& after) {
  size_t at = text.find(anchor);
  if (at == std::string::npos) return;
  text.replace(at, anchor.size(), before + anchor + after);
}

// e.xy is the position before snapping and e.zw the one after. Their difference divided by e's
// screen derivative is the shift in host pixels, and t moves that far along its own gradient. An
// unshifted axis skips the division.
const char kUnstretch[] =
    "float4 unstretch(float4 t, float4 e) {\n"
    "    float2 d = e.zw - e.xy;\n"
    "    float2 g = float2(ddx(e.x), ddy(e.y));\n"
    "    return t + (d.x != 0 ? d.x / g.x * ddx(t) : 0) + (d.y != 0 ? d.y / g.y * ddy(t) : 0);\n"
    "}\n";

}  // namespace

// half_pixel is scaled by w to survive the perspective divide: at surf.x 640 it ends as 1/640,
// half a guest pixel. surf.w is a divisor here, so it must not be zero.
std::string PointHlsl() {
  return hlsl::Common() +
         "[maxvertexcount(4)]\n"
         "void main(point VOut v[1], inout TriangleStream<VOut> strip) {\n"
         "    float2 half_pixel = v[0].pos.w / surf.xy;\n"
         "    // A target is read half a host pixel back, so the left and top edges reach\n"
         "    // just under half a host pixel further.\n"
         "    float2 back = (0.5 - 1e-3) * 2 * half_pixel / surf.w;\n"
         "    for (int i = 0; i < 4; ++i) {\n"
         "        VOut o = v[0];\n"
         "        o.pos.x += (i & 1) != 0 ? half_pixel.x : -half_pixel.x - back.x;\n"
         "        o.pos.y += (i & 2) != 0 ? -half_pixel.y : half_pixel.y + back.y;\n"
         "        strip.Append(o);\n"
         "    }\n"
         "}\n";
}

std::string QuadHlsl(std::string text) {
  // Anchors must match the generated text character for character, or that step silently does
  // nothing.
  Insert(text, "    float fogamt : TEXCOORD4;\n", "", "    noperspective float4 e : TEXCOORD5;\n");
  Insert(text, "    if (surf.w == 0 && abs(p.x - (surf.x - 0.5)) < 1e-3) p.x = surf.x;\n",
         "    o.e.xy = p.xy;\n", "");
  Insert(text, "    if (surf.w == 0 && abs(p.y - (surf.y - 0.5)) < 1e-3) p.y = surf.y;\n", "",
         "    o.e.zw = p.xy;\n");
  // Undoes the projection to get the final position: cp.x / cp.w of 1 gives surf.x.
  Insert(text, "    o.pos = cp;\n",
         "    o.e = float4(sp, (float2(cp.x, -cp.y) / cp.w + 1) * 0.5 * surf.xy);\n", "");
  // HLSL needs the function defined ahead of the main that calls it.
  Insert(text, "float4 main(VOut i, bool front", kUnstretch, "");
  for (int s = 0; s < 4; ++s) Insert(text, hlsl::F("i.tc%d", s), "unstretch(", ", i.e)");
  return text;
}

}  // namespace gpu
