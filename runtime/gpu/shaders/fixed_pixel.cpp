// The fixed texture-stage path: per stage one fetch and a colour and an alpha
// operation over up to three arguments, then specular and fog.
#include <string>

#include "runtime/gpu/shaders/hooks.h"
#include "runtime/gpu/shaders/pixel_parts.h"
#include "runtime/gpu/shaders/text.h"

namespace gpu::hlsl {
namespace {

// Argument word: bits 0..3 register, bit 4 complement, bit 5 replicate alpha.
std::string FfArg(unsigned argument, int stage, bool alpha) {
  // Writes the HLSL that runs up to four texture stages in turn on a running colour cur and a
  // scratch register tmp. FixedStagesBody emits, for each stage, the fetch into tN, the hook's
  // text, an optional alpha kill and one combining block. FfArg turns an argument word into a
  // register expression, and FfOp joins those into a formula, once for colour and once for alpha.
  // The text needs v0, v1, tcN and fogin declared before it and leaves its result in outc.
  std::string r;
  switch (argument & 15) {
    case 0:
      r = "v0";
      break;
    case 2:
      r = F("t%d", stage);
      break;
    case 3:
      r = "tfactor";
      break;
    case 4:
      r = "v1";
      break;
    case 5:
      r = "tmp";
      break;
    default:
      r = "cur";
      break;
  }
  // Alpha replication comes before the complement, and the outer parentheses make the lane suffix
  // cover the whole expression: word 0x32 on stage 1 gives ((1 - (t1).aaaa)).rgb.
  if (argument & 0x20) r = "(" + r + ").aaaa";
  if (argument & 0x10) r = "(1 - " + r + ")";
  return "(" + r + ")" + (alpha ? ".a" : ".rgb");
}

std::string FfOp(unsigned op, const std::string& a1, const std::string& a2, const std::string& a0,
                 int stage, bool alpha) {
  // a1 without its colour lanes: the parenthesised register.
  const std::string reg1 = a1.size() >= 4 ? a1.substr(0, a1.size() - 4) : a1;
  switch (op) {
    case 2:
      return a1;
    case 3:
      return a2;
    case 4:
      return a1 + " * " + a2;
    case 5:
      return a1 + " * " + a2 + " * 2";
    case 6:
      return a1 + " * " + a2 + " * 4";
    case 7:
      return a1 + " + " + a2;
    case 8:
      return a1 + " + " + a2 + " - 0.5";
    case 9:
      return "(" + a1 + " + " + a2 + " - 0.5) * 2";
    case 10:
      return a1 + " - " + a2;
    case 11:
      return a1 + " + " + a2 + " * (1 - " + a1 + ")";
    case 12:
      return "lerp(" + a2 + ", " + a1 + ", v0.a)";
    case 13:
      return "lerp(" + a2 + ", " + a1 + ", cur.a)";
    case 14:
      return F("lerp(%s, %s, t%d.a)", a2.c_str(), a1.c_str(), stage);
    case 15:
      return "lerp(" + a2 + ", " + a1 + ", tfactor.a)";
    case 16:
      return F("%s + %s * (1 - t%d.a)", a1.c_str(), a2.c_str(), stage);
    case 18:
      // Cases 18 to 21 mix colour lanes with the first argument's alpha, so the alpha half just
      // passes that argument through. reg1 is usable only in the colour half: it drops four
      // characters, which fits .rgb but not .a.
      return alpha ? a1 : a1 + " + " + a2 + " * " + reg1 + ".a";
    case 19:
      return alpha ? a1 : a1 + " * " + a2 + " + " + reg1 + ".a";
    case 20:
      return alpha ? a1 : a1 + " + " + a2 + " * (1 - " + reg1 + ".a)";
    case 21:
      return alpha ? a1 : "(1 - " + a1 + ") * " + a2 + " + " + reg1 + ".a";
    case 22: {
      // In the alpha half the two zero lanes add 2 to the dot product.
      const std::string x = alpha ? "float3(" + a1 + ",0,0)" : a1;
      const std::string y = alpha ? "float3(" + a2 + ",0,0)" : a2;
      return F("saturate(dot((%s - 0.5) * 2, (%s - 0.5) * 2))", x.c_str(), y.c_str());
    }
    case 23:
      return a0 + " + " + a1 + " * " + a2;
    case 24:
      return "lerp(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
      return alpha ? "cur.a" : "cur.rgb";  // 0, 1, 17, 25 and above
  }
}

std::string Fetch(const PixelKey& key, int s) {
  const TexInfo& tex = key.tex_info[s];
  const TexFetch fetch{s, tex};
  const std::string x = fetch.Suffix();
  if (tex.compare != 0)  // depth lookups are always projected
    return F(
        "float4 t%d = shadow(tex%d, smp%d, (tc%d.xy / tc%d.w)%s, tc%d.z / tc%d.w, %d, "
        "i.pos.xy, texsize[%d].xy);\n",
        s, s, s, s, s, x.c_str(), s, s, tex.compare, s);
  switch (tex.kind) {
    case TexInfo::kNone:
      // White keeps a multiply neutral when no texture is bound, and its alpha of 1 does not
      // trigger the alpha kill.
      return F("float4 t%d = float4(1,1,1,1);\n", s);
    case TexInfo::kCube:
      return F("float4 t%d = %s;\n", s, fetch.Cube(F("tc%d.xyz", s)).c_str());
    case TexInfo::kVolume:
      return F("float4 t%d = tex%d.Sample(smp%d, tc%d.xyz);\n", s, s, s, s);
    default: {
      std::string uv = ((key.projected >> s) & 1) ? F("(tc%d.xy / tc%d.w)%s", s, s, x.c_str())
                                                  : F("tc%d.xy%s", s, x.c_str());
      return F("float4 t%d = %s;\n", s, fetch.Plain(uv).c_str());
    }
  }
}

}  // namespace

std::string FixedStagesBody(const PixelKey& key) {
  std::string s = "float4 cur = v0, tmp = 0;\n";
  for (int stage = 0; stage < 4; ++stage) {
    const StageWords& w = key.stages[stage];
    // Operation 0 or 1 ends the chain. MakePixelKey stops copying at the same stage, so the words
    // after it are zero.
    if (w.color_op < 2) break;
    s += Fetch(key, stage);
    s += Hooks().Fetched(key.tex_info[stage], stage);
    if ((key.alpha_kill >> stage) & 1) s += F("if (t%d.a == 0) discard;\n", stage);
    const std::string color =
        FfOp(w.color_op, FfArg(w.color_arg1, stage, false), FfArg(w.color_arg2, stage, false),
             FfArg(w.color_arg0, stage, false), stage, false);
    const std::string alpha = w.alpha_op >= 2 ? FfOp(w.alpha_op, FfArg(w.alpha_arg1, stage, true),
                                                     FfArg(w.alpha_arg2, stage, true),
                                                     FfArg(w.alpha_arg0, stage, true), stage, true)
                                              : std::string("cur.a");
    // Both halves are computed before the register is written, so an alpha formula reading cur
    // still sees the value from before this stage. The braces let each stage reuse the names c3
    // and c1.
    s += F("{ float3 c3 = saturate(%s); float c1 = saturate(%s); %s = float4(c3, c1); }\n",
           color.c_str(), alpha.c_str(), w.result_arg == 5 ? "tmp" : "cur");
  }
  s += "cur.rgb = saturate(cur.rgb + v1.rgb);\n";
  // fogin.a is the share of the surface colour: 1 leaves it untouched, 0 gives pure fog colour.
  // Alpha takes part in neither the specular add nor the fog.
  s += "float4 outc = float4(lerp(fogin.rgb, cur.rgb, fogin.a), cur.a);\n";
  return s;
}

}  // namespace gpu::hlsl
