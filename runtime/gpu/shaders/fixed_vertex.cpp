// The console's fixed-function transform and lighting as a vertex shader.
#include <algorithm>
#include <string>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/text.h"
#include "runtime/gpu/shaders/vertex_parts.h"

namespace gpu {
namespace {

using hlsl::F;

// Vertex registers of fixed-function drawing.
constexpr int kPosition = 0, kNormal = 2, kDiffuse = 3, kSpecular = 4, kFog = 5, kTexCoord0 = 9;

// Builds the vertex shader text for fixed-function draws, either transforming and lighting a
// vertex or passing on one already in screen space. FixedVertexHlsl emits the shared preamble,
// then position, colours, texture coordinates and fog, and last the epilogue that fits the kind of
// position. The pieces communicate through HLSL locals: the transform path declares cp, vp and vn,
// which Lighting, TexCoords and ClipEpilogue read, so none of that text may appear for
// pretransformed vertices. Inputs the draw does not supply are replaced by constant text, so the
// shader never names a missing register.
std::string Register(unsigned short input_mask, int r, const char* missing) {
  return (input_mask & (1u << r)) ? F("i.v%d", r) : std::string(missing);
}

// A material colour's source: 1 the vertex diffuse, 2 the vertex specular
// colour, anything else (or an absent register) the material itself.
std::string MaterialSource(unsigned short input_mask, unsigned source, const char* material) {
  if (source == 1 && (input_mask & (1u << kDiffuse))) return "i.v3";
  if (source == 2 && (input_mask & (1u << kSpecular))) return "i.v4";
  return material;
}

// Emits one light as its own block, so l and att can be declared again for the next. A light owns
// seven rows from 7 * i: diffuse, specular, ambient, position with range in w, direction with the
// spot exponent in w, attenuation factors, and the two cone bounds. Light 7 uses rows 49 to 55,
// the last of lt.
std::string Light(int i, unsigned type, bool specular) {
  const int k = 7 * i;
  std::string s = "    {\n        float3 l;\n        float att = 1;\n";
  if (type == 3) {
    s += F("        l = -normalize(lt[%d].xyz);\n", k + 4);
  } else {
    s += F("        float3 d = lt[%d].xyz - vp;\n", k + 3);
    s += "        float dist = length(d);\n";
    s += "        l = d / max(dist, 1e-6);\n";
    // Beyond the range the light contributes nothing. Factors 1, 0.5, 0 at distance 2 give 1 / 2 =
    // 0.5; the lower limit avoids a division by zero when all three factors are zero.
    s +=
        F("        att = dist > lt[%d].w ? 0 : 1 / max(lt[%d].x + lt[%d].y * dist + lt[%d].z * "
          "dist * dist, 1e-6);\n",
          k + 3, k + 5, k + 5, k + 5);
    if (type == 2) {
      s += F("        float rho = dot(-l, normalize(lt[%d].xyz));\n", k + 4);
      const int c = k + 6;
      // Full strength above the inner bound, none at or below the outer one, and a power curve
      // between. With bounds 0.9 and 0.7, rho 0.8 and exponent 1 the factor is 0.5. Equal bounds
      // never select the quotient.
      s +=
          F("        att *= rho > lt[%d].x ? 1 : rho <= lt[%d].y ? 0 : pow(saturate((rho - "
            "lt[%d].y) / (lt[%d].x - lt[%d].y)), lt[%d].w);\n",
            c, c, c, c, c, k + 4);
    }
  }
  s += F("        la += att * lt[%d].rgb;\n", k + 2);
  s += "        float nl = dot(vn, l);\n";
  s += F("        ld += att * lt[%d].rgb * max(nl, 0);\n", k);
  if (specular)
    s +=
        F("        if (nl > 0) ls += att * lt[%d].rgb * pow(max(dot(vn, normalize(l + eye)), 0), "
          "mat[4].x);\n",
          k + 1);
  s += "    }\n";
  return s;
}

std::string Lighting(unsigned short input_mask, const FixedKey& key) {
  const unsigned flags = key.flags;
  auto source = [&](int shift, const char* material) {
    return MaterialSource(input_mask, (flags >> shift) & 3, material);
  };
  std::string s = "    float4 md = " + source(FixedKey::kDiffuseShift, "mat[0]") +
                  ", ms = " + source(FixedKey::kSpecularShift, "mat[2]") +
                  ", ma = " + source(FixedKey::kAmbientShift, "mat[1]") +
                  ", me = " + source(FixedKey::kEmissiveShift, "mat[3]") + ";\n";
  s += "    float3 la = 0, ld = 0, ls = 0;\n";
  s += (flags & FixedKey::kLocalViewer) ? "    float3 eye = -normalize(vp);\n"
                                        : "    float3 eye = float3(0, 0, 1);\n";
  const bool specular = flags & FixedKey::kSpecular;
  for (int i = 0; i < 8; ++i) {
    // Two bits per light, the first light lowest: 0xD makes light 0 a point light and light 1
    // directional. Lights that are off add no text.
    unsigned type = (key.lights >> (2 * i)) & 3;
    if (type != 0) s += Light(i, type, specular);
  }
  // Output alpha comes from the diffuse source alone; lights change only rgb. The sums may exceed
  // 1 here, and ClipEpilogue saturates them.
  s += "    oD0 = float4(me.rgb + ma.rgb * (amb.rgb + la) + md.rgb * ld, md.a);\n";
  s += specular ? "    oD1 = float4(ms.rgb * ls, ms.a);\n" : "    oD1 = float4(0,0,0,0);\n";
  return s;
}

std::string TexCoords(unsigned short input_mask, bool pretransformed, const FixedKey& key) {
  std::string s;
  for (int stage = 0; stage < 4; ++stage) {
    const unsigned c = key.coords[stage];
    const unsigned gen = (c >> 4) & 7, count = (c >> 8) & 7, supplied = (c >> 12) & 7;
    const std::string q = Register(input_mask, kTexCoord0 + (c & 3), "float4(0,0,0,1)");
    // Pretransformed vertices must leave here, since the generated coordinates below read vn and
    // vp, which that path does not declare.
    if (pretransformed || (gen == 0 && count == 0)) {
      s += F("    oT%d = %s;\n", stage, q.c_str());
      continue;
    }
    std::string x;
    if (gen == 1) {
      x = "float4(vn, 1)";
    } else if (gen == 2) {
      x = "float4(vp, 1)";
    } else if (gen == 3) {
      x = "float4(reflect(normalize(vp), vn), 1)";
    } else if (supplied == 1) {  // the 1 follows the last component: translation applies
      x = F("float4(%s.x, 1, 0, 0)", q.c_str());
    } else if (supplied == 2) {
      x = F("float4(%s.xy, 1, 0)", q.c_str());
    } else if (supplied == 3) {
      x = F("float4(%s.xyz, 1)", q.c_str());
    } else {
      x = q;
    }
    if (count == 0) {
      s += F("    oT%d = %s;\n", stage, x.c_str());
      continue;
    }
    s += "    {\n";
    s += F("        float4 tc = mul(%s, tm[%d]);\n", x.c_str(), stage);
    // A projected set moves its last transformed component into w, the divisor of the pixel stage:
    // count 3 gives tc[2]. Count is a 3-bit field, hence the limit of 4, and zero has already left
    // the loop body, so the subtraction cannot wrap.
    if (c & 0x800)
      s += F("        oT%d = float4(tc.xy, tc.z, tc[%u]);\n", stage, std::min(count, 4u) - 1);
    else
      s += F("        oT%d = float4(tc.xy, %s, 1);\n", stage, count >= 3 ? "tc.z" : "0");
    s += "    }\n";
  }
  return s;
}

// sp is the vertex in console pixels, y pointing down. On a target 640 wide, a vertex at 639.5 is
// moved to the clip edge, x = w, which is pixel 640. The snap has to come before o.pos is written;
// it leaves z alone, so fog is unaffected.
std::string ClipEpilogue() {
  return "    VOut o;\n"
         "    float2 sp = (float2(cp.x, -cp.y) / cp.w + 1) * 0.5 * surf.xy;\n"
         "    // Like the pretransformed ones, target-sized passes end half a console pixel\n"
         "    // short of the far edges.\n"
         "    if (surf.w == 0 && abs(sp.x - (surf.x - 0.5)) < 1e-3) cp.x = cp.w;\n"
         "    if (surf.w == 0 && abs(sp.y - (surf.y - 0.5)) < 1e-3) cp.y = -cp.w;\n"
         "    o.pos = cp;\n"
         "    o.d0 = saturate(oD0);\n"
         "    o.d1 = saturate(oD1);\n"
         "    o.b0 = o.d0;\n"
         "    o.b1 = o.d1;\n"
         "    o.tc0 = oT0;\n"
         "    o.tc1 = oT1;\n"
         "    o.tc2 = oT2;\n"
         "    o.tc3 = oT3;\n"
         "    // the fog distance is the clip-space depth\n"
         "    o.fogamt = fogfactor(abs(cp.z));\n"
         "    return o;\n"
         "}\n";
}

}  // namespace

std::string FixedVertexHlsl(unsigned short input_mask, bool pretransformed,
                            unsigned long long conversions, const FixedKey& key) {
  std::string s = hlsl::Common();
  s += hlsl::VertexSupport();
  s += hlsl::VsInputs(input_mask, conversions);
  s += hlsl::VertexPrologue();

  const std::string p = Register(input_mask, kPosition, "float4(0,0,0,1)");
  if (pretransformed) {
    // z is already 0..1: back to console depth units for the shared epilogue.
    s += "    float4 rhw = " + p + ";\n";
    // The fourth component is a reciprocal, so 0.25 becomes w = 4; zero falls back to 1 instead of
    // dividing by it.
    s += "    float w = rhw.w == 0 ? 1 : 1 / rhw.w;\n";
    s += "    oPos = float4(rhw.xy, rhw.z / surf.z, w);\n";
  } else {
    const std::string n = Register(input_mask, kNormal, "float4(0,0,0,0)");
    s += "    float4 ip = float4(" + p + ".xyz, 1);\n";
    s += "    float4 cp = mul(ip, wvp);\n";
    s += "    float3 vp = mul(ip, wv).xyz;\n";
    s += "    float3 vn = mul(float4(" + n + ".xyz, 0), wvn).xyz;\n";
    // A zero normal, which is also what an absent register yields, stays zero instead of being
    // normalised into NaN. Such a vertex gets only the ambient part of each light.
    if (key.flags & FixedKey::kNormalize) s += "    vn = dot(vn, vn) > 0 ? normalize(vn) : vn;\n";
  }

  if ((key.flags & FixedKey::kLighting) && !pretransformed) {
    s += Lighting(input_mask, key);
  } else {
    s += "    oD0 = " + Register(input_mask, kDiffuse, "float4(1,1,1,1)") + ";\n";
    s += "    oD1 = " + Register(input_mask, kSpecular, "float4(0,0,0,0)") + ";\n";
  }
  s += "    oB0 = oD0;\n";
  s += "    oB1 = oD1;\n";

  s += TexCoords(input_mask, pretransformed, key);
  s += "    oFog = " + Register(input_mask, kFog, "float4(0,0,0,0)") + ";\n";
  s += pretransformed ? hlsl::ScreenEpilogue() : ClipEpilogue();
  return s;
}

}  // namespace gpu
