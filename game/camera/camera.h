// The camera module's routines that the rest of the game calls: the vector
// helpers (output first; each reads its inputs before it writes, so the
// output may be an input), the scene view entry, the transition and the
// debug display.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0003C3D0);  // (out, v, s): out = v s
GUEST_DECLARE(0003C400);  // (out, v): v made unit; out untouched at length zero
GUEST_DECLARE(0003C440);  // (out, a, b): out = a + b
GUEST_DECLARE(0003C470);  // (out, a, b): out = a - b
GUEST_DECLARE(0003C4A0);  // (out, b, a, t): out = a + (b - a) t
GUEST_DECLARE(0003C4E0);  // (a, b) -> x87: a . b
GUEST_DECLARE(0003C520);  // (out, a, b): out = a x b
GUEST_DECLARE(0003C560);  // (out, m, p): p transformed by m as a point
GUEST_DECLARE(0003C580);  // (out, m, d): d rotated by m's rotation part
GUEST_DECLARE(0003C5A0);  // (out, m): m's rotation transposed, zero translation
GUEST_DECLARE(0003C5C0);  // (out, axis letter, turn units): an axis rotation
GUEST_DECLARE(0003C6A0);  // (record, i) -> i when a valid node number, else -1
GUEST_DECLARE(0003C610);  // (m): prints a 3 x 4 matrix
GUEST_DECLARE(0003DA50);  // (frames, mode): the camera transition
GUEST_DECLARE(0003E210);  // () -> the scene's CameraView, made when missing
GUEST_DECLARE(0003E230);  // () -> the camera's heading in turn units
GUEST_DECLARE(0003E260);  // (record or 0) -> x87: the farther combatant's depth
GUEST_DECLARE(0003F1B0);  // (record or 0): prints the camera and the scene view
GUEST_DECLARE(0003DB00);  // (out, actor, node a, node b, upright)
