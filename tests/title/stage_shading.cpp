// The second stage's shading samplers: two small panels behind the cameras
// (drawn every frame, seen by none of them) whose materials each lay a
// stage over the layers below in a different way, so that the compiler
// folds operands through pass stages, applies its rules, merges stages and
// places constants (the compiled stages show in no picture). The first
// panel's model reads its constant input and a second colour; its six
// materials are:
// - a block whose halves add zero-times-zero to a constant (they reduce to
//   the constant's pass): the material's colour is the block's, its alpha
//   the block's times the model's (its constant input, passed);
// - a fade toward the texture by the material's factor, in both halves
//   (one scalar constant that both halves read);
// - a combiner block whose colour half multiplies with operand A zero and
//   whose alpha half does the same, so both reduce to passing one byte of
//   the block's first colour; the material modulates by it;
// - a block that lerps by one toward the texture (reduced to passing the
//   texture) and whose alpha half multiplies by zero (reduced to passing
//   D), the material adding it to the layers below;
// - a material that subtracts its texture from the layers below;
// - a material that passes the layers below through.
#include "tests/title/stage_shading.h"

namespace title {

namespace {

using fixtures::MeshVertex;
using fixtures::PartMaterial;

// Material flags: the first pass of the model's graph build; the colour
// modes (fade by the factor, modulate by the texture's stage, pass the
// texture's stage, add it, subtract it, pass the layers below) and the
// alpha modes in the same order, with one more: the layers below times the
// texture's stage.
constexpr uint32_t kFirstPass = 0x10;
constexpr uint32_t kColourFade = 0x30000, kColourModulate = 0x20000, kColourTexture = 0x50000,
                   kColourAdd = 0x70000, kColourSubtract = 0x80000, kColourBelow = 0;
constexpr uint32_t kAlphaFade = 0x200000, kAlphaModulate = 0x100000, kAlphaTimes = 0x300000,
                   kAlphaOfTexture = 0x400000, kAlphaAdd = 0x600000, kAlphaSubtract = 0x700000,
                   kAlphaBelow = 0;
// The model's flags: three colour inputs (the texture-coordinate material's
// texture or, with none, the constant input), a second colour, and its
// alpha from the constant input.
constexpr uint32_t kModelFlags = 0x3 | 0x8 | 0x4000;

// Block operations: 0 lerps A to B by C and adds D; the others are the
// ones whose rules the title's tables give (colour 2 and 3, alpha 2, 3 and
// 4).
constexpr uint8_t kLerp = 0, kProduct = 2, kSum = 3, kAlphaProduct = 2, kAlphaScaled = 3,
                  kAlphaSum = 4;
// Selector codes: colour zero, one, texture colour, colour 0, its red byte,
// colour 1 through a pass stage; alpha zero, texture alpha, colour 0's red,
// green, blue and alpha bytes, colour 1's alpha byte through a pass stage.
constexpr uint8_t kZero = 8, kOne = 9, kRegister = 10, kTexture = 11, kColour0 = 0x80, kRed0 = 0x81,
                  kGreen0 = 0x82, kBlue0 = 0x83, kColour1 = 0x85;
constexpr uint8_t kHalf = 3;
constexpr uint8_t kAlphaZero = 4, kAlphaTexture = 5, kAlphaRed0 = 0x40, kAlphaGreen0 = 0x41,
                  kAlphaBlue0 = 0x42, kAlphaAlpha0 = 0x43, kAlphaAlpha1 = 0x44;

struct Half {
  uint8_t op;
  uint8_t a, b, c, d;
  uint8_t scale = 0;  // 3 halves the result
};

std::vector<uint8_t> Block(Half colour, Half alpha) {
  std::vector<uint8_t> b(32, 0);
  b[0] = colour.op;
  b[1] = alpha.op;
  b[4] = colour.scale;
  b[5] = alpha.scale;
  b[6] = b[7] = 1;  // clamped
  const uint8_t c[4] = {colour.a, colour.b, colour.c, colour.d};
  const uint8_t a[4] = {alpha.a, alpha.b, alpha.c, alpha.d};
  for (int i = 0; i < 4; ++i) {
    b[8 + i] = c[i];
    b[12 + i] = a[i];
  }
  const uint8_t colours[12] = {0x60, 0x40, 0x20, 0x80, 0x20, 0x40, 0x60, 0xC0, 0, 0, 0, 0xFF};
  for (int i = 0; i < 12; ++i) b[16 + i] = colours[i];
  b[31] = 0xC0;  // both halves
  return b;
}

fixtures::MaterialTexture Plain(uint32_t argb) {
  return {4, 4, std::vector<uint32_t>(16, argb)};
}

std::vector<PartMaterial> Materials() {
  return {
      {.id = 13,
       .flags = kFirstPass | kColourTexture | kAlphaTimes,
       .texture = Plain(0xFF604080u),
       .combiner = Block({kSum, kZero, kZero, kColour0, kColour1},
                         {kAlphaSum, kAlphaZero, kAlphaZero, kAlphaAlpha0, kAlphaAlpha1})},
      {.id = 11,
       .flags = kFirstPass | kColourFade | kAlphaFade,
       .factor = 0.5f,
       .texture = Plain(0xFF806040u)},
      {.id = 12,
       .flags = kFirstPass | kColourModulate | kAlphaModulate,
       .texture = Plain(0xFF408060u),
       .combiner = Block({kProduct, kZero, kColour0, kTexture, kRed0},
                         {kAlphaScaled, kAlphaZero, kAlphaGreen0, kAlphaTexture, kAlphaBlue0})},
      {.id = 14,
       .flags = kFirstPass | kColourAdd | kAlphaAdd,
       .texture = Plain(0xFF202020u),
       .combiner = Block({kLerp, kColour0, kTexture, kOne, kZero},
                         {kAlphaProduct, kAlphaRed0, kAlphaTexture, kAlphaZero, kAlphaAlpha0})},
      {.id = 15,
       .flags = kFirstPass | kColourSubtract | kAlphaSubtract,
       .texture = Plain(0xFF101010u)},
      {.id = 16, .flags = kFirstPass | kColourBelow | kAlphaBelow, .texture = Plain(0xFFFFFFFFu)},
  };
}

// The second sampler's materials, on a model of one colour input:
// - a block that halves a lerp toward the texture, in both halves, passed
//   through by its material (the layers below are left);
// - a block whose colour passes a fixed register and whose alpha half has
//   only C (it drops itself), modulated by its material;
// - two blocks whose multiplying halves have C zero (they reduce to a
//   constant's pass), each added to the layers below;
// - a block that lerps between two single-byte constants, added;
// - a material that passes the colour below and its texture's alpha, and
//   one that adds its texture to it.
std::vector<PartMaterial> MoreMaterials() {
  return {
      {.id = 21,
       .flags = kFirstPass | kColourTexture | kAlphaOfTexture,
       .texture = Plain(0xFF806040u),
       .combiner = Block({kLerp, kTexture, kColour0, kBlue0, kZero, kHalf},
                         {kLerp, kAlphaTexture, kAlphaRed0, kAlphaAlpha0, kAlphaZero, kHalf})},
      {.id = 22,
       .flags = kFirstPass | kColourModulate | kAlphaModulate,
       .texture = Plain(0xFF408060u),
       .combiner = Block({kLerp, kZero, kZero, kZero, kRegister},
                         {kLerp, kAlphaZero, kAlphaZero, kAlphaTexture, kAlphaZero})},
      {.id = 23,
       .flags = kFirstPass | kColourAdd | kAlphaAdd,
       .texture = Plain(0xFF604080u),
       .combiner = Block({kProduct, kTexture, kColour0, kZero, kRed0},
                         {kAlphaScaled, kAlphaTexture, kAlphaRed0, kAlphaZero, kAlphaGreen0})},
      {.id = 24,
       .flags = kFirstPass | kColourAdd | kAlphaAdd,
       .texture = Plain(0xFF202020u),
       .combiner = Block({kSum, kTexture, kColour0, kZero, kGreen0},
                         {kAlphaSum, kAlphaTexture, kAlphaRed0, kAlphaZero, kAlphaBlue0})},
      {.id = 25,
       .flags = kFirstPass | kColourAdd | kAlphaAdd,
       .texture = Plain(0xFF101010u),
       .combiner = Block({kLerp, kRed0, kGreen0, kTexture, kZero},
                         {kLerp, kAlphaZero, kAlphaZero, kAlphaZero, kAlphaZero})},
      {.id = 26,
       .flags = kFirstPass | kColourBelow | kAlphaOfTexture,
       .texture = Plain(0xFF808080u)},
      {.id = 27, .flags = kFirstPass | kColourAdd | kAlphaAdd, .texture = Plain(0xFFFFFFFFu)},
  };
}

std::vector<MeshVertex> Panel() {
  const uint32_t grey = 0xFF808080u;
  const MeshVertex q[4] = {{-0.25f, 0, 0, grey, 0, 1},
                           {0.25f, 0, 0, grey, 1, 1},
                           {0.25f, 0.5f, 0, grey, 1, 0},
                           {-0.25f, 0.5f, 0, grey, 0, 0}};
  std::vector<MeshVertex> panel;
  for (int k : {0, 1, 2, 0, 2, 3}) panel.push_back(q[k]);
  return panel;
}

}  // namespace

void AddStageShading(std::vector<fixtures::ModelPart>& parts) {
  parts.push_back({.parent = 0,
                   .translation = {0, -5.0f, 40.0f},
                   .mesh = Panel(),
                   .model_flags = kModelFlags,
                   .materials = Materials()});
  parts.push_back({.parent = 0,
                   .translation = {1.0f, -5.0f, 40.0f},
                   .mesh = Panel(),
                   .materials = MoreMaterials()});
}

}  // namespace title
