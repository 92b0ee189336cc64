// The texture-addressing programs that run per stage ahead of the register
// combiners. Each stage s declares t<s>; later stages read earlier texels and
// dot products, so the programs follow the console's stage order.
#include <string>

#include "runtime/gpu/shaders/hooks.h"
#include "runtime/gpu/shaders/pixel_parts.h"
#include "runtime/gpu/shaders/text.h"

namespace gpu::hlsl {
namespace {

// The stage whose texel a dependent program of `stage` reads.
unsigned SourceStage(const PixelKey& key, int stage) {
  switch (stage) {
    case 1:
      return 0;
    case 2:
      return (key.input_texture >> 16) & 15;
    default:
      return (key.input_texture >> 20) & 15;
  }
}

// The source texel of a dot-product program, read signed as the stage's
// dot mapping says (stage 0 always reads it unsigned).
std::string DotTexel(const PixelKey& key, int stage) {
  const unsigned p = SourceStage(key, stage);
  const unsigned field = stage == 0 ? 0 : (key.dot_mapping >> (4 * stage - 4)) & 15;
  switch (field) {
    case 1:
      return F("sbyte(t%u.rgb, 128, 128, 127)", p);
    case 2:
      return F("sbyte(t%u.rgb, -0.5, 255.5, 127.5)", p);
    case 3:
      return F("sbyte(t%u.rgb, 0, 256, 127)", p);
    default:
      return F("t%u.rgb", p);
  }
}

std::string DotLine(const PixelKey& key, int stage) {
  return F("float dp%d = dot(tc%d.xyz, %s);\n", stage, stage, DotTexel(key, stage).c_str());
}

std::string Result(int stage, const std::string& value) {
  return F("float4 t%d = %s;\n", stage, value.c_str());
}

std::string BumpLookup(const TexFetch& fetch, int s, unsigned p) {
  std::string out = F("float2 duv%d = sbyte(t%u.bgr, 0, 256, 127).xy;\n", s, p);
  std::string uv =
      F("tc%d.xy + float2(dot(bumpmat[%d].xz, duv%d), dot(bumpmat[%d].yw, duv%d))", s, s, s, s, s);
  return out + Result(s, fetch.At2(uv));
}

std::string Program(const PixelKey& key, int s) {
  const TexInfo& tex = key.tex_info[s];
  const TexFetch fetch{s, tex};
  const unsigned p = SourceStage(key, s);
  const std::string tc = F("tc%d", s);
  const char* c = tc.c_str();
  switch (TexMode(key, s)) {
    case 0:
      return Result(s, "float4(0,0,0,1)");
    case 1:
      return Result(s, fetch.At2(F("%s.xy / %s.w", c, c)));
    case 2:
      if (tex.compare == 0) return Result(s, fetch.At3(F("%s.xyz / %s.w", c, c)));
      return Result(s, F("shadow(tex%d, smp%d, (%s.xy / %s.w)%s, %s.z / %s.w, %d, i.pos.xy, "
                         "texsize[%d].xy)",
                         s, s, c, c, fetch.Suffix().c_str(), c, c, tex.compare, s));
    case 3:
      return Result(s, fetch.At3(tc + ".xyz"));
    case 4:
      return Result(s, tc);
    case 5: {
      std::string out = Result(s, "0");
      for (int lane = 0; lane < 4; ++lane) {
        bool ge = (key.compare_mode >> (4 * s + lane)) & 1;
        out += F("if (%s.%c %s 0) discard;\n", c, "xyzw"[lane], ge ? ">=" : "<");
      }
      return out;
    }
    case 6:
      return BumpLookup(fetch, s, p);
    case 7:
      return BumpLookup(fetch, s, p) +
             F("t%d *= bumplum[%d].x * t%u.r + bumplum[%d].y;\n", s, s, p, s);
    case 9:
      return DotLine(key, s) + Result(s, fetch.At2(F("float2(dp%d, dp%d)", s - 1, s)));
    case 10:
    case 17:
      return DotLine(key, s) + Result(s, "0");
    case 11: {
      // The third row comes from the next stage's coordinates and stage 3's texel.
      std::string out = DotLine(key, s);
      out += F("float dp%dn = dot(tc%d.xyz, %s);\n", s, s + 1, DotTexel(key, 3).c_str());
      return out + Result(s, fetch.At3(F("float3(dp%d, dp%d, dp%dn)", s - 1, s, s)));
    }
    case 12: {
      std::string out = DotLine(key, s);
      out += F("float3 nrm%d = float3(dp%d, dp%d, dp%d), eye%d = float3(tc%d.w, tc%d.w, tc%d.w);\n",
               s, s - 2, s - 1, s, s, s - 2, s - 1, s);
      out += F("float3 refl%d = 2 * nrm%d * dot(nrm%d, eye%d) / dot(nrm%d, nrm%d) - eye%d;\n", s, s,
               s, s, s, s, s);
      return out + Result(s, fetch.At3(F("refl%d", s)));
    }
    case 13:
    case 14:
      return DotLine(key, s) + Result(s, fetch.At3(F("float3(dp%d, dp%d, dp%d)", s - 2, s - 1, s)));
    case 15:
      return Result(s, fetch.At2(F("t%u.ar", p)));
    case 16:
      return Result(s, fetch.At2(F("t%u.gb", p)));
    default:
      return Result(s, "0");  // 8, and 18 and above
  }
}

}  // namespace

std::string TexturePrograms(const PixelKey& key) {
  std::string s;
  for (int stage = 0; stage < 4; ++stage) {
    s += Program(key, stage);
    s += Hooks().Fetched(key.tex_info[stage], stage);
  }
  return s;
}

}  // namespace gpu::hlsl
