// The combiner stage compiler: turns the graph under a root StageNode into
// StageRecords, one per combiner stage, and frees the graph's StageNodes.
// The ConstNodes that some stage reads stay in the node list: they are the
// model's constant colours.
//
// StageRecord (120 bytes from the instance allocator, linked through +0):
//   +4 1, +8 stage slot of its execution position, +12 and +16 255 without a
//   bound object, +20 bound slot, +24 colour operation, +28..+40 colour
//   register codes A..D, +44 scale, +48 bias, +52 clamp (byte), +56 colour
//   output code, +60..+92 the same for alpha, +96 0, +100 constant number,
//   +104 texture number, +108 colour selector, +112 alpha selector, +116 bound
//   object.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::shading {

constexpr uint32_t kRecordBytes = 120;
constexpr uint32_t kOutputCodes = 0x14C608;  // + 4 x output register

// Fills `record` from `stage`. The two flags start at 1 and fall to 0 once a
// half has written output code 0 or its first absent part.
void FillRecord(uint32_t record, uint32_t stage, uint32_t colour_flag, uint32_t alpha_flag);

// Returns the number of records made; their list's head goes to
// `record_list`, and `node_list` is rewritten to the surviving ConstNodes.
uint32_t CompileStages(X86Context& ctx, uint32_t root, uint32_t record_list, uint32_t node_list);

}  // namespace game::shading

GUEST_DECLARE(00021970);  // CompileStages(root, record list address, node list address) -> n
GUEST_DECLARE(000213B0);  // FillRecord: eax record, ecx stage, edi colour flag; alpha flag
