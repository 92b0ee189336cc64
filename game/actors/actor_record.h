// ActorRecord: the record a fighter's scripts and the scene's object scripts
// act on. Only the fields read so far are named here; later readers add
// theirs to this list.
//
//   +56   opponent's ActorRecord
//   +264  ModelInstance
//   +268  ModelPartMap (byte 0 bit 4: the actor faces the other way)
//   +340  float, ground height
//   +400, +412, +632  u16 yaw parts; their sum is the facing yaw
//   +636  spark value
//   +640  pitch
//   +2036 kind word
#pragma once

#include <cstdint>

namespace game::actors {

constexpr uint32_t kActorOpponent = 56, kActorInstance = 264, kActorPartMap = 268,
                   kActorHeight = 340, kActorYaw0 = 400, kActorYaw1 = 412, kActorYaw2 = 632,
                   kActorSpark = 636, kActorPitch = 640, kActorKind = 2036;

}  // namespace game::actors
