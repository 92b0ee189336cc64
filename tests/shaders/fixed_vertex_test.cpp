/*
 * Checks the HLSL text that gpu::FixedVertexHlsl builds for the fixed-function vertex pipeline:
 * lighting, material sources, texture coordinates and the final clip position. Each test passes a
 * mask of the vertex registers present, a flag for already transformed positions and a FixedKey,
 * then looks for literal fragments of the result. The mask matters as much as the key, since an
 * input the key asks for is replaced by a constant or a material row when its register is absent.
 */
#include <gtest/gtest.h>

#include "runtime/gpu/shaders/generate.h"
#include "tests/shaders/text_match.h"

namespace {

using gpu::FixedKey;
using namespace shaders_test;

// Bit n of the mask stands for input register i.vn: 0x0005 has registers 0 and 2, and 0x001D adds
// the colours in 3 and 4.
constexpr unsigned short kPosNormal = 0x0005;
constexpr unsigned short kPosNormalColours = 0x001D;

// Packs one texture coordinate word. The count has only bits 8 to 10, as bit 11 is the projected
// flag, so it must stay below 8. Coords(1, 0, 4, true, 4) gives 0x4C01.
unsigned Coords(unsigned set, unsigned gen, unsigned count, bool projected, unsigned supplied) {
  return set | gen << 4 | count << 8 | (projected ? 0x800u : 0u) | supplied << 12;
}

TEST(FixedVertex, LightingWithoutLightsKeepsEmissiveAndAmbient) {
  FixedKey key{};
  // With no lights no block adds to la, ld or ls, but the full sums are still written. The
  // specular flag decides between the ms sum and a zero oD1.
  key.flags = FixedKey::kLighting | FixedKey::kSpecular;
  std::string text = gpu::FixedVertexHlsl(kPosNormal, false, 0, key);
  EXPECT_TRUE(Has(text, "    float4 md = mat[0], ms = mat[2], ma = mat[1], me = mat[3];\n"));
  EXPECT_FALSE(Has(text, "float att = 1;"));
  EXPECT_TRUE(Has(text,
                  "    oD0 = float4(me.rgb + ma.rgb * (amb.rgb + la) + md.rgb * ld, md.a);\n"
                  "    oD1 = float4(ms.rgb * ls, ms.a);\n"
                  "    oB0 = oD0;\n    oB1 = oD1;\n"));
  EXPECT_TRUE(Has(text, "    float3 eye = float3(0, 0, 1);\n"));

  // A local viewer replaces the constant eye direction with the one from the vertex to the
  // view-space origin.
  key.flags = FixedKey::kLighting | FixedKey::kLocalViewer;
  text = gpu::FixedVertexHlsl(kPosNormal, false, 0, key);
  EXPECT_TRUE(Has(text, "    oD1 = float4(0,0,0,0);\n"));
  EXPECT_TRUE(Has(text, "    float3 eye = -normalize(vp);\n"));
}

TEST(FixedVertex, PretransformedVerticesSkipLighting) {
  FixedKey key{};
  key.flags = FixedKey::kLighting;
  key.lights = 3;
  key.coords[0] = Coords(0, 1, 2, false, 2);  // generation and transform do not apply
  // Registers 0, 3 and 9 are present. The shader turns the reciprocal w back into w, taking 1 when
  // it is zero to avoid a division by zero: 0.25 gives 4. Fog comes from oFog.x here, not from
  // clip depth.
  std::string text = gpu::FixedVertexHlsl(0x0209, true, 0, key);
  EXPECT_FALSE(Has(text, "md ="));
  EXPECT_TRUE(Has(text,
                  "    float4 rhw = i.v0;\n"
                  "    float w = rhw.w == 0 ? 1 : 1 / rhw.w;\n"
                  "    oPos = float4(rhw.xy, rhw.z / surf.z, w);\n"));
  EXPECT_TRUE(Has(text, "    oD0 = i.v3;\n    oD1 = float4(0,0,0,0);\n"));
  EXPECT_TRUE(Has(text, "    oT0 = i.v9;\n"));
  EXPECT_TRUE(Has(text, "    o.fogamt = fogfactor(oFog.x);\n    return o;\n}\n"));
  EXPECT_FALSE(Has(text, "o.pos = cp;"));

  // Without a colour register the diffuse output is white, not black.
  text = gpu::FixedVertexHlsl(0x0001, true, 0, key);
  EXPECT_TRUE(Has(text, "    oD0 = float4(1,1,1,1);\n"));
}

TEST(FixedVertex, MaterialSourcesNeedTheirRegisters) {
  FixedKey key{};
  key.flags = FixedKey::kLighting | 1 << FixedKey::kDiffuseShift | 2 << FixedKey::kSpecularShift |
              2 << FixedKey::kAmbientShift | 3 << FixedKey::kEmissiveShift;
  // Source 1 reads register 3 and source 2 register 4, while 3 selects the material row. Ambient
  // is row 1 and specular row 2, although the shader declares ms before ma.
  std::string text = gpu::FixedVertexHlsl(kPosNormalColours, false, 0, key);
  EXPECT_TRUE(Has(text, "float4 md = i.v3, ms = i.v4, ma = i.v4, me = mat[3];"));
  text = gpu::FixedVertexHlsl(kPosNormal, false, 0, key);  // no colour registers
  EXPECT_TRUE(Has(text, "float4 md = mat[0], ms = mat[2], ma = mat[1], me = mat[3];"));
}

TEST(FixedVertex, LightBlocksUseTheirSevenRows) {
  FixedKey key{};
  key.flags = FixedKey::kLighting | FixedKey::kSpecular | FixedKey::kNormalize;
  // Each light has two bits for its type, so the value is 3 + 4 + 32 = 39. Light n starts at row
  // 7n: the point light's position is row 7 + 3 = 10, and the spot's direction is row 14 + 4 = 18.
  key.lights = 3 << 0 | 1 << 2 | 2 << 4;  // directional, point, spot in lights 0..2
  std::string text = gpu::FixedVertexHlsl(kPosNormal, false, 0, key);
  EXPECT_EQ(Count(text, "        float att = 1;\n"), 3u);
  // A zero normal is kept as it is, because normalizing it would divide by zero.
  EXPECT_TRUE(Has(text, "    vn = dot(vn, vn) > 0 ? normalize(vn) : vn;\n"));
  EXPECT_TRUE(Has(text,
                  "        l = -normalize(lt[4].xyz);\n"
                  "        la += att * lt[2].rgb;\n"
                  "        float nl = dot(vn, l);\n"
                  "        ld += att * lt[0].rgb * max(nl, 0);\n"
                  "        if (nl > 0) ls += att * lt[1].rgb * pow(max(dot(vn, normalize(l + "
                  "eye)), 0), mat[4].x);\n"));
  EXPECT_TRUE(Has(text, "        float3 d = lt[10].xyz - vp;\n"));
  // Beyond the range in lt[10].w the light gives nothing. The 1e-6 floor prevents a division by
  // zero when all factors are 0. Factors 1, 0 and 0.25 at distance 2 give 1 / 2 = 0.5.
  EXPECT_TRUE(Has(text,
                  "        att = dist > lt[10].w ? 0 : 1 / max(lt[12].x + lt[12].y * dist + "
                  "lt[12].z * dist * dist, 1e-6);\n"));
  // Between the two cone limits the light fades: with limits 0.9 and 0.5, rho 0.7 and exponent 1
  // the factor is 0.5.
  EXPECT_TRUE(Has(text,
                  "        float rho = dot(-l, normalize(lt[18].xyz));\n"
                  "        att *= rho > lt[20].x ? 1 : rho <= lt[20].y ? 0 : pow(saturate((rho "
                  "- lt[20].y) / (lt[20].x - lt[20].y)), lt[18].w);\n"));
  EXPECT_EQ(Count(text, "float rho"), 1u);
}

TEST(FixedVertex, TextureCoordinates) {
  FixedKey key{};
  // Set n is read from register 9 + n. The first component the vertex does not supply becomes 1
  // and the rest 0, so two supplied values become (x, y, 1, 0) and the matrix's third row acts as
  // a translation.
  key.coords[0] = Coords(0, 0, 2, false, 2);
  key.coords[1] = Coords(1, 0, 4, true, 4);
  key.coords[2] = Coords(2, 0, 0, true, 3);   // projected without a transform passes through
  key.coords[3] = Coords(3, 4, 3, false, 1);  // generation 4 is none: widened, then transformed
  std::string text = gpu::FixedVertexHlsl(0x1E05, false, 0, key);
  EXPECT_TRUE(Has(text,
                  "        float4 tc = mul(float4(i.v9.xy, 1, 0), tm[0]);\n"
                  "        oT0 = float4(tc.xy, 0, 1);\n"));
  EXPECT_TRUE(Has(text,
                  "        float4 tc = mul(i.v10, tm[1]);\n"
                  "        oT1 = float4(tc.xy, tc.z, tc[3]);\n"));
  EXPECT_TRUE(Has(text, "    oT2 = i.v11;\n"));
  EXPECT_TRUE(Has(text,
                  "        float4 tc = mul(float4(i.v12.x, 1, 0, 0), tm[3]);\n"
                  "        oT3 = float4(tc.xy, tc.z, 1);\n"));

  // The missing set yields w = 1, so a later projective divide does not hit zero.
  key.coords[0] = Coords(1, 0, 0, false, 2);  // set 1 is absent here
  key.coords[1] = Coords(0, 1, 0, false, 2);
  key.coords[2] = Coords(0, 2, 3, true, 2);
  key.coords[3] = Coords(0, 3, 0, false, 2);
  text = gpu::FixedVertexHlsl(0x0205, false, 0, key);
  EXPECT_TRUE(Has(text, "    oT0 = float4(0,0,0,1);\n"));
  EXPECT_TRUE(Has(text, "    oT1 = float4(vn, 1);\n"));
  // When projected, the last of the count outputs goes into w: tc[2] for a count of 3, tc[3] for
  // 4.
  EXPECT_TRUE(Has(text,
                  "        float4 tc = mul(float4(vp, 1), tm[2]);\n"
                  "        oT2 = float4(tc.xy, tc.z, tc[2]);\n"));
  EXPECT_TRUE(Has(text, "    oT3 = float4(reflect(normalize(vp), vn), 1);\n"));
}

TEST(FixedVertex, ClipEpilogue) {
  FixedKey key{};
  std::string text = gpu::FixedVertexHlsl(0, false, 0, key);
  EXPECT_TRUE(Has(text, "    float4 ip = float4(float4(0,0,0,1).xyz, 1);\n"));
  EXPECT_TRUE(Has(text, "    float3 vn = mul(float4(float4(0,0,0,0).xyz, 0), wvn).xyz;\n"));
  EXPECT_TRUE(Has(text, "    oFog = float4(0,0,0,0);\n"));
  EXPECT_TRUE(Has(text, "    float2 sp = (float2(cp.x, -cp.y) / cp.w + 1) * 0.5 * surf.xy;\n"));
  // A vertex half a pixel short of the right or bottom edge is moved onto it. With surf.x = 640
  // and cp.x / cp.w = 0.9984375, sp.x is 639.5, so cp.x becomes cp.w. The bottom edge is -cp.w
  // because clip y points up while pixel rows run down.
  EXPECT_TRUE(Has(text,
                  "    if (surf.w == 0 && abs(sp.x - (surf.x - 0.5)) < 1e-3) cp.x = cp.w;\n"
                  "    if (surf.w == 0 && abs(sp.y - (surf.y - 0.5)) < 1e-3) cp.y = -cp.w;\n"
                  "    o.pos = cp;\n"));
  EXPECT_TRUE(EndsWith(text, "    o.fogamt = fogfactor(abs(cp.z));\n    return o;\n}\n"));
}

}  // namespace
