// FloatEvaluator: a stack machine over untyped 32-bit words that runs the
// compiled expressions of the scene data and yields one float. An
// instruction is an opcode byte and, where the image's operand tables say so,
// a big-endian operand of 1, 2 or 4 bytes. The operand stack is a chain of
// 8-byte link nodes {+0 node below, +4 value} from the renderer's link pool.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::scene::evaluator {

constexpr uint32_t kStepTable = 0x12C20;     // 61 dwords: the step of opcode 0..60
constexpr uint32_t kOperandBytes = 0x12B20;  // 254 bytes: opcode - 2 -> operand action
constexpr uint32_t kOperandTable = 0x12B00;  // 8 dwords: the operand actions
constexpr uint32_t kZero = 0x13FC68;         // f32: null-program result, abs threshold
constexpr uint32_t kAngleIn = 0x13FC70;      // f64: scales sine, cosine, tangent arguments
constexpr uint32_t kAngleOut = 0x13FC6C;     // f32: scales the arc functions' results
constexpr uint32_t kBelowAngle = 0x13FC60;   // f32: atan2 with x = 0 and y below 0
constexpr uint32_t kAboveAngle = 0x13FC64;   // f32: atan2 with x = 0 otherwise
constexpr uint32_t kReportFile = 0x13FCA8;
constexpr uint32_t kOperandText = 0x13FC78, kWidthText = 0x13FC90, kOpcodeText = 0x13FCD8;
constexpr uint32_t kLastOpcode = 60, kOperandOpcode = 255;

// The step bodies, in the order of the operation table; opcodes pick them
// through the first-stage table.
inline constexpr uint32_t kStepBodies[] = {
    0x122D0, 0x12AB2, 0x1241D, 0x1242C, 0x1243B, 0x1244B, 0x12456, 0x12463, 0x12470, 0x12482,
    0x12497, 0x124AA, 0x124BD, 0x124D2, 0x124E8, 0x124FE, 0x12513, 0x12522, 0x12543, 0x12561,
    0x12576, 0x12583, 0x12595, 0x125B6, 0x125D7, 0x125F8, 0x12619, 0x126C9, 0x126EF, 0x1271F,
    0x12791, 0x1263F, 0x1265A, 0x12675, 0x12691, 0x126AD, 0x1274F, 0x12770, 0x127BF, 0x127F6,
    0x12823, 0x12850, 0x12881, 0x128B2, 0x128E3, 0x12903, 0x12923, 0x12943, 0x12963, 0x12983,
    0x129A3, 0x129D1, 0x12A01, 0x12A39, 0x12A54, 0x12A6F, 0x12A8A, 0x12ADD};
inline constexpr guest::JumpTable kStepCases{"float evaluator steps", kStepTable, kStepBodies};

// The operand actions, in the order of their bodies below.
enum Action : int {
  kVariable,
  kDrop,
  kPick,
  kBranchIfTrue,
  kBranch,
  kPushOperand,
  kBadWidth,
  kNoOperand
};
inline constexpr uint32_t kActionBodies[] = {0x12312, 0x12327, 0x12340, 0x12389,
                                             0x123A2, 0x123A9, 0x123BA, 0x123D1};
inline constexpr guest::JumpTable kActionCases{"float evaluator operand actions", kOperandTable,
                                               kActionBodies};

}  // namespace game::scene::evaluator

GUEST_DECLARE(000122A0);  // FloatEvaluator(program, variables, unused) -> x87 result
GUEST_DECLARE(00012260);  // Atan2(y, x) -> x87 radians
