// The fields of the front end's animated items (UiAnimTask, 332 bytes) that
// the ring menu writes for the key-frame player to carry out. The player
// clears a request bit once it has done the request.
#pragma once

#include <cstdint>

namespace ring_menu::item {

constexpr uint32_t kSize = 332;

constexpr uint32_t kFlags = 4;  // bit kHidden: not drawn
constexpr uint32_t kHidden = 0x10000;
constexpr uint32_t kRequests = 8;
namespace request {
constexpr uint32_t kScreenMove = 0x2, kColourFade = 0x4, kScaleAndMove = 0x12, kTimed = 0x20,
                   kPositionMove = 0x1000, kCaptionMove = 0x2000000;
}  // namespace request
constexpr uint32_t kMoveFrames = 36, kFadeFrames = 40, kScaleFrames = 56, kTimedFrames = 60;
// Screen positions in 16.16 fixed-point pixels.
constexpr uint32_t kScreenX = 76, kTargetX = 80, kScreenY = 84, kTargetY = 88;
// RGBA, red in the most significant byte.
constexpr uint32_t kStartColour = 92, kTargetColour = 96;
constexpr uint32_t kSize100 = 100, kSize104 = 104, kSize108 = 108, kSize112 = 112;
constexpr uint32_t kPicture = 220;  // a picture from a table of the game image
constexpr uint32_t kKind = 232, kPictureByteA = 233, kPictureByteB = 234;  // bytes
constexpr uint32_t kScale = 240, kTargetScale = 244;                       // floats
// Three tilt floats, which the ring menu uses as the item's position.
constexpr uint32_t kPositionX = 252, kPositionY = 256, kPositionZ = 260;
constexpr uint32_t kTargetPositionX = 264, kTargetPositionY = 268, kTargetPositionZ = 272;
constexpr uint32_t kSpin = 276;          // float
constexpr uint32_t kPictureBytes = 296;  // the same byte in both low bytes

}  // namespace ring_menu::item
