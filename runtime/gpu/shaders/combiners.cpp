// The register-combiner path: up to eight combiner stages and the final
// combiner, as the pixel-shader definition words configure them.
#include <algorithm>
#include <string>

#include "runtime/gpu/shaders/pixel_parts.h"
#include "runtime/gpu/shaders/text.h"

namespace gpu::hlsl {
namespace {

// One input byte: bits 0..3 register, bit 4 alpha channel, bits 5..7 mapping.
struct In {
  unsigned reg, alpha, mapping;
  // Byte 3 is the top byte of the word. A byte of 0x3C gives register 12, the alpha channel and
  // mapping 1, which `Input` turns into `(1 - saturate(r0.aaa))` in a colour half.
  static In FromByte(unsigned word, int byte) {
    unsigned b = (word >> (8 * byte)) & 0xFF;
    return {b & 15, (b >> 4) & 1, b >> 5};
  }
};

// The working state of one generation.
class Ps {
 public:
  explicit Ps(const PixelKey& key) : key_(key) {}

  // Stages 0 to 7 are the general ones and 8 is the final combiner. The number picks the constants
  // that registers 1 and 2 read, so it must be set before any `Input` of that stage.
  void SetStage(int stage) { stage_ = stage; }
  // These bits of the low byte affect only register 14; the three bytes above hold the E, F and G
  // inputs.
  void SetFinalSettings(unsigned efg) {
    clamp_sum_ = (efg >> 7) & 1;
    invert_v1_ = (efg >> 6) & 1;
    invert_r0_ = (efg >> 5) & 1;
  }
  void SetProduct(std::string e, std::string f) {
    e_ = std::move(e);
    f_ = std::move(f);
  }
  std::string& text() { return text_; }

  std::string Input(In in, bool alpha) const {
    std::string e = Register(in.reg);
    if (alpha)
      e += in.alpha ? ".a" : ".b";  // the alpha half reads blue unless told otherwise
    else
      e += in.alpha ? ".aaa" : ".rgb";
    // With a register value of -0.5, mapping 0 gives 0, mapping 6 keeps -0.5 and mapping 7 gives
    // 0.5. Mapping 2 spreads 0..1 over -1..1, so 0.75 becomes 0.5.
    switch (in.mapping) {
      case 0:
        return "max(" + e + ", 0)";
      case 1:
        return "(1 - saturate(" + e + "))";
      case 2:
        return "(2 * max(" + e + ", 0) - 1)";
      case 3:
        return "(-2 * max(" + e + ", 0) + 1)";
      case 4:
        return "(max(" + e + ", 0) - 0.5)";
      case 5:
        return "(-max(" + e + ", 0) + 0.5)";
      case 6:
        return e;
      default:
        return "-" + e;
    }
  }

  // Output scaling, applied before the clamp in `Stage`: with mapping 4, 0.5 becomes 2 and is then
  // clamped to 1. Values 5 and 7 leave the expression unchanged, as 0 does.
  static std::string Map(const std::string& e, unsigned mapping) {
    switch (mapping) {
      case 1:
        return "(" + e + " - 0.5)";
      case 2:
        return "(" + e + " * 2)";
      case 3:
        return "((" + e + " - 0.5) * 2)";
      case 4:
        return "(" + e + " * 4)";
      case 6:
        return "(" + e + " / 2)";
      default:
        return e;
    }
  }

  // Appends the half-stage's declarations; returns its register writes.
  std::string Stage(unsigned inputs, unsigned outputs, bool alpha) {
    const char* type = alpha ? "float" : "float3";
    const char* suffix = alpha ? "a" : "c";
    const char* lanes = alpha ? "a" : "rgb";
    const std::string a = Input(In::FromByte(inputs, 3), alpha),
                      b = Input(In::FromByte(inputs, 2), alpha),
                      c = Input(In::FromByte(inputs, 1), alpha),
                      d = Input(In::FromByte(inputs, 0), alpha);
    // In the colour half `dot` yields a single number; the `float3` cast further down spreads it
    // over all three lanes.
    const std::string ab =
        (outputs & (1u << 13)) ? "dot(" + a + ", " + b + ")" : "(" + a + " * " + b + ")";
    const std::string cd =
        (outputs & (1u << 12)) ? "dot(" + c + ", " + d + ")" : "(" + c + " * " + d + ")";
    std::string sum;
    // Bit 14 replaces the sum with a choice: CD when the condition holds, AB otherwise. At r0.a =
    // 0.25 the threshold test picks AB, but the low-bit test sees 63, which is odd, and picks CD.
    if (outputs & (1u << 14)) {
      const char* cond = (key_.control & (1u << 8)) ? "r0.a >= 0.5" : "(uint(r0.a * 255) & 1) == 1";
      sum = F("((%s) ? (%s)%s : (%s)%s)", cond, type, cd.c_str(), type, ab.c_str());
    } else {
      sum = "(" + ab + " + " + cd + ")";
    }
    // The sum is built from the unscaled AB and CD, so the mapping reaches it once. With mapping
    // 6, AB = 0.8 and CD = 0.7 give 0.4, 0.35 and a sum of 0.75.
    const unsigned mapping = (outputs >> 15) & 7;
    text_ += F("%s ab%s = clamp((%s)%s, -1, 1);\n", type, suffix, type, Map(ab, mapping).c_str());
    text_ += F("%s cd%s = clamp((%s)%s, -1, 1);\n", type, suffix, type, Map(cd, mapping).c_str());
    text_ += F("%s ms%s = clamp((%s)%s, -1, 1);\n", type, suffix, type, Map(sum, mapping).c_str());

    std::string writes;
    auto write = [&](unsigned reg, const char* lane_text, const std::string& value) {
      // A destination that `Writable` doesn't know, such as register 0, drops the result.
      const char* name = Writable(reg);
      if (name) writes += F("%s.%s = %s;\n", name, lane_text, value.c_str());
    };
    // The order AB, CD, sum matters when destinations coincide: the last assignment wins.
    write((outputs >> 4) & 15, lanes, std::string("ab") + suffix);
    // Copies blue into alpha. The alpha half's writes are appended later, so they override this if
    // they name the same register.
    if (!alpha && (outputs & (1u << 19))) write((outputs >> 4) & 15, "a", "abc.b");
    write(outputs & 15, lanes, std::string("cd") + suffix);
    if (!alpha && (outputs & (1u << 18))) write(outputs & 15, "a", "cdc.b");
    write((outputs >> 8) & 15, lanes, std::string("ms") + suffix);
    return writes;
  }

 private:
  static const char* Writable(unsigned reg) {
    switch (reg) {
      case 4:
        return "v0";
      case 5:
        return "v1";
      case 8:
        return "t0";
      case 9:
        return "t1";
      case 10:
        return "t2";
      case 11:
        return "t3";
      case 12:
        return "r0";
      case 13:
        return "r1";
      default:
        return nullptr;
    }
  }

  std::string Register(unsigned reg) const {
    switch (reg) {
      case 1:
        return F("pc[%d]", FirstConstant());
      case 2:
        return F("pc[%d]", SecondConstant());
      case 3:
        return "fogin";
      case 4:
        return "v0";
      case 5:
        return "v1";
      case 8:
      case 9:
      case 10:
      case 11:
        return F("t%u", reg - 8);
      case 12:
        return "r0";
      case 13:
        return "r1";
      case 14:
        return F("%s(float4(%s.rgb + %s.rgb, 0))", clamp_sum_ ? "saturate" : "",
                 invert_v1_ ? "(1 - v1)" : "v1", invert_r0_ ? "(1 - r0)" : "r0");
      case 15:
        return "float4(" + e_ + " * " + f_ + ", 0)";
      default:
        // Unlisted registers read as zero, which also makes constants: byte 0x20 is register 0
        // with mapping 1, hence 1.
        return "float4(0,0,0,0)";
    }
  }
  int FirstConstant() const {
    if (stage_ == 8) return 16;
    // With bit 12 set each stage has its own constant, so stage 3 reads pc[6]; otherwise all
    // general stages share pc[0]. Bit 16 does the same for the odd slots.
    return (key_.control & (1u << 12)) ? 2 * stage_ : 0;
  }
  int SecondConstant() const {
    if (stage_ == 8) return 17;
    return (key_.control & (1u << 16)) ? 2 * stage_ + 1 : 1;
  }

  const PixelKey& key_;
  int stage_ = 0;
  std::string e_, f_;
  bool clamp_sum_ = false, invert_v1_ = false, invert_r0_ = false;
  std::string text_;
};

}  // namespace

std::string CombinerBody(const PixelKey& key) {
  Ps ps(key);
  // A reference into `ps`, so text appended here and by `Stage` lands in one string in call order.
  std::string& s = ps.text();
  s += TexturePrograms(key);
  for (int stage = 0; stage < 4; ++stage) {
    unsigned mode = TexMode(key, stage);
    if (((key.alpha_kill >> stage) & 1) && mode != 0 && !ModeSamplesNothing(mode))
      s += F("if (t%d.a == 0) discard;\n", stage);
  }
  s += F("float4 r0 = float4(0, 0, 0, %s), r1 = 0;\n", TexMode(key, 0) != 0 ? "t0.a" : "1");

  // Capped at 8 because stage number 8 selects the final combiner's constants.
  const unsigned stages = std::min(key.control & 0xFF, 8u);
  for (unsigned i = 0; i < stages; ++i) {
    ps.SetStage(i);
    // The braces give each stage its own scope, since every stage declares the same names, such as
    // `abc` and `msa`.
    s += "{\n";
    // Declarations of both halves come first: each reads the registers as
    // they were before the stage.
    std::string writes = ps.Stage(key.rgb_in[i], key.rgb_out[i], false);
    writes += ps.Stage(key.alpha_in[i], key.alpha_out[i], true);
    s += writes;
    s += "}\n";
  }

  // With both final words zero the result is a plain fog blend: fogin.a = 1 keeps r0's colour, 0
  // gives the fog colour.
  if (key.final_abcd == 0 && key.final_efg == 0) {
    s += "float4 outc = float4(lerp(fogin.rgb, r0.rgb, fogin.a), r0.a);\n";
    return s;
  }
  // `Input` builds its text at once, so the stage, the settings and the E*F product must be in
  // place before A to D are read; they may name registers 14 and 15.
  ps.SetStage(8);
  ps.SetFinalSettings(key.final_efg);
  ps.SetProduct(ps.Input(In::FromByte(key.final_efg, 3), false),
                ps.Input(In::FromByte(key.final_efg, 2), false));
  const std::string a = ps.Input(In::FromByte(key.final_abcd, 3), false),
                    b = ps.Input(In::FromByte(key.final_abcd, 2), false),
                    c = ps.Input(In::FromByte(key.final_abcd, 1), false),
                    d = ps.Input(In::FromByte(key.final_abcd, 0), false),
                    g = ps.Input(In::FromByte(key.final_efg, 1), true);
  s += "float4 outc;\n";
  // A blends from C to B, then D is added: A = 0.25, B = 0.8, C = 0.4 gives 0.5 + D.
  s += "outc.rgb = " + d + " + lerp(" + c + ", " + b + ", " + a + ");\n";
  s += "outc.a = " + g + ";\n";
  return s;
}

}  // namespace gpu::hlsl
