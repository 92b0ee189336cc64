// The node family (0x96CF0): object-script commands on the nodes of the
// group's models, node by node. node_family.cpp holds the dispatch with the
// flag and four-float field commands, node_random.cpp the random values,
// node_matrices.cpp the local matrices and node addresses.
//
// ModelNode fields: +0 flag word, +4 position, +20 scale, +36 orientation,
// +52 a field stored multiplied by S (each four floats), +116 the local 3x4
// matrix (translation at +128, +144, +160).
#pragma once

#include <cstdint>

#include "game/floatcmds/float_family.h"

namespace game::floatcmds {

inline constexpr uint32_t kNodeBodies[] = {
    0x96D1A, 0x96DC1, 0x96E30, 0x96EBA, 0x96F66, 0x96FFF, 0x97088, 0x97206, 0x97321,
    0x9749A, 0x97622, 0x9771B, 0x97AC1, 0x97B5A, 0x97D02, 0x97E16, 0x97E86, 0x97F6D,
    0x98981, 0x9943D, 0x99878, 0x9991C, 0x99985, 0x99BA2, 0x99C75, 0x99CCE, 0x99E90};
inline constexpr guest::JumpTable kNodeCases{"object-script nodes", 0x9A04C, kNodeBodies};
inline constexpr Family kNodeFamily{"object-script nodes", 0x96CF0, 44, &kNodeCases, 0x9A0B8};

namespace node_field {
constexpr uint32_t kPosition = 4, kScale = 20, kOrientation = 36, kScaled = 52, kLocal = 116;
}
constexpr uint32_t kFixedScale = 0x13FD04;   // S
constexpr uint32_t kRandomScale = 0x140B78;  // R

// The commands of node_random.cpp and node_matrices.cpp; kNotMine for a
// body that is not theirs.
constexpr uint32_t kNotMine = 0xFFFFFFFF;
uint32_t NodeRandomCommand(Command& c, uint32_t body);
// One draw of the game's random numbers (0..65535) as an x87 value.
x87::Real RandomDraw(X86Context& ctx);
uint32_t NodeMatrixCommand(Command& c, uint32_t body);

}  // namespace game::floatcmds
