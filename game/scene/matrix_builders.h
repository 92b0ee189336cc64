// The scene's matrix toolbox: node-matrix builders, decomposition, inverses,
// and the two pools of records hanging off nodes: WorldScaleRecord (three
// floats) and MatrixRecord (one 3x4 matrix).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::scene {

constexpr uint32_t kWorldScalePool = 0x9A1EBC;
constexpr uint32_t kMatrixRecordPool = 0x9A1E90;

// Constants of the image.
constexpr uint32_t kParentScaleNumerator = 0x13FD38;  // double k of k/p
constexpr uint32_t kSingular = 0x13FC68;              // float: a determinant that counts as 0
constexpr uint32_t kUnit = 0x13FD18;                  // float: reciprocal numerator, asin bound
constexpr uint32_t kAsinLow = 0x140AA8;               // float
constexpr uint32_t kAsinHighResult = 0x13FC64;        // float
constexpr uint32_t kAsinLowResult = 0x13FC60;         // float
constexpr uint32_t kSmall = 0x13FD2C;                 // float: degenerate column or cos y
constexpr uint32_t kMirrorThreshold = 0x140960;       // double
constexpr uint32_t kMirrorFactor = 0x140B18;          // double

}  // namespace game::scene

GUEST_DECLARE(0001BAE0);  // (out, angles): Rz·Ry·Rx
GUEST_DECLARE(0001BB90);  // (out, scale, angles, translation, parent scale or 0)
GUEST_DECLARE(0001BD20);  // (out, scale, quaternion, translation, parent scale or 0)
GUEST_DECLARE(0001BE00);  // (float w, a, b, out): out = w·a + b
GUEST_DECLARE(0001B520);  // (a, b, out) -> 1, or 0 when a is singular: out = a⁻¹·b
GUEST_DECLARE(0001B990);  // (a, out) -> 1 or 0: normal matrix
GUEST_DECLARE(0001BEB0);  // (float) -> x87 clamped arc sine
GUEST_DECLARE(0001BEF0);  // (m, out angles)
GUEST_DECLARE(0001C030);  // (m, out scale)
GUEST_DECLARE(0001BE60);  // registers the world-scale pool
GUEST_DECLARE(0001BE50);  // -> the world-scale pool
GUEST_DECLARE(0001C1F0);  // -> WorldScaleRecord or 0
GUEST_DECLARE(0001C200);  // (record or 0)
GUEST_DECLARE(0001BE90);  // registers the matrix-record pool
GUEST_DECLARE(0001BE80);  // -> the matrix-record pool
GUEST_DECLARE(0001C220);  // -> MatrixRecord or 0
GUEST_DECLARE(0001C230);  // (record or 0)
GUEST_DECLARE(00014B60);  // (node) -> 1 when pending
GUEST_DECLARE(00014B80);  // (node): NodeTransform when pending
GUEST_DECLARE(0001DE10);  // (node) -> its world matrix, brought up to date
GUEST_DECLARE(00014870);  // (node, out) -> out, or 0 for a frame root
