// Every generated shader of a corpus of keys must compile to SPIR-V, in
// spellings every HLSL compiler reads. The corpus walks every instruction of the vertex program
// format, every combiner input mapping and output, every fixed stage operation and argument,
// lighting, fog inputs, coordinate generation and the utility shaders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gpu/shaders/compile.h"
#include "runtime/gpu/shaders/generate.h"
#include "tests/shaders/hlsl_spelling.h"
#include "tests/shaders/vertex_program_builder.h"

namespace {

using gpu::FixedKey;
using gpu::PixelKey;
using gpu::ShaderStage;
using gpu::TexInfo;
using namespace shaders_test;

struct Entry {
  std::string name;
  std::string text;
  ShaderStage stage;
};

class Corpus {
 public:
  void Add(std::string name, std::string text, ShaderStage stage) {
    entries_.push_back({std::move(name), std::move(text), stage});
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// ---- vertex programs ----

Instr Mac(unsigned op, unsigned r = 2) {
  Instr i;
  i.mac = op;
  i.a = Temp(1);
  i.b = Const();
  i.constant = 40;
  i.c = Input();
  i.input = 4;
  i.mac_mask = 0xF;
  i.r = r;
  return i;
}

Instr Ilu(unsigned op, unsigned r = 3) {
  Instr i;
  i.ilu = op;
  i.c = Temp(0);
  i.c.swizzle = {2, 1, 0, 3};
  i.ilu_mask = 0xF;
  i.r = r;
  return i;
}

Instr WritePosition() {
  Instr i;
  i.mac = 1;
  i.a = Temp(2);
  i.out_mask = 0xF;
  i.out_addr = 0;
  i.final = 1;
  return i;
}

void AddVertexPrograms(Corpus& corpus) {
  auto add = [&](const std::string& name, std::vector<unsigned> tokens, unsigned short mask,
                 unsigned long long conversions = 0) {
    corpus.Add("vp " + name, gpu::VertexProgramHlsl(tokens, mask, conversions),
               ShaderStage::kVertex);
  };
  for (unsigned op = 1; op < 16; ++op)
    add("mac " + std::to_string(op), Program({Mac(op), WritePosition()}), 0x0011);
  for (unsigned op = 1; op < 8; ++op) {
    add("ilu " + std::to_string(op), Program({Ilu(op), WritePosition()}), 0x0001);
    Instr both = Mac(7, 1);
    both.ilu = op;
    both.ilu_mask = 0x8;
    both.out_mask = 0x3;
    both.out_addr = 9;
    both.out_src = op & 1;
    add("mac+ilu " + std::to_string(op), Program({both, WritePosition()}), 0x0001);
  }
  // Every output address from both units, every mask.
  for (unsigned addr = 0; addr < 16; ++addr) {
    Instr i = Mac(3, 4);
    i.ilu = 2;
    i.ilu_mask = 0x3;
    i.out_mask = addr;  // a different mask each time
    i.out_addr = addr;
    i.out_src = addr & 1;
    Instr bank0 = i;
    bank0.out_bank = 0;
    add("output " + std::to_string(addr), Program({i, bank0, WritePosition()}), 0x0011);
  }
  // Sources: negations, swizzles, every mux, relative constants after ARL,
  // temporary 12, absent inputs.
  {
    Instr arl = Mac(13);
    arl.a = Input();
    arl.input = 5;
    Instr rel = Mac(4, 7);
    rel.relative = 1;
    rel.constant = 250;
    rel.a.neg = 1;
    rel.a.swizzle = {3, 2, 1, 0};
    rel.b.neg = 1;
    rel.b.mux = 3;
    rel.c.neg = 1;
    rel.c.swizzle = {1, 1, 0, 0};
    Instr pos = Mac(1, 12);
    pos.a = Temp(12);
    Instr all_temps = Mac(10, 11);
    all_temps.a = Temp(11);
    all_temps.b = Temp(10);
    all_temps.c = Temp(9);
    add("sources", Program({arl, rel, pos, all_temps, WritePosition()}), 0x0009);
    add("sources absent", Program({arl, rel, pos, WritePosition()}), 0x0000);
  }
  // Conversions of every code, masks with and without inputs.
  add("no inputs", Program({WritePosition()}), 0);
  add("no inputs converted", Program({WritePosition()}), 0, 0x1);
  for (unsigned code = 0; code < 7; ++code) {
    unsigned long long conversions = static_cast<unsigned long long>(code) << 12 | 1ull << 4 * 9;
    add("conversion " + std::to_string(code), Program({Mac(1), WritePosition()}), 0x0219,
        conversions);
  }
  add("all conversions", Program({Mac(1), WritePosition()}), 0xFFFF, 0x5432105432105432ull);
  add("empty", {}, 0x0001);
}

// ---- fixed-function vertex shaders ----

void AddFixedVertex(Corpus& corpus) {
  auto add = [&](const std::string& name, unsigned short mask, bool pre, const FixedKey& key,
                 unsigned long long conversions = 0) {
    corpus.Add("ff " + name, gpu::FixedVertexHlsl(mask, pre, conversions, key),
               ShaderStage::kVertex);
    corpus.Add("ff quad " + name, gpu::QuadHlsl(gpu::FixedVertexHlsl(mask, pre, conversions, key)),
               ShaderStage::kVertex);
  };
  FixedKey key{};
  add("unlit", 0x0001, false, key);
  add("unlit colours fog", 0x003D, false, key);
  add("pretransformed", 0x0219, true, key);
  add("pretransformed bare", 0x0000, true, key);
  // Lighting: every light type in every slot, eight lights, the flags.
  for (unsigned type = 1; type < 4; ++type) {
    key = FixedKey{};
    key.flags = FixedKey::kLighting | FixedKey::kSpecular;
    for (int i = 0; i < 8; ++i) key.lights |= type << 2 * i;
    add("eight lights of type " + std::to_string(type), 0x0005, false, key);
  }
  key.lights = 0xE4E4;  // off, point, spot, directional, ...
  for (unsigned flags = 1; flags < 16; flags += 2) {
    key.flags = flags;
    add("mixed lights flags " + std::to_string(flags), 0x0005, false, key);
  }
  // Material sources, with and without the colour registers.
  for (unsigned source = 0; source < 4; ++source) {
    key.flags = FixedKey::kLighting | FixedKey::kSpecular | source * 0x5500;
    add("material " + std::to_string(source), 0x001D, false, key);
    add("material absent " + std::to_string(source), 0x0005, false, key);
  }
  // Coordinates: every generation, transform count, supplied count, projection.
  for (unsigned gen = 0; gen < 8; ++gen)
    for (unsigned count = 0; count < 8; ++count) {
      key = FixedKey{};
      for (unsigned s = 0; s < 4; ++s)
        key.coords[s] = s | gen << 4 | count << 8 | (s & 1) << 11 | (s + 1) << 12;
      add("coords gen " + std::to_string(gen) + " count " + std::to_string(count), 0x1E05, false,
          key);
    }
  key.coords[0] = 0x2213;
  add("coords pretransformed", 0x0201, true, key, 0x1ull << 4 * 9);
  add("coords absent", 0x0001, false, key);
}

// ---- register combiners ----

PixelKey CombinerKey(unsigned stages) {
  PixelKey key{};
  key.mode = 1;
  key.control = stages | 0x11000;
  key.tex_modes = 1 | 1 << 5 | 1 << 10 | 1 << 15;
  for (TexInfo& t : key.tex_info) t.kind = TexInfo::k2D;
  return key;
}

void AddCombiners(Corpus& corpus) {
  auto add = [&](const std::string& name, const PixelKey& key) {
    corpus.Add("ps " + name, gpu::PixelHlsl(key), ShaderStage::kPixel);
  };
  // Every register (but the final combiner's product), both channels, every
  // mapping, in both halves: 15 registers × 2 channels fill 30 of 32 inputs.
  for (unsigned mapping = 0; mapping < 8; ++mapping) {
    PixelKey key = CombinerKey(8);
    for (int slot = 0; slot < 32; ++slot) {
      unsigned reg = (slot / 2) % 15, alpha = slot & 1;
      unsigned byte = reg | alpha << 4 | mapping << 5;
      int stage = slot / 4, lane = slot % 4;
      key.rgb_in[stage] |= byte << 8 * lane;
      key.alpha_in[stage] |= byte << 8 * lane;
      key.rgb_out[stage] = 12 | 13 << 4 | 8 << 8;
      key.alpha_out[stage] = 13 | 12 << 4 | 9 << 8;
    }
    add("inputs mapping " + std::to_string(mapping), key);
  }
  // Every output form: destinations, dot products, mux, mapping, blue to alpha.
  for (unsigned variant = 0; variant < 16; ++variant) {
    PixelKey key = CombinerKey(8);
    if (variant & 1) key.control |= 0x100;
    for (unsigned s = 0; s < 8; ++s) {
      unsigned dst = (variant + s) % 16;
      unsigned flags = ((variant + s) & 7) << 12 | ((s + variant) % 8) << 15 | (s & 3) << 18;
      key.rgb_in[s] = 0x04080C0D - (s & 1);
      key.alpha_in[s] = 0x14181C1D;
      key.rgb_out[s] = dst | ((dst + 1) % 16) << 4 | ((dst + 2) % 16) << 8 | flags;
      key.alpha_out[s] = ((dst + 3) % 16) | dst << 4 | ((dst + 5) % 16) << 8 | (flags & 0x3F000);
    }
    add("outputs " + std::to_string(variant), key);
  }
  // The final combiner: every register in every input, the three settings.
  for (unsigned reg = 0; reg < 16; ++reg)
    for (unsigned settings = 0; settings < 8; ++settings) {
      PixelKey key = CombinerKey(1);
      unsigned efg_reg = reg == 15 ? 4 : reg;  // the product needs E and F before it
      unsigned byte = reg | (settings & 1) << 4 | settings << 5;
      key.final_abcd = byte * 0x01010101u;
      key.final_efg = (efg_reg << 24 | efg_reg << 16 | (reg | 0x10) << 8) | settings << 5;
      if (settings == 0 && reg != 15) add("final register " + std::to_string(reg), key);
      if (reg == 14 || reg == 15)
        add("final " + std::to_string(reg) + " settings " + std::to_string(settings), key);
    }
  {
    PixelKey key = CombinerKey(2);
    key.final_efg = 0x0400;
    add("final only g", key);
    key.alpha_kill = 0xF;
    key.two_sided = 1;
    add("alpha kill two sided", key);
  }
}

// ---- texture-stage programs ----

void AddTexturePrograms(Corpus& corpus) {
  auto add = [&](const std::string& name, const PixelKey& key) {
    corpus.Add("ps tex " + name, gpu::PixelHlsl(key), ShaderStage::kPixel);
  };
  const TexInfo kinds[] = {
      {TexInfo::kNone, 0, 0, 0},   {TexInfo::k2D, 0, 0, 0},
      {TexInfo::k2D, 1, 0, 0},     {TexInfo::k2D, 0, 0, TexInfo::kSpread},
      {TexInfo::kVolume, 0, 0, 0}, {TexInfo::kCube, 0, 0, 0},
  };
  // Modes that need only the stage itself (and t0 for the dependent ones),
  // at stages 1..3 after a sampling stage 0.
  for (unsigned mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 15u, 16u, 17u, 18u, 31u})
    for (size_t k = 0; k < std::size(kinds); ++k) {
      // Each combination at one of stages 1..3, in turn.
      const int stage = 1 + static_cast<int>((k + mode) % 3);
      PixelKey key = CombinerKey(1);
      key.tex_modes = 1 | mode << 5 * stage;
      key.tex_info[stage] = kinds[k];
      key.compare_mode = 0x9 << 4 * stage;
      key.alpha_kill = 1u << stage;
      add("mode " + std::to_string(mode) + " kind " + std::to_string(k) + " stage " +
              std::to_string(stage),
          key);
    }
  // Depth textures in the projected and cube modes the key turns into 2.
  for (unsigned compare : {1u, 2u}) {
    PixelKey key = CombinerKey(1);
    key.tex_modes = 2 | 2 << 5;
    key.tex_info[0] = {TexInfo::k2D, 0, static_cast<uint8_t>(compare), 0};
    key.tex_info[1] = {TexInfo::k2D, 1, static_cast<uint8_t>(compare), 0};
    add("depth " + std::to_string(compare), key);
  }
  // Dot-product chains with every mapping field (4 and above read alike) and source.
  for (unsigned kind : {1u, 4u, 5u})
    for (unsigned mapping : {0u, 1u, 2u, 3u, 4u, 13u}) {
      const unsigned dm = mapping | ((mapping + 1) % 16) << 4 | ((mapping + 2) % 16) << 8;
      struct Chain {
        const char* name;
        unsigned modes;
      } chains[] = {
          {"9", 1 | 10 << 5 | 9 << 10 | 1 << 15},    {"11", 1 | 10 << 5 | 11 << 10 | 1 << 15},
          {"12", 1 | 10 << 5 | 10 << 10 | 12 << 15}, {"13", 1 | 10 << 5 | 10 << 10 | 13 << 15},
          {"14", 1 | 10 << 5 | 17 << 10 | 14 << 15},
      };
      for (const Chain& chain : chains) {
        PixelKey key = CombinerKey(1);
        key.tex_modes = chain.modes;
        key.dot_mapping = dm;
        // Sources are earlier stages; stage 2's mode 11 already reads stage 3's source.
        const unsigned p3 = chain.name == std::string("11") ? (mapping >> 1) & 1 : mapping % 3;
        key.input_texture = (mapping & 1) << 16 | p3 << 20;
        for (int s = 1; s < 4; ++s)
          key.tex_info[s].kind = static_cast<uint8_t>(kind == 4 ? 2 : kind == 5 ? 3 : 1);
        add(std::string("dot ") + chain.name + " kind " + std::to_string(kind) + " map " +
                std::to_string(mapping),
            key);
      }
    }
}

// ---- fixed texture stages ----

void AddFixedStages(Corpus& corpus) {
  auto add = [&](const std::string& name, const PixelKey& key) {
    corpus.Add("ps ff " + name, gpu::PixelHlsl(key), ShaderStage::kPixel);
    corpus.Add("ps ff quad " + name, gpu::QuadHlsl(gpu::PixelHlsl(key)), ShaderStage::kPixel);
  };
  // Every operation in both halves, over a spread of arguments.
  for (unsigned op = 0; op < 28; ++op) {
    PixelKey key{};
    for (int s = 0; s < 4; ++s) {
      unsigned arg = (op + s) % 6;
      key.stages[s] = {s == 0 ? std::max(op, 2u) : op,
                       arg | 0x10 * (s & 1),
                       (arg + 1) % 6 | 0x20 * (s >> 1),
                       (arg + 2) % 6,
                       op,
                       (arg + 3) % 6,
                       arg | 0x30,
                       (arg + 4) % 16,
                       s == 2 ? 5u : 1u};
      key.tex_info[s].kind = TexInfo::k2D;
    }
    add("op " + std::to_string(op), key);
  }
  // Every argument register and modifier in each position.
  for (unsigned arg = 0; arg < 64; ++arg) {
    PixelKey key{};
    key.stages[0] = {23, arg, arg ^ 0x10, arg ^ 0x20, 23, arg, arg ^ 0x30, arg, 1};
    key.stages[1] = {24, arg, 1, arg, 24, 0, arg, arg, 5};
    key.tex_info[0].kind = TexInfo::k2D;
    add("arg " + std::to_string(arg), key);
  }
  // Fetch forms.
  const TexInfo kinds[] = {
      {TexInfo::kNone, 0, 0, 0},   {TexInfo::k2D, 0, 0, 0},
      {TexInfo::k2D, 1, 0, 0},     {TexInfo::k2D, 0, 0, TexInfo::kSpread},
      {TexInfo::k2D, 0, 1, 0},     {TexInfo::k2D, 1, 2, 0},
      {TexInfo::kVolume, 1, 0, 0}, {TexInfo::kCube, 0, 0, 0},
  };
  for (size_t k = 0; k < std::size(kinds); ++k)
    for (unsigned projected : {0u, 0xFu}) {
      PixelKey key{};
      for (int s = 0; s < 4; ++s) {
        key.stages[s] = {4, 2, 1, 0, 4, 2, 1, 0, 1};
        key.tex_info[s] = kinds[(k + s) % std::size(kinds)];
      }
      key.projected = projected;
      key.alpha_kill = 0xA;
      key.two_sided = projected & 1;
      add("fetch " + std::to_string(k) + " projected " + std::to_string(projected), key);
    }
  add("disabled", PixelKey{});
}

// Compiles every entry and checks its spellings; reports the first few
// failures in full.
void ExpectAllCompile(const Corpus& corpus) {
  int failures = 0, misspelt = 0;
  for (const Entry& e : corpus.entries()) {
    auto result = gpu::CompileHlsl(e.text, e.stage);
    if (!result.ok() && ++failures <= 5)
      ADD_FAILURE() << e.name << ":\n" << result.error << "\n" << e.text;
    const std::vector<std::string> faults = SpellingFaults(e.text);
    if (!faults.empty() && ++misspelt <= 5)
      ADD_FAILURE() << e.name << ": " << faults.front() << " (" << faults.size() << " in all)";
  }
  EXPECT_EQ(failures, 0) << "of " << corpus.entries().size() << " shaders";
  EXPECT_EQ(misspelt, 0) << "of " << corpus.entries().size() << " shaders";
}

// The spelling check itself finds what a strict compiler refuses, and only that.
TEST(Corpus, TheSpellingCheckFindsWordsOfTheLanguageAndPrintedInfinities) {
  const struct {
    const char* text;
    size_t faults;
  } cases[] = {
      {"void f(float a) {\n    bool pass = a > 0;\n    if (!pass) discard;\n}\n", 1},
      {"float4 g(float4 v) { float a = v.x, point = v.y; return a + point; }\n", 1},
      {"struct S { float4 line : TEXCOORD0; };\n", 1},
      {"float h(float4 v) { return v.sample; }\n", 1},
      {"float k() { float inf = 1.#INF; return -1.#INF + inf; }\n", 2},
      {"// a comment may say pass, point and 1.#INF\n"
       "precise float4 keep = 0, e = asfloat(0x7f800000u);\n"
       "void main(point VOut v[1], inout TriangleStream<VOut> strip) {}\n"
       "Texture2D<float> tex0 : register(t0);\n"
       "int n = (int)round(1e-3), m = max(n, 2);\n",
       0},
  };
  for (const auto& c : cases) EXPECT_EQ(SpellingFaults(c.text).size(), c.faults) << c.text;
}

// Split in four so that the parts run side by side.
TEST(Corpus, VertexProgramsCompile) {
  Corpus corpus;
  AddVertexPrograms(corpus);
  corpus.Add("quad vp", gpu::QuadHlsl(gpu::VertexProgramHlsl({}, 1, 0)), ShaderStage::kVertex);
  corpus.Add("point", gpu::PointHlsl(), ShaderStage::kGeometry);
  ExpectAllCompile(corpus);
}

TEST(Corpus, FixedFunctionVertexShadersCompile) {
  Corpus corpus;
  AddFixedVertex(corpus);
  ExpectAllCompile(corpus);
}

TEST(Corpus, CombinerPixelShadersCompile) {
  Corpus corpus;
  AddCombiners(corpus);
  AddTexturePrograms(corpus);
  ExpectAllCompile(corpus);
}

TEST(Corpus, FixedStagePixelShadersCompile) {
  Corpus corpus;
  AddFixedStages(corpus);
  ExpectAllCompile(corpus);
}

// Keys that describe no valid console program: their text cannot compile,
// and the renderer reports them once and skips the draw.
TEST(Corpus, InvalidProgramsAreRefused) {
  Instr high_temp = Mac(1);
  high_temp.a = Temp(13);
  Instr highest_temp = Mac(1);
  highest_temp.c = Temp(15);
  highest_temp.mac = 3;  // ADD reads C
  Instr high_const = Mac(1);
  high_const.a = Const();
  high_const.constant = 200;
  PixelKey product_in_stage = CombinerKey(1);
  product_in_stage.rgb_in[0] = 0x0F040000;

  const Entry refusals[] = {
      {"temporary 13", gpu::VertexProgramHlsl(Program({high_temp}), 1, 0), ShaderStage::kVertex},
      {"temporary 15", gpu::VertexProgramHlsl(Program({highest_temp}), 1, 0), ShaderStage::kVertex},
      {"direct constant 200", gpu::VertexProgramHlsl(Program({high_const}), 1, 0),
       ShaderStage::kVertex},
      {"product register in a combiner stage", gpu::PixelHlsl(product_in_stage),
       ShaderStage::kPixel},
  };
  for (const Entry& e : refusals) {
    auto result = gpu::CompileHlsl(e.text, e.stage);
    EXPECT_FALSE(result.ok()) << e.name;
    EXPECT_NE(result.error.find("ERROR"), std::string::npos) << e.name << ": " << result.error;
  }
}

}  // namespace
