// The pose family (0x95970): object-script commands on the models of the
// calling group. pose_family.cpp holds the dispatch with the instance, node
// and address commands; pose_items.cpp the commands on node items.
#pragma once

#include <cstdint>

#include "game/floatcmds/float_family.h"

namespace game::floatcmds {

inline constexpr uint32_t kPoseBodies[] = {
    0x95994, 0x95A06, 0x95AE7, 0x95B59, 0x95BB4, 0x95D49, 0x95F2D, 0x95F8D, 0x95FC8, 0x96003,
    0x9608D, 0x960D7, 0x96172, 0x961DC, 0x96268, 0x96336, 0x96549, 0x969F9, 0x96A98, 0x96B45};
inline constexpr guest::JumpTable kPoseCases{"object-script poses", 0x96BC0, kPoseBodies};
inline constexpr Family kPoseFamily{"object-script poses", 0x95970, 20, &kPoseCases};

// The item commands' bodies; false for a body that is not one of them.
bool IsPoseItemBody(uint32_t body);
uint32_t PoseItemCommand(Command& c, uint32_t body);

}  // namespace game::floatcmds
