// UiAnimTask: the 332-byte data of one animated front-end element (text,
// number, sprite, shape or message sender) at task priority 20, driven by its
// UiAnimTrack and drawn each frame by its handler. The user-interface scripts,
// the screens and the ring menu address it by offset, so every field anyone
// writes is named here, once.
//
// Positions are 16.16 fixed point on a 640 x 480 screen; colours are RGBA
// words with red in the top byte and alpha in the low byte (+92 is the alpha
// byte of the current colour). A channel is a bit of the active-channel mask
// +8: while it is set the player moves the channel's current values toward
// their targets over the channel's frame count.
#pragma once

#include <cstdint>

namespace frontend::ui_anim {

constexpr uint32_t kDataSize = 332;
constexpr uint32_t kPriority = 20;
constexpr uint32_t kHandler = 0x8AC80;

namespace field {
constexpr uint32_t kState = 0;              // 0 new, 1 running, 240/248 end requested, -1 deleted
constexpr uint32_t kFlags = 4;              // kind in bits 0..6, flag bits below
constexpr uint32_t kChannels = 8;           // active-channel mask (the ring menu's request bits)
constexpr uint32_t kEnvironment = 12;       // ScriptEnvironment of the creating script
constexpr uint32_t kTrackStart = 16;        // written by scripts with the cursor; never read
constexpr uint32_t kTrackCursor = 20;       // next UiAnimTrack record; 0 = no track
constexpr uint32_t kWait = 24;              // frames the walk still waits
constexpr uint32_t kFreeze = 28;            // frames the channel step still pauses
constexpr uint32_t kLoopCount = 32;         // track loop counter
constexpr uint32_t kMoveFrames = 36;        // shared by channels 0x2, 0x1000, 0x4000, 0x2000000
constexpr uint32_t kFadeFrames = 40;        // channel 0x4
constexpr uint32_t kRect1Frames = 44;       // channel 0x400000
constexpr uint32_t kRect2Frames = 48;       // channel 0x800000
constexpr uint32_t kRect3Frames = 52;       // channel 0x1000000
constexpr uint32_t kScaleFrames = 56;       // channel 0x10
constexpr uint32_t kSizeFrames = 60;        // shared by channels 0x20 and 0x2000
constexpr uint32_t kCoordFrames = 64;       // channel 0x40
constexpr uint32_t kSlot = 68;              // script word cleared when the task ends
constexpr uint32_t kDisplayFlags = 72;      // display-list flags, or ORed into the sprite's flags
constexpr uint32_t kX = 76, kTargetX = 80;  // 16.16; integer part at +78 is drawn
constexpr uint32_t kXPixels = 78;
constexpr uint32_t kY = 84, kTargetY = 88;  // integer part at +86
constexpr uint32_t kYPixels = 86;
constexpr uint32_t kColour = 92, kTargetColour = 96;
constexpr uint32_t kWidth = 100, kTargetWidth = 104;    // character or sprite width (size word)
constexpr uint32_t kHeight = 108, kTargetHeight = 112;  // character or sprite height (size word)
constexpr uint32_t kSpacing = 116, kTargetSpacing = 120;
constexpr uint32_t kRect1 = 124, kTargetRect1 = 128;  // floats: texture-rectangle values
constexpr uint32_t kRect2 = 132, kTargetRect2 = 136;
constexpr uint32_t kRect3 = 140, kTargetRect3 = 144;    // also passed to the shape
constexpr uint32_t kCoords = 148, kTargetCoords = 180;  // eight floats each
constexpr uint32_t kCoordCount = 8;
constexpr uint32_t kValue = 212;       // number: the value; message: the sender id
constexpr uint32_t kDigitFlags = 216;  // number: width in bits 0..3, 0x10 zeros, 0x20 nines
constexpr uint32_t kText = 220;        // text: its address; sprites of the ring menu: a picture
constexpr uint32_t kTextureId = 224;   // sprite: 16-bit texture id
constexpr uint32_t kLayer = 228;       // sprite: layer
constexpr uint32_t kPage = 232;        // sprite byte for the item's +30 (the ring menu's kind)
constexpr uint32_t kTexture = 233;     // sprite byte for the item's +29 (picture value)
constexpr uint32_t kPalette = 234;     // sprite byte for the item's +28 (picture value)
constexpr uint32_t kBlend = 235;       // sprite byte for the item's +7
constexpr uint32_t kDepth = 236;       // sprite: 16-bit value for the item's +12
constexpr uint32_t kScale = 240, kTargetScale = 244;  // floats
constexpr uint32_t kShapeId = 248;                    // shape: 16-bit first builder argument
constexpr uint32_t kShapeData = 252, kTargetShapeData = 264;  // three floats each (tilt/position)
constexpr uint32_t kPositionX = kShapeData, kPositionY = kShapeData + 4,
                   kPositionZ = kShapeData + 8;  // the ring menu places its items here
constexpr uint32_t kTargetPositionX = kTargetShapeData, kTargetPositionY = kTargetShapeData + 4,
                   kTargetPositionZ = kTargetShapeData + 8;
constexpr uint32_t kSpin = 276, kSpin2 = 280;  // floats; also decide visibility
constexpr uint32_t kTargetSpin = 284, kTargetSpin2 = 288;
constexpr uint32_t kShapeArg1 = 292, kShapeArg2 = 296;  // shape; +296 two picture bytes in the ring
constexpr uint32_t kMessageValues = 300, kTargetMessageValues = 316;  // four floats each
}  // namespace field

// Bits of kFlags.
namespace flag {
constexpr uint32_t kKindMask = 0x7F;
constexpr uint32_t kNeedsOption04 = 0x10;  // shown only with option bit 0x04
constexpr uint32_t kNeedsOption10 = 0x20;  // shown only with option bit 0x10
constexpr uint32_t kPlaysWhilePaused = 0x100;
constexpr uint32_t kIgnoreOption04 = 0x200;
constexpr uint32_t kTrackStopped = 0x8000;
constexpr uint32_t kHidden = 0x10000;
constexpr uint32_t kCentredSprite = 0x20000;
}  // namespace flag

// Display flag set together with the eight coordinates.
constexpr uint32_t kDisplayCoords = 0x1000;

// Channel bits of kChannels.
namespace channel {
constexpr uint32_t kMove = 0x2;
constexpr uint32_t kFade = 0x4;
constexpr uint32_t kScale = 0x10;
constexpr uint32_t kSize = 0x20;
constexpr uint32_t kCoords = 0x40;
constexpr uint32_t kShapeData = 0x1000;
constexpr uint32_t kSpin = 0x2000;
constexpr uint32_t kMessage = 0x4000;
constexpr uint32_t kRect1 = 0x400000;
constexpr uint32_t kRect2 = 0x800000;
constexpr uint32_t kRect3 = 0x1000000;
constexpr uint32_t kEasedMove = 0x2000000;
}  // namespace channel

// End states of kState.
constexpr uint32_t kStateNew = 0, kStateRunning = 1, kStateEnd = 240, kStateEndAlt = 248;
constexpr uint32_t kStateDeleted = 0xFFFFFFFF;

// UiAnimDescriptor: the script-image record a new element is filled from.
namespace descriptor {
constexpr uint32_t kFlagsA = 0, kFlagsB = 4;
constexpr uint32_t kTextStart = 36;
}  // namespace descriptor

}  // namespace frontend::ui_anim
