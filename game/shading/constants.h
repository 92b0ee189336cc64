// Bringing constant operands into the combiner: either a temporary register
// 4..7 (shared with the stages' outputs) or the stage's selector input,
// which picks a whole constant register 0..3 or one component of it. A
// ConstNode keeps its place once given, so every reader finds it there.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::shading {

// Register codes and selector codes of the game image (low byte of each word).
constexpr uint32_t kScalarTemporaryCodes = 0x14C538;  // + 4 x register 4..7
constexpr uint32_t kColourTemporaryCodes = 0x14C548;  // + 4 x register 4..7
constexpr uint32_t kAlphaTemporaryCodes = 0x14C558;   // + 4 x register 4..7
constexpr uint32_t kComponentSelectors = 0x14C578;    // + 4 x (4 register + component)
constexpr uint32_t kRegisterSelectors = 0x14C5B8;     // + 4 x register 0..3
constexpr uint32_t kAlphaSelectors = 0x14C5C8;        // + 4 x (4 register + component)

constexpr uint8_t kScalarKind = 6;

// Each returns 0 when the operand was placed, -1 when not.
int PlaceColourTemporary(uint32_t stage, int index, uint32_t plan);
int PlaceColourSelector(uint32_t stage, int index, uint32_t plan);
int PlaceAlphaTemporary(uint32_t stage, int index, uint32_t plan);
int PlaceAlphaSelector(uint32_t stage, int index, uint32_t plan);

// Every constant operand of a used half; negative when one found no place.
int PlaceConstants(X86Context& ctx, uint32_t stage, uint32_t plan);

// Readers of a stage that only passes a register or selector input through
// read that input themselves.
void BypassPassThroughs(X86Context& ctx, uint32_t stage);

}  // namespace game::shading

GUEST_DECLARE(00020EA0);  // colour temporary: esi stage, edx index, ebx plan
GUEST_DECLARE(00020FD0);  // colour selector: eax stage, esi index, edi plan
GUEST_DECLARE(00020F60);  // alpha temporary: esi index, edi stage, ebx plan
GUEST_DECLARE(00021110);  // alpha selector: ecx stage, edi index; plan
GUEST_DECLARE(000211E0);  // PlaceConstants(stage), eax plan
GUEST_DECLARE(00023AB0);  // BypassPassThroughs(stage) -> 0
