// The image tables the shading graph routines read, written as tests and
// benchmarks give them: the case tables in the routines' order (ranked
// tables with distinct addresses) and recognisable codes in the register
// and selector tables.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/shading/compiler.h"
#include "game/shading/constants.h"
#include "game/shading/nodes.h"
#include "game/shading/schedule.h"
#include "game/shading/simplify.h"
#include "runtime/cpu/guest_memory.h"

namespace testing_shading {

using namespace game::shading;

// Recognisable codes of the image's register and selector tables.
inline uint8_t ScalarTemporaryCode(int r) {
  return static_cast<uint8_t>(0x30 + r);
}
inline uint8_t ColourTemporaryCode(int r) {
  return static_cast<uint8_t>(0x40 + r);
}
inline uint8_t AlphaTemporaryCode(int r) {
  return static_cast<uint8_t>(0x50 + r);
}
inline uint8_t ComponentSelector(int r, int c) {
  return static_cast<uint8_t>(0x60 + 4 * r + c);
}
inline uint8_t RegisterSelector(int r) {
  return static_cast<uint8_t>(0x70 + r);
}
inline uint8_t AlphaSelector(int r, int c) {
  return static_cast<uint8_t>(0x80 + 4 * r + c);
}
inline uint32_t OutputCode(int r) {
  return 0x90u + r;
}
inline uint8_t ColourReadCode(int r) {
  return static_cast<uint8_t>(0xA0 + r);
}
inline uint8_t AlphaReadCode(int r) {
  return static_cast<uint8_t>(0xB0 + r);
}
inline uint8_t AlphaOperandCode(int r) {
  return static_cast<uint8_t>(0xC0 + r);
}

// Operation numbers the tests give the rule bodies (the image's byte tables
// as written below).
constexpr uint8_t kOpL = 0, kOpM = 2, kOpN = 5, kOpNoRule = 8;            // colour
constexpr uint8_t kOpLa = 0, kOpP = 2, kOpQ = 5, kOpR = 8, kOpNone = 10;  // alpha

inline void WriteWords(uint32_t address, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    guest::Write32(address, w);
    address += 4;
  }
}

inline void WriteShadingTables() {
  // Colour operands: by code 7..15, then by handle kind 0..4.
  WriteWords(0x20C00,
             {0x20A7D, 0x20A94, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AAB});
  WriteWords(0x20C40, {0x20B3A, 0x20B57, 0x20B66, 0x20BA6, 0x20B4E});
  WriteWords(0x20C24, {0x20AD8, 0x20ADC, 0x20AE0, 0x20AE4, 0x20AE8, 0x20AEC, 0x20AEE});
  WriteWords(0x20C54, {0x20B76, 0x20B7E, 0x20B86, 0x20B8E, 0x20B96});
  WriteWords(0x20C68, {0x20BB6, 0x20BBF, 0x20BC8, 0x20BD1, 0x20BDA});
  // Alpha operands.
  WriteWords(0x20DF0, {0x20D50, 0x20D54, 0x20D58, 0x20D5C, 0x20D60, 0x20D64, 0x20D68});
  WriteWords(0x20E0C, {0x20D8B, 0x20D9C, 0x20DBC, 0x20DC1, 0x20DA8});
  // Folding by the kind 1..5 of the passed D: ranked copy < guarded copy <
  // bound merge < slot merge < none.
  WriteWords(kColourFoldBodies, {0x22440, 0x22480, 0x224C0, 0x22400, 0x22500});
  WriteWords(kAlphaFoldBodies, {0x22640, 0x22680, 0x226C0, 0x22600, 0x226E0});
  // Rule bodies: colour L, M, N, none; alpha La, P, Q, R, none.
  WriteWords(kColourRuleBodies, {0x22800, 0x22900, 0x22A00, 0x22B00});
  WriteWords(kAlphaRuleBodies, {0x22810, 0x22910, 0x22A10, 0x22B10, 0x22C10});
  const uint8_t colour_cases[16] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
  const uint8_t alpha_cases[16] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4};
  guest::WriteBytes(kColourRuleCases, colour_cases, 16);
  guest::WriteBytes(kAlphaRuleCases, alpha_cases, 16);

  for (int r = 4; r < 8; ++r) {
    guest::Write32(kScalarTemporaryCodes + 4 * r, ScalarTemporaryCode(r));
    guest::Write32(kColourTemporaryCodes + 4 * r, ColourTemporaryCode(r));
    guest::Write32(kAlphaTemporaryCodes + 4 * r, AlphaTemporaryCode(r));
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      guest::Write32(kComponentSelectors + 4 * (4 * r + c), ComponentSelector(r, c));
      guest::Write32(kAlphaSelectors + 4 * (4 * r + c), AlphaSelector(r, c));
    }
    guest::Write32(kRegisterSelectors + 4 * r, RegisterSelector(r));
    guest::Write32(kOutputCodes + 4 * r, OutputCode(r));
    guest::Write32(kOutputColourCodes + 4 * r, ColourReadCode(r));
    guest::Write32(kOutputAlphaCodes + 4 * r, AlphaReadCode(r));
    guest::Write32(kAlphaOperandCodes + 4 * r, AlphaOperandCode(r));
  }
  WriteWords(kDefaultOperand, {0, 0});
  guest::Write8(kDefaultOperand, 0);
  guest::Write8(kDefaultOperand + 1, kZero);
  guest::Write8(kDefaultOperand + 2, kNone);
  guest::Write8(kDefaultOperand + 3, 0);
}

}  // namespace testing_shading
