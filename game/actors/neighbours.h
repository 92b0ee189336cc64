// Routines of other subsystems that the fighters' code reaches by guest
// address until their owners are built, and the calls it makes to the ones
// that exist. One place, so the switch to direct calls is one edit.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::actors::neighbour {

// Collision module.
constexpr uint32_t kShapeSwitch = 0x6F360;     // (set, mode 0 off / 1 kinds on / 2 all unbound)
constexpr uint32_t kShapeOperation = 0x6F490;  // (set, operation, mask)
constexpr uint32_t kBestContact = 0x6F500;     // (probe list) -> x87
constexpr uint32_t kContactPush = 0x6FAE0;     // (probe list): push sum at kPushSum
constexpr uint32_t kShapeTest = 0x72250;       // (set, index, share, exclude, probe list)
constexpr uint32_t kShapeContacts = 0x72070;   // (set, other set, shape) -> contacts
constexpr uint32_t kDrawShapes = 0x6F7D0;      // (set, colour)
constexpr uint32_t kDrawGroups = 0x6FA90;      // (share, exclude, colour, probe list)
// Models.
constexpr uint32_t kModelMove = 0x6EE60;    // (model, vector)
constexpr uint32_t kModelSettle = 0x6F080;  // (model)
constexpr uint32_t kCopyPose = 0x6EF70;     // (to, from, 4)
constexpr uint32_t kCarryMotion = 0x741A0;  // (motion, previous motion, 4, 8, 21)
// The other share of the fighters' code.
constexpr uint32_t kClearHistory = 0x698C0;  // (actor)
constexpr uint32_t kSideGround = 0x69FD0;    // (0) -> x87
constexpr uint32_t kNoEffect = 0x5A1F0;      // empty
// Effects.
constexpr uint32_t kPostEvent = 0x452A0;     // (target, code, message, limit)
constexpr uint32_t kImpactEffect = 0x45810;  // (actor, sub-kind, 0, 0, 0)
constexpr uint32_t kGuardBreakEffect = 0x45320, kHitEffect = 0x45410, kGuardEffect = 0x456A0;
// Camera and slot data.
constexpr uint32_t kTransition = 0x3DA50;  // (frames, mode)
constexpr uint32_t kNormalise = 0x3C400;   // (out, v)
constexpr uint32_t kSlotState = 0x5C400;   // (v): v < 0 reads the state

// Probe lists and the contact results the collision module leaves.
constexpr uint32_t kProbeList = 0x9C12E0, kWallProbeList = 0x9C12F8;
constexpr uint32_t kPushSum = 0x9C0AA0, kContactSet = 0x9C03A0, kContactShape = 0x9C03A4;

}  // namespace game::actors::neighbour

GUEST_DECLARE(000C2CF0);  // SoundEffectControl(id, number, level, delay)
GUEST_DECLARE(0007B610);  // pad vibration (port, pattern, length)
GUEST_DECLARE(0007BF50);  // task broadcast (message)
GUEST_DECLARE(00075ED0);  // TextList printf (format, ...)
GUEST_DECLARE(0001D8D0);  // LcgRandom
GUEST_DECLARE(000DC4C0);  // script program start (name, priority, 0)
GUEST_DECLARE(0009DA70);  // model part matrix (motion, model, part)
GUEST_DECLARE(000338C0);  // vector length -> x87
GUEST_DECLARE(00079C50);  // heading of a vector's x and z
