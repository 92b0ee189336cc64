/*
 * Emits the text of a vertex shader in pieces that fit together in one order. VertexSupport
 * defines the helper functions, VsInputs opens main, VertexPrologue declares the registers, and
 * ScreenEpilogue fills VOut and closes main. The epilogue calls magclamp and fogfactor from the
 * support text, and both rely on the constants declared by Common.
 */
#include "runtime/gpu/shaders/vertex_parts.h"

#include "runtime/gpu/shaders/text.h"

namespace gpu::hlsl {

// mac_mul tests for zero because IEEE 0 × inf is NaN. mac_arl adds 1e-3 before the floor, so
// 2.9996 addresses 3 rather than 2. ilu_exp(2.5) yields (4, 0.5, 5.657, 1) and ilu_log(10) yields
// (3, 1.25, 3.322, 1). Linear fog with fogp.x 100 and fogp.y 200 gives 0.5 at distance 150; an
// unlisted fogp.w gives 1, whatever the distance.
std::string VertexSupport() {
  return "float4 mac_mul(float4 a, float4 b) {\n"
         "    return (a == 0 || b == 0) ? 0 : a * b;\n"
         "}\n"
         "int mac_arl(float v) {\n"
         "    return (int)floor(v + 1e-3);\n"
         "}\n"
         "float magclamp(float v) {\n"
         "    float m = clamp(abs(v), 5.42101e-20, 1.84467e+19);\n"
         "    return v < 0 ? -m : m;\n"
         "}\n"
         "float4 ilu_rcp(float v) {\n"
         "    return (1 / v).xxxx;\n"
         "}\n"
         "float4 ilu_rcc(float v) {\n"
         "    return magclamp(1 / v).xxxx;\n"
         "}\n"
         "float4 ilu_rsq(float v) {\n"
         "    float inf = asfloat(0x7f800000u);\n"
         "    return v == 0 ? inf.xxxx : rsqrt(abs(v)).xxxx;\n"
         "}\n"
         "float4 ilu_exp(float v) {\n"
         "    float f = floor(v);\n"
         "    return float4(exp2(f), v - f, exp2(v), 1);\n"
         "}\n"
         "float4 ilu_log(float v) {\n"
         "    float a = abs(v);\n"
         "    float ninf = -asfloat(0x7f800000u);\n"
         "    if (a == 0) return float4(ninf, 1, ninf, 1);\n"
         "    float e = floor(log2(a));\n"
         "    return float4(e, a / exp2(e), log2(a), 1);\n"
         "}\n"
         "float4 ilu_lit(float4 s) {\n"
         "    const float cap = 127.99609375;\n"
         "    float diffuse = max(s.x, 0);\n"
         "    float spec = exp2(clamp(s.w, -cap, cap) * log2(max(s.y, 0)));\n"
         "    return float4(1, diffuse, diffuse > 0 ? spec : 0, 1);\n"
         "}\n"
         "float fogfactor(float d) {\n"
         "    if (fogp.w == 3) return (fogp.y - d) / (fogp.y - fogp.x);\n"
         "    if (fogp.w == 1) return exp(-d * fogp.z);\n"
         "    if (fogp.w == 2) return exp(-(d * fogp.z) * (d * fogp.z));\n"
         "    return 1;\n"
         "}\n";
}

std::string VsInputs(unsigned short input_mask, unsigned long long conversions) {
  std::string s;
  // Without conversions main takes VIn straight from the vertex fetch. Otherwise it takes VRaw and
  // copies each used register into a local VIn, so the code that follows reads i.v<r> either way.
  if (conversions == 0) {
    s += "struct VIn {\n";
    for (int r = 0; r < 16; ++r)
      if (input_mask & (1u << r)) s += F("    float4 v%d : ATTR%d;\n", r, r);
    // An empty structure is not allowed.
    if (input_mask == 0) s += "    uint id : SV_VertexID;\n";
    s += "};\n";
    s += "VOut main(VIn i) {\n";
    return s;
  }
  bool np3 = false;
  s += "struct VRaw {\n";
  for (int r = 0; r < 16; ++r) {
    if (!(input_mask & (1u << r))) continue;
    unsigned code = ConversionCode(conversions, r);
    // The declared type decides how the raw attribute arrives: packed normals need their bits
    // untouched, and codes 2 and 3 arrive as integers that become floats of the same value, 255
    // giving 255.0.
    const char* type = code == 4 ? "uint" : (code == 2 || code == 3) ? "int4" : "float4";
    np3 |= code == 4;
    s += F("    %s v%d : ATTR%d;\n", type, r, r);
  }
  if (input_mask == 0) s += "    uint id : SV_VertexID;\n";
  s += "};\n";
  s += "struct VIn {\n";
  for (int r = 0; r < 16; ++r)
    if (input_mask & (1u << r)) s += F("    float4 v%d;\n", r);
  if (input_mask == 0) s += "    float4 unused;\n";
  s += "};\n";
  if (np3) {
    // Each left shift brings a field's sign bit to bit 31, and the arithmetic right shift extends
    // it. The fields are 11, 11 and 10 bits wide. An x field of 0x400 is -1024, and -1024 / 1023
    // falls below -1, hence the max.
    s += "float4 UnpackNp3(uint v) {\n"
         "    int x = (int)(v << 21) >> 21;\n"
         "    int y = (int)(v << 10) >> 21;\n"
         "    int z = (int)v >> 22;\n"
         "    return float4(max(float3(x / 1023.0, y / 1023.0, z / 511.0), -1), 1);\n"
         "}\n";
  }
  s += "VOut main(VRaw ri) {\n";
  s += "    VIn i;\n";
  for (int r = 0; r < 16; ++r) {
    if (!(input_mask & (1u << r))) continue;
    switch (ConversionCode(conversions, r)) {
      case 1:
        s += F("    i.v%d = float4(ri.v%d.xyz, 1);\n", r, r);
        break;
      case 2:
        s += F("    i.v%d = float4(ri.v%d);\n", r, r);
        break;
      case 3:
        s += F("    i.v%d = float4(float3(ri.v%d.xyz), 1);\n", r, r);
        break;
      case 4:
        s += F("    i.v%d = UnpackNp3(ri.v%d);\n", r, r);
        break;
      case 5:
        // The third component moves to w and z becomes 0, so (2, 4, 8) reads as (2, 4, 0, 8).
        s += F("    i.v%d = float4(ri.v%d.xy, 0, ri.v%d.z);\n", r, r, r);
        break;
      default:
        s += F("    i.v%d = ri.v%d;\n", r, r);
        break;
    }
  }
  // Gives the placeholder a value so that i is fully initialised.
  if (input_mask == 0) s += "    i.unused = 0;\n";
  return s;
}

std::string VertexPrologue() {
  std::string s = "    int a0 = 0;\n";
  s += "    // precise: EQUAL depth passes need bit exact positions\n";
  s += "    precise float4 ";
  // Declares R0 to R11 and oPos in one statement, so precise covers them all. Reads and writes of
  // register 12 in a vertex program go to oPos.
  for (int r = 0; r < 12; ++r) s += F("R%d = 0, ", r);
  s += "oPos = 0;\n";
  // A register the program never writes keeps these defaults, as do lanes left out of its write
  // masks.
  s += "    float4 oD0 = float4(0, 0, 0, 1), oB0 = float4(0, 0, 0, 1);\n";
  s += "    float4 oD1 = 0, oB1 = 0;\n";
  s += "    float4 oFog = 0, oPts = 1;\n";
  s += "    float4 oT0 = float4(0, 0, 0, 1), oT1 = float4(0, 0, 0, 1), "
       "oT2 = float4(0, 0, 0, 1), oT3 = float4(0, 0, 0, 1);\n";
  return s;
}

// With surf.xy 640 by 480, x 320 maps to 0, while y 0 maps to 1 and y 480 to -1 because the axis
// flips. xyz is then multiplied by w to cancel the hardware's perspective divide. A w of 0 becomes
// 1, and magclamp bounds the magnitude of other values while keeping their sign.
std::string ScreenEpilogue() {
  return "    VOut o;\n"
         "    precise float4 p = oPos;\n"
         "    p.w = p.w == 0 ? 1 : magclamp(p.w);\n"
         "    // Full-screen passes drawn half a pixel up-left for the console's integer pixel\n"
         "    // centres stop half a pixel short of the far edges with the host's pixel centres,\n"
         "    // which at a raised resolution leaves the last host columns and rows undrawn.\n"
         "    // A point stays where it is: moving it out would leave the target.\n"
         "    if (surf.w == 0 && abs(p.x - (surf.x - 0.5)) < 1e-3) p.x = surf.x;\n"
         "    if (surf.w == 0 && abs(p.y - (surf.y - 0.5)) < 1e-3) p.y = surf.y;\n"
         "    precise float4 q;\n"
         "    q.x = p.x * 2 / surf.x - 1;\n"
         "    q.y = 1 - p.y * 2 / surf.y;\n"
         "    q.z = p.z * surf.z;\n"
         "    q.xyz *= p.w;\n"
         "    q.w = p.w;\n"
         "    o.pos = q;\n"
         "    o.d0 = saturate(oD0);\n"
         "    o.d1 = saturate(oD1);\n"
         "    o.b0 = saturate(oB0);\n"
         "    o.b1 = saturate(oB1);\n"
         "    o.tc0 = oT0;\n"
         "    o.tc1 = oT1;\n"
         "    o.tc2 = oT2;\n"
         "    o.tc3 = oT3;\n"
         "    o.fogamt = fogfactor(oFog.x);\n"
         "    return o;\n"
         "}\n";
}

}  // namespace gpu::hlsl
