// A shading graph's environment: the instance allocator over an engine
// arena, the image tables the graph routines read (written here in the
// routines' order, ranked tables with distinct addresses), the codes of the
// image's register tables as recognisable values, and a fake of the stage
// slot routine (0..15 give themselves, larger values 15).
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "game/classes/instance_alloc.h"
#include "game/debug/debug_print.h"
#include "game/shading/compiler.h"
#include "game/shading/constants.h"
#include "game/shading/nodes.h"
#include "game/shading/schedule.h"
#include "game/shading/simplify.h"
#include "tests/game-memory/engine_arena.h"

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

constexpr uint32_t kStageSlot = 0x20410;

class ShadingTest : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    // Colour operands: by code 7..15, then by handle kind 0..4.
    WriteTable(0x20C00,
               {0x20A7D, 0x20A94, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AC2, 0x20AAB});
    WriteTable(0x20C40, {0x20B3A, 0x20B57, 0x20B66, 0x20BA6, 0x20B4E});
    WriteTable(0x20C24, {0x20AD8, 0x20ADC, 0x20AE0, 0x20AE4, 0x20AE8, 0x20AEC, 0x20AEE});
    WriteTable(0x20C54, {0x20B76, 0x20B7E, 0x20B86, 0x20B8E, 0x20B96});
    WriteTable(0x20C68, {0x20BB6, 0x20BBF, 0x20BC8, 0x20BD1, 0x20BDA});
    // Alpha operands.
    WriteTable(0x20DF0, {0x20D50, 0x20D54, 0x20D58, 0x20D5C, 0x20D60, 0x20D64, 0x20D68});
    WriteTable(0x20E0C, {0x20D8B, 0x20D9C, 0x20DBC, 0x20DC1, 0x20DA8});
    // Folding by the kind 1..5 of the passed D: ranked copy < guarded copy <
    // bound merge < slot merge < none.
    WriteTable(kColourFoldBodies, {0x22440, 0x22480, 0x224C0, 0x22400, 0x22500});
    WriteTable(kAlphaFoldBodies, {0x22640, 0x22680, 0x226C0, 0x22600, 0x226E0});
    // Rule bodies: colour L, M, N, none; alpha La, P, Q, R, none.
    WriteTable(kColourRuleBodies, {0x22800, 0x22900, 0x22A00, 0x22B00});
    WriteTable(kAlphaRuleBodies, {0x22810, 0x22910, 0x22A10, 0x22B10, 0x22C10});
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
    WriteTable(kDefaultOperand, {0, 0});
    guest::Write8(kDefaultOperand, 0);
    guest::Write8(kDefaultOperand + 1, kZero);
    guest::Write8(kDefaultOperand + 2, kNone);
    guest::Write8(kDefaultOperand + 3, 0);

    WriteString(game::debug::kPrint2Format, "%s(%d)");
    WriteString(kAssertSource, "shading.c");
    WriteString(kAssertText, "selector set twice");

    RegisterGuest(kStageSlot, [](X86Context& ctx, uint8_t*) {
      const uint32_t n = guest::Arg(ctx, 0);
      ctx.eax = n < 15 ? n : 15;
      guest::Return(ctx);
    });
    head_ = Scratch() + 0x90000;
    records_ = head_ + 4;
    guest::Write32(head_, 0);
  }

  uint32_t Stage() { return CallCdecl(sub_000208D0, {head_}); }
  uint32_t Const(uint32_t key, uint32_t kind, uint32_t format = 0) {
    return CallCdecl(sub_00020920, {key, kind, format, head_});
  }
  void ColourOp(uint32_t s, uint32_t op, uint32_t bias = 0, uint32_t scale = 0,
                uint32_t clamp = 0) {
    CallCdecl(sub_000209A0, {s, op, bias, scale, clamp});
  }
  void AlphaOp(uint32_t s, uint32_t op, uint32_t bias = 0, uint32_t scale = 0, uint32_t clamp = 0) {
    CallCdecl(sub_000209E0, {s, op, bias, scale, clamp});
  }
  // Code and handle of A, B, C, D.
  void Colour(uint32_t s, std::array<uint32_t, 8> ops) {
    CallCdecl(sub_00020C80, {s, ops[0], ops[1], ops[2], ops[3], ops[4], ops[5], ops[6], ops[7]});
  }
  void Alpha(uint32_t s, std::array<uint32_t, 8> ops) {
    CallCdecl(sub_00020E20, {s, ops[0], ops[1], ops[2], ops[3], ops[4], ops[5], ops[6], ops[7]});
  }
  // A stage whose colour passes colour operand D and whose alpha passes alpha D.
  uint32_t PassStage(uint32_t colour_code, uint32_t colour_source, uint32_t alpha_code,
                     uint32_t alpha_source) {
    const uint32_t s = Stage();
    ColourOp(s, 0);
    AlphaOp(s, 0);
    Colour(s, {7, 0, 7, 0, 7, 0, colour_code, colour_source});
    Alpha(s, {7, 0, 7, 0, 7, 0, alpha_code, alpha_source});
    return s;
  }
  uint32_t Compile(uint32_t root) { return CallCdecl(sub_00021970, {root, records_, head_}); }

  std::vector<uint32_t> Records() const {
    std::vector<uint32_t> out;
    for (uint32_t r = guest::Read32(records_); r != 0; r = guest::Read32(r)) out.push_back(r);
    return out;
  }
  std::vector<uint32_t> Nodes() const {
    std::vector<uint32_t> out;
    for (uint32_t n = guest::Read32(head_); n != 0; n = guest::Read32(n + 4)) out.push_back(n);
    return out;
  }
  // A record's words from +4 to +116 (the clamp bytes read as words).
  static std::vector<uint32_t> Words(uint32_t r, uint32_t from, uint32_t to) {
    std::vector<uint32_t> out;
    for (uint32_t o = from; o <= to; o += 4) out.push_back(guest::Read32(r + o));
    return out;
  }

  uint32_t head_ = 0, records_ = 0;
};

}  // namespace testing_shading
