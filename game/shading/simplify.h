// Simplifying a shading graph before it is scheduled: folding operands
// through stages that only pass a value on, the algebraic rules of one
// stage, merging a stage into its reader, and the range analysis that marks
// results which may leave 0..1 unless clamped.
//
// A removed operand becomes the default operand of the game image (the zero
// operand) after its source has lost the use it held.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::shading {

constexpr uint32_t kDefaultOperand = 0x14C664;  // 8 bytes

// Folding bodies by the kind (1..5) of a passed-through D operand, and the
// rule bodies by operation: image tables read at run time.
constexpr uint32_t kColourFoldBodies = 0x226F8;
constexpr uint32_t kAlphaFoldBodies = 0x2270C;
constexpr uint32_t kFoldCode = 0x22390, kFoldCodeEnd = 0x226F8;
constexpr uint32_t kColourRuleCases = 0x22C8C;   // 16 bytes by operation
constexpr uint32_t kColourRuleBodies = 0x22C7C;  // 4 entries
constexpr uint32_t kAlphaRuleCases = 0x22CB0;    // 16 bytes by operation
constexpr uint32_t kAlphaRuleBodies = 0x22C9C;   // 5 entries
constexpr uint32_t kRuleCode = 0x22720, kRuleCodeEnd = 0x22C7C;

// Whole sub-graph under `node`, bottom-up; true when anything changed.
// `ctx` is the caller's, for the trap of an image-table entry that names no
// body.
bool Simplify(X86Context& ctx, uint32_t node);
bool FoldOperands(X86Context& ctx, uint32_t stage);
bool ApplyRules(X86Context& ctx, uint32_t stage);
bool MergeStages(X86Context& ctx, uint32_t stage);
void RangeFlags(uint32_t stage);

// Takes one use from the operand's source and writes the default operand.
void RemoveOperand(uint32_t operand);
void ClearOperand(uint32_t operand);  // the default operand, uses untouched

bool Conflict(uint32_t a, uint32_t b);  // bound objects or bound slots differ
void TakeBookkeeping(uint32_t stage, uint32_t from);
// True when one of operands first..last of the half is a ConstNode.
bool ReadsConstNode(uint32_t stage, int half, int first = 0, int last = 3);

// Bias codes (0 none, 1 plus a half, 2 minus a half) and scale codes (0 x1,
// 1 x2, 2 x4, 3 x1/2); false when the result has no code.
bool CombineBias(uint8_t first, uint8_t op, uint8_t second, uint8_t* out);
bool ComposeScale(uint8_t first, uint8_t second, uint8_t* out);

}  // namespace game::shading

GUEST_DECLARE(00023A50);  // Simplify(node) -> changed
GUEST_DECLARE(00022390);  // FoldOperands: edi stage -> changed
GUEST_DECLARE(00023900);  // RangeFlags: esi stage
GUEST_DECLARE(00022360);  // Conflict: edx, esi stages -> 1 when they conflict
GUEST_DECLARE(00022E00);  // TakeBookkeeping: eax stage takes from ecx stage
GUEST_DECLARE(00022E40);  // eax stage: a colour operand is a ConstNode
GUEST_DECLARE(00022E70);  // eax stage: an alpha operand is a ConstNode
GUEST_DECLARE(00022720);  // ApplyRules: esi stage -> changed
GUEST_DECLARE(00022EA0);  // MergeStages: edi stage -> merged
GUEST_DECLARE(00022CC0);  // CombineBias: eax first, ecx op, edx result; second -> ok
GUEST_DECLARE(00022D20);  // ComposeScale: eax first, edx second, esi result -> ok
