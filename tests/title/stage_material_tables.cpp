// The image data the stage's materials read: the material property ids, the
// stage numbers and constant registers of the stage counter, and the
// combiner block's selector codes.
#include <cstdint>
#include <iterator>

#include "tests/title/choices.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// The property setter's bodies in the order of its code; id 24 leads to the
// routine's end, just past the last body.
constexpr uint32_t kPropertyBodies[] = {0x23C22, 0x23C40, 0x23C5B, 0x23C6D, 0x23C83, 0x23C99,
                                        0x23CAB, 0x23CC1, 0x23CD7, 0x23CE9, 0x23CFF, 0x23D23,
                                        0x23D47, 0x23D6B, 0x23D8F, 0x23DB3, 0x23DD7, 0x23DFB,
                                        0x23E1F, 0x23E3F, 0x23E5F, 0x23E7F, 0x23E9F};
constexpr uint32_t kPropertyTable = 0x23EAC, kPropertyEnd = 0x23EA8;

// The counter's stage number: n for 0..7, the body that gives 0 first, then
// those that give 1..7; its constant base: 64 + 3n, the bodies in order.
constexpr uint32_t kStageNumbers = 0x24DF0, kGivesZero = 0x24DEA, kGivesOne = 0x24DC0;
constexpr uint32_t kConstantBases = 0x23FD8, kFirstBase = 0x23F8C;
constexpr uint32_t kBodyStride = 6;

// The combiner block's selectors. Pre-scans: colour 0x80..0x88 and alpha
// 0x40..0x45 mark the constants in the order the bodies name them. Colour
// operands: 8 zero, 9 one, 10 the fixed register 12, 11 and 12 the
// texture's colour and alpha, 0x80..0x88 the constants in the pre-scan's
// order (the single-byte colours 0x86 and 0x88 and the colours 0x85 and
// 0x87 through pass stages), every other code zero. Alpha operands: 4 zero,
// 5 the texture's alpha, 0x40..0x45 the constants, every other code zero.
constexpr uint32_t kColourScan = 0x2487C, kAlphaScan = 0x248A0;
constexpr uint32_t kColourScanBodies[] = {0x242C8, 0x242CF, 0x242D6, 0x242DD, 0x242E7,
                                          0x242F1, 0x242FB, 0x24305, 0x2430F};
constexpr uint32_t kAlphaScanBodies[] = {0x24338, 0x2433F, 0x24346, 0x24350, 0x2435A, 0x24364};
constexpr uint32_t kColourOperands = 0x248B8, kColourSelectors = 0x248EC;
constexpr uint32_t kAlphaOperands = 0x24978, kAlphaSelectors = 0x24998;
// Colour operand bodies: zero, one, register 12, texture colour, texture
// alpha, C0, S16..S19, C1 pass, S23 pass, C2 pass, S27 pass.
constexpr uint32_t kColourBodies[] = {0x24501, 0x24512, 0x24523, 0x24534, 0x24541,
                                      0x24556, 0x24563, 0x24578, 0x2458D, 0x245A2,
                                      0x245B7, 0x245E1, 0x2460A, 0x24634};
constexpr uint8_t kColourCodes[] = {5, 6, 7, 8, 9, 10, 11, 12, 13};  // 0x80..0x88
// Alpha operand bodies: zero, texture alpha, S16..S19, S23 pass, S27 pass.
constexpr uint32_t kAlphaBodies[] = {0x2471F, 0x24734, 0x24741, 0x24756,
                                     0x2476B, 0x24780, 0x24792, 0x247BB};

// The shading compiler's choices, which the materials' stages are the first
// to need. Folding a pass stage's D into its reader, by the D's operand
// kind 1..5 (the bodies in code order: copy, guarded copy, bound merge,
// slot merge, none): a stage's output is copied unless the clamp of the
// pass stage matters, the texture input merges the bound objects, the
// constant input the bound slots, a ConstNode is copied and a fixed
// register is left where it is read.
constexpr uint32_t kColourFolds = 0x226F8, kAlphaFolds = 0x2270C, kFoldCode = 0x22390;
// The algebraic rules by operation: bodies L, M, N, none (colour) and La,
// P, Q, R, none (alpha) in code order; operation 0 (A + (B - A) C + D)
// takes L and La; colour operations 2 and 3 take M and N, alpha
// operations 2, 3 and 4 take P, Q and R (the stage's sampler in the second
// stage uses them); every other operation no rule.
constexpr uint32_t kColourRules = 0x22C7C, kColourRuleCases = 0x22C8C;
constexpr uint32_t kAlphaRules = 0x22C9C, kAlphaRuleCases = 0x22CB0, kRuleCode = 0x22720;
constexpr uint8_t kColourNoRule = 3, kAlphaNoRule = 4;
// The constant registers' scalar readers, formats 0..3 in code order: a
// byte, a 16-bit value, a signed word, a float.
constexpr uint32_t kScalarFormats = 0x2191C, kScalarReaders = 0x21630;
// The operand the compiler's passes write where they remove one: absent,
// zero, no register yet.
constexpr uint32_t kDefaultOperand = 0x14C664;
// The selector codes constant placement gives: one per component of each
// constant register, one per whole register, one per alpha component; all
// distinct, so that a half whose selector reads one constant sends another
// to a temporary.
constexpr uint32_t kComponentSelectors = 0x14C578, kRegisterSelectors = 0x14C5B8,
                   kAlphaComponentSelectors = 0x14C5C8;
constexpr uint8_t kFirstComponentCode = 0x20, kFirstRegisterCode = 0x30;

void WriteShadingTables() {
  WriteRankedTable(kColourFolds, kFoldCode, {1, 2, 3, 0, 4});
  WriteRankedTable(kAlphaFolds, kFoldCode, {1, 2, 3, 0, 4});
  WriteRankedTable(kColourRules, kRuleCode, {0, 1, 2, 3});
  WriteRankedTable(kAlphaRules, kRuleCode, {0, 1, 2, 3, 4});
  Bytes colour(16, kColourNoRule), alpha(16, kAlphaNoRule);
  colour[0] = 0;
  colour[2] = 1;
  colour[3] = 2;
  alpha[0] = 0;
  alpha[2] = 1;
  alpha[3] = 2;
  alpha[4] = 3;
  PutBytes(kColourRuleCases, colour);
  PutBytes(kAlphaRuleCases, alpha);
  WriteRankedTable(kScalarFormats, kScalarReaders, {0, 1, 2, 3});
  PutBytes(kDefaultOperand, {0, 7, 255, 0, 0, 0, 0, 0});
  for (uint32_t i = 0; i < 16; ++i) {
    Put32(kComponentSelectors + 4 * i, kFirstComponentCode + i);
    Put32(kAlphaComponentSelectors + 4 * i, kFirstComponentCode + i);
  }
  for (uint32_t r = 0; r < 4; ++r) Put32(kRegisterSelectors + 4 * r, kFirstRegisterCode + r);
}

}  // namespace

void WriteStageMaterialTables() {
  WriteShadingTables();
  for (uint32_t i = 0; i < std::size(kPropertyBodies); ++i)
    Put32(kPropertyTable + 4 * i, kPropertyBodies[i]);
  Put32(kPropertyTable + 4 * std::size(kPropertyBodies), kPropertyEnd);
  Put32(kStageNumbers, kGivesZero);
  for (uint32_t n = 1; n < 8; ++n) Put32(kStageNumbers + 4 * n, kGivesOne + kBodyStride * (n - 1));
  for (uint32_t n = 0; n < 8; ++n) Put32(kConstantBases + 4 * n, kFirstBase + kBodyStride * n);

  for (uint32_t i = 0; i < std::size(kColourScanBodies); ++i)
    Put32(kColourScan + 4 * i, kColourScanBodies[i]);
  for (uint32_t i = 0; i < std::size(kAlphaScanBodies); ++i)
    Put32(kAlphaScan + 4 * i, kAlphaScanBodies[i]);
  // The colour table's last entries lie on the selector bytes of codes
  // 0..7, which no operand reads.
  for (uint32_t i = 0; i < std::size(kColourBodies); ++i)
    Put32(kColourOperands + 4 * i, kColourBodies[i]);
  Bytes colour(129, 0);  // codes 8..136
  colour[9 - 8] = 1;
  colour[10 - 8] = 2;
  colour[11 - 8] = 3;
  colour[12 - 8] = 4;
  for (uint32_t k = 0; k < std::size(kColourCodes); ++k) colour[0x80 + k - 8] = kColourCodes[k];
  PutBytes(kColourSelectors + 8, colour);
  for (uint32_t i = 0; i < std::size(kAlphaBodies); ++i)
    Put32(kAlphaOperands + 4 * i, kAlphaBodies[i]);
  Bytes alpha(66, 0);  // codes 4..69
  alpha[5 - 4] = 1;
  for (uint32_t k = 0; k < 6; ++k) alpha[0x40 + k - 4] = static_cast<uint8_t>(2 + k);
  PutBytes(kAlphaSelectors + 4, alpha);
}

}  // namespace title
