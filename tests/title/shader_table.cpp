// The vertex-shader table: 69 pairs {address of a word holding the
// declaration's address, program address} and the word after it that points
// at the handle table. The game's own shaders are data of its image; the
// title brings one of its own for every index: the drawing code's 3 x 4
// matrix, then the view's projection, the divide by w and the viewport
// constants, which gives the screen position the renderer expects. The
// particle drawers' four indices take their own vertex formats.
#include <array>
#include <utility>
#include <vector>

#include "game/effects/particle_draw.h"
#include "tests/shaders/vertex_program_builder.h"
#include "tests/title/choices.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace shaders_test;

constexpr uint32_t kSourceTable = 0x99E980;
constexpr uint32_t kShaderCount = 69;
constexpr uint32_t kHandleTablePointer = 0x99EBA8;
constexpr uint32_t kHandleTable = 0x9BEE98;

// Declaration tokens: select a stream, then a register of a data type.
constexpr uint32_t kEnd = 0xFFFFFFFF;
constexpr uint32_t Stream(uint32_t s) {
  return 0x20000000 | s;
}
constexpr uint32_t Reg(uint32_t r, uint32_t type) {
  return 0x40000000 | (type << 16) | r;
}
constexpr uint32_t kFloat4 = 0x42, kFloat3 = 0x32, kColour = 0x40, kFloat2 = 0x22;
// The overlay's vertex: x, y, z; colour; u, v (24 bytes).
constexpr unsigned kPosition = 0, kDiffuse = 3, kTexture0 = 9;
// Output registers.
constexpr unsigned kOutPosition = 0, kOutDiffuse = 3, kOutTexture0 = 9;

enum { kMov = 1, kMul = 2, kAdd = 3, kMad = 4, kDp3 = 5, kDp4 = 7, kMax = 10 };
enum { kRcp = 2, kRsq = 4 };
// Constant registers (device numbering): the drawing code's 3 x 4 matrix,
// the view's projection, the viewport scale and offset, and the ones.
constexpr unsigned kMatrix = 96, kProjection = 184, kViewportScale = 188, kViewportOffset = 189,
                   kOnes = 191;
constexpr std::array<unsigned, 4> kW{3, 3, 3, 3};

Operand Temp(unsigned reg, std::array<unsigned, 4> swizzle) {
  Operand o = shaders_test::Temp(reg);
  o.swizzle = swizzle;
  return o;
}

// dst.lane = dot(a, c[constant]), to a temporary.
Instr Dot(Operand a, unsigned input, unsigned constant, unsigned reg, unsigned lane) {
  Instr i;
  i.mac = kDp4;
  i.a = a;
  i.input = input;
  i.b = Const();
  i.constant = constant;
  i.mac_mask = 8u >> lane;
  i.r = reg;
  return i;
}

// The w lane of temporary `reg` := 1.
Instr OneInW(unsigned reg) {
  Instr i;
  i.mac = kMov;
  i.a = Const();
  i.constant = kOnes;
  i.mac_mask = 1;
  i.r = reg;
  return i;
}

// The position: the object through the matrix (w = 1), through the
// projection, divided by w, then the viewport scale and offset; the
// position's w holds 1 / w, as the screen stage expects. `object` is the
// input position (w 1 when the stream gives three floats) or a temporary.
std::vector<Instr> Position(Operand object = Input()) {
  std::vector<Instr> p;
  for (unsigned lane = 0; lane < 3; ++lane)
    p.push_back(Dot(object, kPosition, kMatrix + lane, 0, lane));
  p.push_back(OneInW(0));
  for (unsigned lane = 0; lane < 4; ++lane)
    p.push_back(Dot(shaders_test::Temp(0), 0, kProjection + lane, 1, lane));
  Instr rcp;
  rcp.ilu = kRcp;
  rcp.c = Temp(1, kW);
  rcp.ilu_mask = 1;
  rcp.r = 2;
  p.push_back(rcp);
  Instr divide;
  divide.mac = kMul;
  divide.a = shaders_test::Temp(1);
  divide.b = Temp(2, kW);
  divide.mac_mask = 0xE;
  divide.r = 1;
  p.push_back(divide);
  Instr scale;
  scale.mac = kMul;
  scale.a = shaders_test::Temp(1);
  scale.b = Const();
  scale.constant = kViewportScale;
  scale.mac_mask = 0xE;
  scale.r = 3;
  p.push_back(scale);
  Instr offset;
  offset.mac = kAdd;
  offset.a = shaders_test::Temp(3);
  offset.c = Const();
  offset.constant = kViewportOffset;
  offset.out_mask = 0xE;
  offset.out_addr = kOutPosition;
  p.push_back(offset);
  Instr w;
  w.mac = kMov;
  w.a = Temp(2, kW);
  w.out_mask = 1;
  w.out_addr = kOutPosition;
  p.push_back(w);
  return p;
}

Instr Move(unsigned input, unsigned out, unsigned mask = 0xF) {
  Instr i;
  i.mac = kMov;
  i.a = Input();
  i.input = input;
  i.out_mask = mask;
  i.out_addr = out;
  return i;
}

Instr MoveConstant(unsigned constant, unsigned out, unsigned mask = 0xF) {
  Instr i;
  i.mac = kMov;
  i.a = Const();
  i.constant = constant;
  i.out_mask = mask;
  i.out_addr = out;
  return i;
}

// The particles' positions are four floats whose w names the matrix slot
// (0, the slot of the view matrix the particle walk loads at c96, for
// particles in world space); the point itself has w 1: r4 := (x, y, z, 1).
std::vector<Instr> SlottedPosition() {
  Instr xyz;
  xyz.mac = kMov;
  xyz.a = Input();
  xyz.input = kPosition;
  xyz.mac_mask = 0xE;
  xyz.r = 4;
  std::vector<Instr> p{xyz, OneInW(4)};
  const std::vector<Instr> rest = Position(shaders_test::Temp(4));
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

// The particle drawers' vertex formats, by shader index: the position, a
// colour (else the colour the walk leaves in c31) and texture coordinates.
struct ParticleFormat {
  uint32_t index;
  bool coloured, textured;
};
namespace fx = game::effects;
constexpr ParticleFormat kParticleFormats[] = {{fx::kPlain.shader, false, false},
                                               {fx::kColoured.shader, true, false},
                                               {fx::kTexturedPlain.shader, false, true},
                                               {fx::kTexturedColoured.shader, true, true}};
constexpr unsigned kParticleColour = 31;

uint32_t Words(const std::vector<uint32_t>& words) {
  const uint32_t at = Room(4 * static_cast<uint32_t>(words.size()));
  for (size_t i = 0; i < words.size(); ++i) Put32(at + 4 * static_cast<uint32_t>(i), words[i]);
  return at;
}

// A program: the type word (with the instruction count) and the instructions.
uint32_t ProgramAt(const std::vector<Instr>& instructions) {
  std::vector<unsigned> tokens;
  for (const Instr& i : instructions) {
    const auto w = i.Encode();
    tokens.insert(tokens.end(), w.begin(), w.end());
  }
  tokens.back() |= 1;  // the last instruction ends the program
  std::vector<uint32_t> words{0x2078u | (static_cast<uint32_t>(instructions.size()) << 16)};
  words.insert(words.end(), tokens.begin(), tokens.end());
  return Words(words);
}

// Texture coordinates through the texture matrix of the material on stage
// 0 (its constants at register 64 of the game's numbering): (u, v, 0, 1)
// by the matrix's first two rows.
constexpr unsigned kStageZeroMatrix = 96 + 64;
std::vector<Instr> MatrixCoordinates() {
  std::vector<Instr> p;
  for (unsigned lane = 0; lane < 2; ++lane) {
    Instr i = Dot(Input(), kTexture0, kStageZeroMatrix + lane, 0, 0);
    i.mac_mask = 0;
    i.r = 0;
    i.out_mask = 8u >> lane;
    i.out_addr = kOutTexture0;
    p.push_back(i);
  }
  return p;
}

// A morphing mesh's position: its two key frames (streams 1 and 2) weighted
// by the register the mesh loads, r5 := v1 * c94.x + v2 * c94.y.
constexpr unsigned kKeyFrameA = 1, kKeyFrameB = 2, kKeyFrameWeights = 94;
std::vector<Instr> BlendedPosition() {
  Instr first;
  first.mac = kMul;
  first.a = Input();
  first.input = kKeyFrameA;
  first.b = Const();
  first.b.swizzle = {0, 0, 0, 0};
  first.constant = kKeyFrameWeights;
  first.mac_mask = 0xE;
  first.r = 5;
  Instr second;
  second.mac = kMad;
  second.a = Input();
  second.input = kKeyFrameB;
  second.b = Const();
  second.b.swizzle = {1, 1, 1, 1};
  second.constant = kKeyFrameWeights;
  second.c = shaders_test::Temp(5);
  second.mac_mask = 0xE;
  second.r = 5;
  std::vector<Instr> p{first, second, OneInW(5)};
  const std::vector<Instr> rest = Position(shaders_test::Temp(5));
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

// One vector instruction into a temporary: dst.mask = op(a, b, c).
Instr Vector(unsigned op, Operand a, Operand b, Operand c, unsigned reg, unsigned mask) {
  Instr i;
  i.mac = op;
  i.a = a;
  i.b = b;
  i.c = c;
  i.mac_mask = mask;
  i.r = reg;
  return i;
}
// The same instruction with one constant or input register read.
Instr Vector(unsigned op, Operand a, Operand b, Operand c, unsigned reg, unsigned mask,
             unsigned constant, unsigned input = 0) {
  Instr i = Vector(op, a, b, c, reg, mask);
  i.constant = constant;
  i.input = input;
  return i;
}
Operand Lane(Operand o, unsigned lane) {
  o.swizzle = {lane, lane, lane, lane};
  return o;
}
Operand Negated(Operand o) {
  o.neg = 1;
  return o;
}
// temp.mask = 1 / sqrt(temp.x).
Instr ReciprocalRoot(unsigned reg, unsigned mask) {
  Instr i;
  i.ilu = kRsq;
  i.c = Lane(shaders_test::Temp(reg), 0);
  i.ilu_mask = mask;
  i.r = reg;
  return i;
}
constexpr unsigned kX = 8, kXyz = 0xE, kAll = 0xF;
// The shader the effect objects select, the lens flare's among them.
constexpr uint32_t kScreenFlareShader = 1;

// The distance from the eye to the eye-space point in r0 into the fog
// output, which the fog table reads: r10.x = |r0|.
constexpr unsigned kOutFog = 5;
std::vector<Instr> FogDistance() {
  std::vector<Instr> p;
  p.push_back(Vector(kDp3, shaders_test::Temp(0), shaders_test::Temp(0), {}, 10, kX));
  Instr root = ReciprocalRoot(10, 0);
  root.ilu_mask = kAll;
  root.r = 11;
  root.c = Lane(shaders_test::Temp(10), 0);
  p.push_back(root);
  Instr out = Vector(kMul, shaders_test::Temp(10), Lane(shaders_test::Temp(11), 0), {}, 0, 0);
  out.out_mask = kX;
  out.out_addr = kOutFog;
  p.push_back(out);
  return p;
}

// A lit vertex: its normal through the normal matrix the mesh loads with
// its transform (c0..c2), normalised; the ambient colour (c32) plus, for
// each of the first four lights' registers (c34 + 5u: the eye-space
// position in the first, the colour in the fifth), the colour times the
// cosine between the normal and the way to the light; the surface's colour
// times that sum, its alpha kept. Unused light slots hold zero colours.
// The game's colour registers hold a colour's components in the order the
// vertex colour arrives (red, green, blue, alpha). The
// surface's normal and colour come from the vertex (its normal in v2), or,
// for a mesh of one colour, the normal from the vertex colour (each
// component 0..1 standing for -1..1) and the colour from the model's first
// draw colour (c30).
constexpr unsigned kNormal = 2, kNormalMatrix = 0, kDrawColour = 30, kAmbient = 32,
                   kFirstLight = 34, kLightRegisters = 5, kLitLights = 4;
enum class Surface { kVertexNormal, kColourNormal };
std::vector<Instr> Lighting(Surface surface) {
  using shaders_test::Temp;
  std::vector<Instr> p;
  if (surface == Surface::kVertexNormal) {
    for (unsigned lane = 0; lane < 3; ++lane)
      p.push_back(Vector(kDp3, Input(), Const(), {}, 4, 8u >> lane, kNormalMatrix + lane, kNormal));
  } else {
    // r5 = 2 v3 - 1, then through the normal matrix.
    p.push_back(Vector(kAdd, Input(), {}, Input(), 5, kXyz, 0, kDiffuse));
    p.push_back(Vector(kAdd, Temp(5), {}, Negated(Const()), 5, kXyz, kOnes));
    for (unsigned lane = 0; lane < 3; ++lane)
      p.push_back(Vector(kDp3, Temp(5), Const(), {}, 4, 8u >> lane, kNormalMatrix + lane));
  }
  p.push_back(Vector(kDp3, Temp(4), Temp(4), {}, 5, kX));
  p.push_back(ReciprocalRoot(5, kX));
  p.push_back(Vector(kMul, Temp(4), Lane(Temp(5), 0), {}, 4, kXyz));
  // r6 = 0 (ones minus ones); r7 = the ambient colour.
  p.push_back(Vector(kAdd, Const(), {}, Negated(Const()), 6, kAll, kOnes));
  p.push_back(Vector(kMov, Const(), {}, {}, 7, kAll, kAmbient));
  for (unsigned u = 0; u < kLitLights; ++u) {
    const unsigned light = kFirstLight + kLightRegisters * u;
    p.push_back(Vector(kAdd, Const(), {}, Negated(Temp(0)), 8, kXyz, light));
    p.push_back(Vector(kDp3, Temp(8), Temp(8), {}, 9, kX));
    p.push_back(ReciprocalRoot(9, kX));
    p.push_back(Vector(kMul, Temp(8), Lane(Temp(9), 0), {}, 8, kXyz));
    p.push_back(Vector(kDp3, Temp(8), Temp(4), {}, 9, kX));
    p.push_back(Vector(kMax, Temp(9), Temp(6), {}, 9, kX));
    p.push_back(Vector(kMad, Const(), Lane(Temp(9), 0), Temp(7), 7, kAll, light + 4));
  }
  const Operand sum = Temp(7);
  if (surface == Surface::kVertexNormal) {
    Instr colour = Vector(kMul, sum, Input(), {}, 0, 0, 0, kDiffuse);
    colour.out_mask = kXyz;
    colour.out_addr = kOutDiffuse;
    p.push_back(colour);
    p.push_back(Move(kDiffuse, kOutDiffuse, 1));
  } else {
    Instr colour = Vector(kMul, sum, Const(), {}, 0, 0, kDrawColour);
    colour.out_mask = kXyz;
    colour.out_addr = kOutDiffuse;
    p.push_back(colour);
    Instr alpha = Vector(kMov, Const(), {}, {}, 0, 0, kDrawColour);
    alpha.out_mask = 1;
    alpha.out_addr = kOutDiffuse;
    p.push_back(alpha);
  }
  return p;
}

}  // namespace

void WriteShaderTable() {
  auto append = [](std::vector<Instr>& to, const std::vector<Instr>& more) {
    to.insert(to.end(), more.begin(), more.end());
  };
  const uint32_t declaration = Words(
      {Stream(0), Reg(kPosition, kFloat3), Reg(kDiffuse, kColour), Reg(kTexture0, kFloat2), kEnd});
  const uint32_t declaration_word = Words({declaration});
  std::vector<Instr> program = Position();
  program.push_back(Move(kDiffuse, kOutDiffuse));
  program.push_back(Move(kTexture0, kOutTexture0));
  append(program, FogDistance());
  const uint32_t world = ProgramAt(program);
  std::array<std::pair<uint32_t, uint32_t>, kShaderCount> shaders;
  shaders.fill({declaration_word, world});
  for (const ParticleFormat& f : kParticleFormats) {
    std::vector<uint32_t> tokens{Stream(0), Reg(kPosition, kFloat4)};
    if (f.coloured) tokens.push_back(Reg(kDiffuse, kColour));
    if (f.textured) tokens.push_back(Reg(kTexture0, kFloat2));
    tokens.push_back(kEnd);
    std::vector<Instr> particle = SlottedPosition();
    particle.push_back(f.coloured ? Move(kDiffuse, kOutDiffuse)
                                  : MoveConstant(kParticleColour, kOutDiffuse));
    if (f.textured) particle.push_back(Move(kTexture0, kOutTexture0));
    shaders[f.index] = {Words({Words(tokens)}), ProgramAt(particle)};
  }
  std::vector<Instr> textured = Position();
  textured.push_back(Move(kDiffuse, kOutDiffuse));
  const std::vector<Instr> coordinates = MatrixCoordinates();
  textured.insert(textured.end(), coordinates.begin(), coordinates.end());
  append(textured, FogDistance());
  shaders[kTextureMatrixShader] = {declaration_word, ProgramAt(textured)};
  // The lit meshes: the normal follows the position in the vertex.
  const uint32_t lit_declaration = Words({Stream(0), Reg(kPosition, kFloat3), Reg(kNormal, kFloat3),
                                          Reg(kDiffuse, kColour), Reg(kTexture0, kFloat2), kEnd});
  std::vector<Instr> lit = Position();
  append(lit, Lighting(Surface::kVertexNormal));
  append(lit, MatrixCoordinates());
  append(lit, FogDistance());
  shaders[kLitShader] = {Words({lit_declaration}), ProgramAt(lit)};
  // Meshes of one colour lit with their normals in the vertex colour.
  std::vector<Instr> one_colour = Position();
  append(one_colour, Lighting(Surface::kColourNormal));
  append(one_colour, MatrixCoordinates());
  append(one_colour, FogDistance());
  shaders[kColourNormalShader] = {declaration_word, ProgramAt(one_colour)};
  const uint32_t morph_declaration =
      Words({Stream(0), Reg(kPosition, kFloat3), Reg(kDiffuse, kColour), Reg(kTexture0, kFloat2),
             Stream(1), Reg(kKeyFrameA, kFloat3), Stream(2), Reg(kKeyFrameB, kFloat3), kEnd});
  std::vector<Instr> morph = BlendedPosition();
  morph.push_back(Move(kDiffuse, kOutDiffuse));
  morph.push_back(Move(kTexture0, kOutTexture0));
  append(morph, FogDistance());
  shaders[kKeyFrameShader] = {Words({morph_declaration}), ProgramAt(morph)};
  if (Chosen().screen_flare) {
    // Positions in screen units as they are, w 1.
    const std::vector<Instr> screen{Move(kPosition, kOutPosition, kXyz),
                                    MoveConstant(kOnes, kOutPosition, 1),
                                    Move(kDiffuse, kOutDiffuse), Move(kTexture0, kOutTexture0)};
    shaders[kScreenFlareShader] = {declaration_word, ProgramAt(screen)};
  }
  for (uint32_t i = 0; i < kShaderCount; ++i) {
    Put32(kSourceTable + 8 * i, shaders[i].first);
    Put32(kSourceTable + 8 * i + 4, shaders[i].second);
  }
  Put32(kHandleTablePointer, kHandleTable);
}

}  // namespace title
