// The block of game globals that scripts fill before building a primitive
// group (the primitive builder, actor field and user-interface families all
// use it). Widths as stored: floats P0..P3, 16-bit V1 and V2, bytes Q and E.
#pragma once

#include <cstdint>

namespace game::script::prim {

constexpr uint32_t kP0 = 0x9BEC40;        // float
constexpr uint32_t kV1 = 0x9BEC44;        // 16-bit
constexpr uint32_t kColours = 0x9BEC48;   // colour array: 4 bytes an entry
constexpr uint32_t kQ = 0x9BEC4C;         // byte: a count or mode
constexpr uint32_t kP2 = 0x9BEC50;        // float
constexpr uint32_t kPair = 0x9BEC54;      // two words, passed by address
constexpr uint32_t kV2 = 0x9BEC5C;        // 16-bit
constexpr uint32_t kE = 0x9BEC5E;         // byte
constexpr uint32_t kP3 = 0x9BEC60;        // float
constexpr uint32_t kPairs = 0x9BEC64;     // four pairs of words, passed by address
constexpr uint32_t kVertices = 0x9BEC84;  // vertex array: x, y, z floats, 12 bytes an entry
constexpr uint32_t kP1 = 0x9BEC88;        // float
constexpr uint32_t kPairsBytes = 32;
// The screen primitives of the actor field commands: flag bits ORed into a
// ring's flags, and the two records handed to the ring builder (the first
// ends in sixteen colour words).
constexpr uint32_t kRingFlagBits = 0x9BEC90;
constexpr uint32_t kRingSecond = 0x9BEC94;
constexpr uint32_t kRingFirst = 0x9BECA0, kRingColours = 0x9BECA8, kRingColourCount = 16;
constexpr uint32_t kVertexBytes = 12, kColourBytes = 4;

}  // namespace game::script::prim
