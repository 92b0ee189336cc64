// The second stage's object script, at its second B: calls of every routine
// of the object scripts' call table that the fighters' moves leave unused,
// made through the object-script command family (which the object-script
// runner takes as one of its ops): the object events, the sparks, the node
// effect objects (a glow, a lightning trail, a node trail) and a ring of
// bolt clouds round the first fighter's right arm.
#pragma once

#include <cstdint>

namespace title {

// The object-script runner's op byte for the object-script command family.
constexpr uint8_t kCrateCallOp = 14;

// The thread slots the calls read, which the object script fills first: the
// first fighter, the second, the first's model instance and a part number.
constexpr uint8_t kActorSlot = 16, kOpponentSlot = 17, kInstanceSlot = 18, kPartSlot = 19;

// Where the calls lie in the round's program image, after the object script.
constexpr uint32_t kCrateCallsOffset = 0x1600, kCrateCallsEnd = 0x1C00;

// Writes the calls from guest address `at` on and returns the address after
// them.
uint32_t WriteCrateCalls(uint32_t at);

// The second thrown block's own commands before it flies: the view and
// effect commands (the view matrix read and set again unchanged, the view's
// points read, a glow at the block's node that ends when the block first
// lands, a bolt cloud there) and the shape commands (a sphere at the
// block's node, a contact query and a hit test between the fighters).
// Writes them from `at` on and returns the address after them; the block's
// flight follows.
uint32_t WriteBlockViewCommands(uint32_t at);

// The runner's op byte for the view and effect commands, and for the shape
// commands.
constexpr uint8_t kViewOp = 15, kShapeOp = 16;

// The call table's entries the calls name, and the runner's ops for the
// object-script, view and shape commands with their case tables.
void WriteCrateCallTables();

}  // namespace title
