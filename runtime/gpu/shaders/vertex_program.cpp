// Translation of the console's vertex programs: 128-bit instructions that
// drive a vector multiply-add unit and a scalar unit in parallel.
#include <string>
#include <vector>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/text.h"
#include "runtime/gpu/shaders/vertex_parts.h"

namespace gpu {
namespace {

using hlsl::F;

// One instruction; w[0] carries nothing the translation needs.
struct Tok {
  unsigned w[4];
  // A field must lie within one word and be narrower than 32 bits; Bits(1, 25, 3) is (w[1] >> 25)
  // & 7.
  unsigned Bits(int word, int lo, int count) const { return (w[word] >> lo) & ((1u << count) - 1); }
};

// The values are the encoded opcodes, so the order is fixed; kArl has to be 13.
enum Mac : unsigned {
  kMacNone,
  kMov,
  kMul,
  kAdd,
  kMad,
  kDp3,
  kDph,
  kDp4,
  kDst,
  kMin,
  kMax,
  kSlt,
  kSge,
  kArl
};
// Also encoded values. Src tests the range kRcp to kLog, so those must stay adjacent.
enum Ilu : unsigned { kIluNone, kIMov, kRcp, kRcc, kRsq, kExp, kLog, kLit };

// Lanes of a 4-bit mask, bit 3 being x.
std::string MaskLanes(unsigned mask) {
  // Mask 9 gives "xw".
  std::string s;
  for (int lane = 0; lane < 4; ++lane)
    if (mask & (8u >> lane)) s += "xyzw"[lane];
  return s;
}

// Indexed by the 4-bit output address; an empty name makes Instruction drop the write.
const char* const kOut[16] = {"oPos", "",    "",    "oD0", "oD1", "oFog", "oPts", "oB0",
                              "oB1",  "oT0", "oT1", "oT2", "oT3", "",     "",     ""};

// Builds the text of operand 0, 1 or 2 from its negate, register, source kind and swizzle fields.
// The swizzle holds two bits per lane with x highest, so 0x1B is the identity .xyzw.
std::string Src(const Tok& t, int which, unsigned short input_mask) {
  unsigned neg, reg, mux, lanes[4];
  if (which == 0) {
    neg = t.Bits(1, 8, 1);
    for (int l = 0; l < 4; ++l) lanes[l] = t.Bits(1, 6 - 2 * l, 2);
    reg = t.Bits(2, 28, 4);
    mux = t.Bits(2, 26, 2);
  } else if (which == 1) {
    neg = t.Bits(2, 25, 1);
    for (int l = 0; l < 4; ++l) lanes[l] = t.Bits(2, 23 - 2 * l, 2);
    reg = t.Bits(2, 13, 4);
    mux = t.Bits(2, 11, 2);
  } else {
    neg = t.Bits(2, 10, 1);
    for (int l = 0; l < 4; ++l) lanes[l] = t.Bits(2, 8 - 2 * l, 2);
    // The third operand's register number straddles two words: its upper two bits end word 2 and
    // its lower two begin word 3.
    reg = (t.Bits(2, 0, 2) << 2) | t.Bits(3, 30, 2);
    mux = t.Bits(3, 28, 2);
    // The scalar unit reads one lane: the one x selects.
    unsigned ilu = t.Bits(1, 25, 3);
    if (ilu >= kRcp && ilu <= kLog) lanes[1] = lanes[2] = lanes[3] = lanes[0];
  }
  std::string r;
  if (mux == 2) {
    // The instruction has a single input register field, shared by whichever operands select an
    // input. The constant index below is shared in the same way.
    unsigned v = t.Bits(1, 9, 4);
    if (input_mask & (1u << v))
      r = F("i.v%u", v);
    else  // a missing diffuse colour reads white, anything else (0, 0, 0, 1)
      r = v == 3 ? "float4(1,1,1,1)" : "float4(0,0,0,1)";
  } else if (mux == 1) {
    r = reg == 12 ? "oPos" : F("R%u", reg);
  } else {
    unsigned index = t.Bits(1, 13, 8);
    // The clamp keeps a relative index inside c[192]: a0 of -5 with index 3 reads c[0].
    r = t.Bits(3, 1, 1) ? F("c[clamp(a0 + %u, 0, 191)]", index) : F("c[%u]", index);
  }
  return F("(%s(%s).%c%c%c%c)", neg ? "-" : "", r.c_str(), "xyzw"[lanes[0]], "xyzw"[lanes[1]],
           "xyzw"[lanes[2]], "xyzw"[lanes[3]]);
}

// Add takes operands a and c, not b. Dot products are spread over four lanes so that any write
// mask can pick from them.
std::string MacExpr(unsigned mac, const std::string& a, const std::string& b,
                    const std::string& c) {
  switch (mac) {
    case kMov:
    case kArl:
      return a;
    case kMul:
      return "mac_mul(" + a + ", " + b + ")";
    case kAdd:
      return "(" + a + " + " + c + ")";
    case kMad:
      return "(mac_mul(" + a + ", " + b + ") + " + c + ")";
    case kDp3:
      return "dot(" + a + ".xyz, " + b + ".xyz).xxxx";
    case kDph:
      return "dot(float4(" + a + ".xyz, 1), " + b + ").xxxx";
    case kDp4:
      return "dot(" + a + ", " + b + ").xxxx";
    case kDst:
      return "float4(1, " + a + ".y * " + b + ".y, " + a + ".z, " + b + ".w)";
    case kMin:
      return "min(" + a + ", " + b + ")";
    case kMax:
      return "max(" + a + ", " + b + ")";
    case kSlt:
      return "(float4)(" + a + " < " + b + ")";
    case kSge:
      return "(float4)(" + a + " >= " + b + ")";
    default:
      return "(float4)0";
  }
}

std::string IluExpr(unsigned ilu, const std::string& c) {
  switch (ilu) {
    case kIMov:
      return c;
    case kRcp:
      return "ilu_rcp(" + c + ".x)";
    case kRcc:
      return "ilu_rcc(" + c + ".x)";
    case kRsq:
      return "ilu_rsq(" + c + ".x)";
    case kExp:
      return "ilu_exp(" + c + ".x)";
    case kLog:
      return "ilu_log(" + c + ".x)";
    // Instruction skips kIluNone, so the opcode left for this case is kLit.
    default:
      return "ilu_lit(" + c + ")";
  }
}

// "dst.lanes = src.lanes;", dropped for an empty mask or a register past oPos.
std::string TempWrite(unsigned reg, unsigned mask, const char* src) {
  if (mask == 0 || reg > 12) return "";
  std::string dst = reg == 12 ? "oPos" : F("R%u", reg);
  std::string lanes = MaskLanes(mask);
  return F("        %s.%s = %s.%s;\n", dst.c_str(), lanes.c_str(), src, lanes.c_str());
}

// Both results go into mr and ir before any register is written, so the two units read the values
// from before the instruction. The braces let every instruction reuse those names.
std::string Instruction(const Tok& t, unsigned short input_mask) {
  const unsigned ilu = t.Bits(1, 25, 3), mac = t.Bits(1, 21, 4);
  const std::string a = Src(t, 0, input_mask), b = Src(t, 1, input_mask), c = Src(t, 2, input_mask);
  std::string s = "    {\n";
  if (mac != kMacNone) s += "        precise float4 mr = " + MacExpr(mac, a, b, c) + ";\n";
  if (ilu != kIluNone) s += "        precise float4 ir = " + IluExpr(ilu, c) + ";\n";

  const unsigned r = t.Bits(3, 20, 4);
  // The address load writes a0 alone; its temporary write mask is ignored.
  if (mac == kArl) {
    s += "        a0 = mac_arl(mr.x);\n";
  } else if (mac != kMacNone && !(ilu != kIluNone && r == 1)) {
    s += TempWrite(r, t.Bits(3, 24, 4), "mr");  // with both units busy, R1 is the scalar's
  }
  // Paired with the vector unit, the scalar result goes to R1 whatever r says: with r 4, mr goes
  // to R4 and ir to R1. Alone, it goes to r.
  if (ilu != kIluNone) s += TempWrite(mac != kMacNone ? 1 : r, t.Bits(3, 16, 4), "ir");

  const unsigned out_mask = t.Bits(3, 12, 4);
  if (out_mask != 0 && t.Bits(3, 11, 1)) {
    const bool scalar = t.Bits(3, 2, 1);
    // src is null when the selected unit has no result to give, and the output write is dropped.
    const char* src = scalar ? (ilu != kIluNone ? "ir" : nullptr)
                             : (mac != kMacNone && mac != kArl ? "mr" : nullptr);
    const char* dst = kOut[t.Bits(3, 3, 4)];
    if (src && *dst) {
      std::string lanes = MaskLanes(out_mask);
      // The epilogue reads fog from oFog.x, so the lanes are packed to the front: a mask of w
      // alone becomes oFog.x = mr.x.
      if (std::string(dst) == "oFog") lanes = std::string("xyzw").substr(0, lanes.size());
      s += F("        %s.%s = %s.%s;\n", dst, lanes.c_str(), src, lanes.c_str());
    }
  }
  s += "    }\n";
  return s;
}

}  // namespace

std::string VertexProgramHlsl(const std::vector<unsigned>& tokens, unsigned short input_mask,
                              unsigned long long conversions) {
  std::string s = hlsl::Common();
  s += hlsl::VertexSupport();
  s += hlsl::VsInputs(input_mask, conversions);
  s += hlsl::VertexPrologue();
  // A trailing group of fewer than four words is ignored: 10 words hold two instructions.
  for (size_t i = 0; 4 * i + 3 < tokens.size(); ++i) {
    Tok t{{tokens[4 * i], tokens[4 * i + 1], tokens[4 * i + 2], tokens[4 * i + 3]}};
    if (t.Bits(1, 21, 4) != kMacNone || t.Bits(1, 25, 3) != kIluNone)
      s += Instruction(t, input_mask);
    // Tested after translation, so the instruction carrying the end bit still runs, and an idle
    // one can end the program too.
    if (t.Bits(3, 0, 1)) break;
  }
  s += hlsl::ScreenEpilogue();
  return s;
}

}  // namespace gpu
