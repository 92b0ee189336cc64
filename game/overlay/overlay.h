// The two-dimensional overlay: display lists and their writers, the frame
// pool and the texture registry, sprite items and their layers, the blend and
// pass states, sprite and glyph quads, the fonts and the view table. All of
// it is guest state at fixed addresses that the rest of the game reads and
// writes; this header is the one place those addresses are named.
//
// CommandStream (56 bytes, a GameHeap block): +0 buffer, +4 buffer size, +8
// flags, +12/+16 cursor x/y (floats), +20/+24 line start x/y, +28 newest
// cursor save area, +32 TextStyle, +36 pass set-up record, +40 first record,
// +44 write cursor (0 blocks every writer), +48 character width, +49 height,
// +50 glyph depth (signed), +51 font slot, +52 palette, +53 texture, +54 page.
//
// TextStyle: four (x, y) signed-byte corner offsets at +0..+7, the colour at
// +8 (red in the high byte, alpha in the low byte) and four (u, v) byte pairs
// at +12..+19.
//
// SpriteItem (48 bytes, frame pool): +0 next, +4 u16 flags, +6 hidden, +7
// blend byte, +8/+10/+12 s16 x/y/z, +14 u16 texture id, +16/+18 s16 width/
// height, +20 colour, +24 texture-coordinate record, +28 palette, +29
// texture, +30 page, +32 scale, +36/+40/+44 angles about x/y/z (floats).
#pragma once

#include <cstdint>

#include "game/pads/pause.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"

namespace game::overlay {

// Display lists.
constexpr uint32_t kStreamCurrent = 0x9A75B4;
constexpr uint32_t kDisplaySuppress = 0x9BFB7C;
constexpr uint32_t kDefaultStyle = 0x961340;
constexpr uint32_t kDefaultPassSetup = 0x961578;
constexpr uint32_t kStreamBytes = 56;
namespace stream {
constexpr uint32_t kBuffer = 0, kSize = 4, kFlags = 8, kCursorX = 12, kCursorY = 16, kLineX = 20,
                   kLineY = 24, kSaveArea = 28, kStyle = 32, kPassSetup = 36, kStart = 40,
                   kCursor = 44, kCharWidth = 48, kCharHeight = 49, kDepth = 50, kFontSlot = 51,
                   kPalette = 52, kTexture = 53, kPage = 54;
}  // namespace stream
namespace style {
constexpr uint32_t kCorner1X = 2, kCorner2X = 4, kCorner2Y = 5, kCorner3Y = 7, kColour = 8,
                   kUv = 12;
}  // namespace style

// Frame pool.
constexpr uint32_t kPoolBase = 0x9A7574;
constexpr uint32_t kPoolTop = 0x9A7578;
constexpr uint32_t kPoolUsed = 0x9A757C;
constexpr uint32_t kPoolCount = 0x9A7580;
constexpr uint32_t kPoolBytes = 0x40000;

// Texture registry, followed by the sprite layer heads and tails.
constexpr uint32_t kRegistry = 0x9A7510;
namespace registry {
constexpr uint32_t kCapacity = 0, kCount = 2, kValues = 4, kIds = 8, kLayerWords = 12;
}  // namespace registry
constexpr uint32_t kLayerHeads = 0x9A751C;
constexpr uint32_t kLayerTails = 0x9A753C;
constexpr uint32_t kLayers = 8;

// Overlay flags and the two overlay-mode buffers.
constexpr uint32_t kOverlayFlags = 0x9A75B8;
constexpr uint32_t kOverlayBuffers = 0x9A75BC;  // two words
constexpr uint32_t kKeepBuffers = 0x100;
constexpr uint32_t kOverlayModeBits = 0x30;

// Sprites.
constexpr uint32_t kSpriteCurrent = 0x9A7598;
constexpr uint32_t kPassRecord = 0x9A759C;  // +12 head, +16 tail of its own sprite list
constexpr uint32_t kSpriteBytes = 48;
namespace sprite {
constexpr uint32_t kNext = 0, kFlags = 4, kHidden = 6, kBlend = 7, kX = 8, kY = 10, kZ = 12,
                   kTextureId = 14, kWidth = 16, kHeight = 18, kColour = 20, kUvRecord = 24,
                   kPalette = 28, kTexture = 29, kPage = 30, kScale = 32, kAngleX = 36,
                   kAngleY = 40, kAngleZ = 44;
constexpr uint16_t kCentred = 0x100, kRotateX = 0x200, kRotateY = 0x400, kRotateZ = 0x800,
                   kUseUv = 0x1000, kCopyUv = 0x2000, kViewDepth = 0x4000;
}  // namespace sprite
constexpr uint32_t kUvRecordBytes = 32;
// The axis letter's byte table (indexed by letter - 'X') and jump table.
constexpr uint32_t kAxisBytes = 0xB323C;
constexpr uint32_t kAxisCases = 0xB322C;

// Teardown.
constexpr uint32_t kOverlayWordsFirst = 0x9A7598;  // through kStreamCurrent
constexpr uint32_t kViewSlots = 0x9A75D0;          // four words
constexpr uint32_t kDisplayEntryId = 0xB000;
constexpr uint32_t kOverlayEntryId = 0x4000;

// Blend and pass states.
constexpr uint32_t kRenderWord = 0x9A7594;
constexpr uint32_t kBlendValid = 0x10;
constexpr uint32_t kPassSet = 0x80;
constexpr uint32_t kSavedAddressModes = 0x9616B0;  // U, V
constexpr uint32_t kBlendBytes = 0xB2B58;          // indexed by mode - 1
constexpr uint32_t kBlendCases = 0xB2B40;
constexpr uint32_t kPassCases = 0xB2D24;
constexpr uint32_t kDefaultPassMode = 22;
constexpr uint32_t kUntexturedBlend = 15;

// The guest Direct3D library's data that the overlay writes directly.
constexpr uint32_t kD3dDirty = 0xFA348;
constexpr uint32_t kStageStates = 0xFA350;
namespace tss {
constexpr uint32_t kAddressU = 0, kAddressV = 1, kColourOp = 12, kColourArg1 = 14, kColourArg2 = 15,
                   kAlphaOp = 16, kAlphaArg1 = 18, kAlphaArg2 = 19;
constexpr uint32_t kDisable = 1, kSelectArg1 = 2, kModulate = 4, kAdd = 7, kSubtract = 10;
constexpr uint32_t kDiffuse = 0, kTexture = 2, kClamp = 3;
}  // namespace tss
inline uint32_t StageState(uint32_t stage, uint32_t state) {
  return kStageStates + 128 * stage + 4 * state;
}

// Sprite drawing.
constexpr uint32_t kScreenTexture = 0x9A762C;
constexpr uint32_t kPaletteFormat = 11;
constexpr uint32_t kQuadList = 8;
constexpr uint32_t kVertexBytes = 24;
// Source kinds 0x10 and 0x20 of a blend byte sample the screen itself.
inline bool IsScreenSource(uint32_t blend) {
  const uint32_t kind = blend & 0xF0;
  return kind == 0x10 || kind == 0x20;
}

// Fonts.
constexpr uint32_t kFontSlotTextures = 0x9A755C;
constexpr uint32_t kFontSlotMetrics = 0x9A7564;
constexpr uint32_t kFontSlotSpacing = 0x9A756C;
constexpr uint32_t kWidthCodes = 0x9613F8;  // u16 per character 0..134
constexpr uint32_t kGlyphTable = 0x9616B8;
constexpr uint32_t kGlyphCode = 0x9A7588;  // u16
constexpr uint32_t kFontPages = 0x9A75E0;
constexpr uint32_t kFontPageCount = 9;
constexpr uint32_t kFontPagesLoaded = 0x9A7630;
constexpr uint32_t kFontPageBound = 0x9A75CC;
constexpr uint32_t kPageImage = 0x1550C0;
constexpr uint32_t kPageSide = 512;
constexpr uint32_t kPageBytes = 0x40000;
constexpr uint32_t kFirstGlyph = 0x2001, kLastGlyph = 0xDFFF;
constexpr uint32_t kFallbackAdvance = 20;

// Primitive groups: the current group record (20 bytes, GameHeap) and its
// items from the frame pool. Group: +0 byte (bit 0 sends new items to list
// B), +4/+8 list A head/tail, +12/+16 list B head/tail. Item: +0 next, +4 u16
// flags, +6 kind (0 disabled), +7 line width or blend byte, then per kind.
constexpr uint32_t kPrimitiveGroup = 0x9A75A0;  // and four words after it
constexpr uint32_t kPrimitiveGroupBytes = 20;
constexpr uint32_t kPrimitiveSizeCases = 0xB4DD0;
namespace group {
constexpr uint32_t kBits = 0, kHeadA = 4, kTailA = 8, kHeadB = 12, kTailB = 16;
constexpr uint8_t kListB = 1;
}  // namespace group
namespace prim {
constexpr uint32_t kNext = 0, kFlags = 4, kKind = 6, kWidth = 7, kBlend = 7;
constexpr uint32_t kLineA = 8, kLineB = 20, kLineColourA = 32, kLineColourB = 36;
constexpr uint32_t kPolyPoints = 8, kPolyColours = 12, kPolyCount = 16;
constexpr uint32_t kQuadPosition = 8, kQuadWidth = 20, kQuadHeight = 24, kQuadColour = 28,
                   kQuadUv = 32, kQuadShape = 36, kQuadTexture = 38, kQuadBinding = 40,
                   kQuadAngle = 44;
constexpr uint32_t kCircleCentre = 8, kCircleColour = 20, kCircleRadius = 24, kCircleSegments = 28;
constexpr uint32_t kDiscCentre = 8, kDiscColours = 20, kDiscUv = 24, kDiscRadius = 28,
                   kDiscStart = 32, kDiscCount = 36, kDiscTexture = 38, kDiscBinding = 40;
constexpr uint16_t kOneColour = 0x100, kCopyArrays = 0x200, kOnePair = 0x400;
}  // namespace prim

// Drawing the primitive group: its display entry (drawn through layer masks
// at layer a in the normal pass and layer b in the view slots), the view the
// normal pass leaves for the view slots, the case table of the item kinds,
// and the scratch vertex buffer of the variable-length kinds, which ends
// where the save folder's path begins.
constexpr uint32_t kPrimitiveEntry = 0x9A75A4;
constexpr uint32_t kPrimitiveLayerA = 0x9A75A8;
constexpr uint32_t kPrimitiveLayerB = 0x9A75AC;
constexpr uint32_t kPrimitiveView = 0x9A75B0;
constexpr uint32_t kPrimitiveKindCases = 0xB8590;
constexpr uint32_t kScratchVertices = 0x9C29C0;
constexpr uint32_t kScratchVertexCount = 96;
constexpr uint32_t kLineList = 2, kLineStrip = 4, kTriangleStrip = 6, kTriangleFan = 7;
// Game-image floats of the group drawing and the debug disc: the half height
// of a centred quad, a full turn in the units of the running angles, those
// units to 16-bit angles, the debug disc's radius and angle step.
constexpr uint32_t kHalfHeight = 0x140C98;
constexpr uint32_t kFullTurn = 0x144734;
constexpr uint32_t kAngleIndex = 0x143098;
constexpr uint32_t kDebugDiscRadius = 0x140DA0;
constexpr uint32_t kDebugDiscStep = 0x148F54;

// The list player's tables, and the view-slot entries it reaches: an entry
// holds its CameraView at +40 and its ViewSlotState at +44 ({+0 flags, bit 0
// hidden; +4 id; +8/+10 s16 x/y offset}).
constexpr uint32_t kListOpBytes = 0xB9EB8;
constexpr uint32_t kListOpCases = 0xB9E34;
constexpr uint32_t kSlotView = 40, kSlotState = 44;
namespace slot_state {
constexpr uint32_t kFlags = 0, kId = 4, kX = 8, kY = 10;
constexpr uint32_t kHidden = 1;
}  // namespace slot_state

// The overlay frame: the start-up, the default-list entry, the view slots and
// the pass entry. PassRecord (20 bytes, GameHeap): +0 slot id (-1 every
// slot), +4 flags (bit 0 drawn), +8 draw phase, +12/+16 head/tail of its own
// sprite list.
constexpr uint32_t kSavedView = 0x9A7584;
constexpr uint32_t kFontName = 0x148F5C;
constexpr uint32_t kFontSpacing = 0x961358;
constexpr uint32_t kFontMetrics = 0x00101008;  // cells 8 x 16 of 128, 16 columns
constexpr uint32_t kFontTextureId = 0x8000;
constexpr uint32_t kFontLoadFlags = 0x800;
constexpr uint32_t kDefaultListBytes = 0x3000;
constexpr uint32_t kSlotStateBytes = 12, kPassRecordBytes = 20;
constexpr uint32_t kDisplayList = 40, kDisplayPriority = 255;
constexpr uint32_t kDisplayLayer = 60, kDisplayOrder = 247, kSlotOrder = 18;
constexpr uint32_t kListRelease = 227, kSlotRelease = 224, kPassRelease = 224;
constexpr uint32_t kSlotLayerMaskHigh = 0x10000000;  // layer 60
constexpr uint32_t kDrawPhase = 2, kAllPhases = 7;
constexpr uint32_t kFadePriority = 19;
constexpr uint32_t kFreeToHeap = 0x8C180;  // another subsystem's, only stored
namespace pass {
constexpr uint32_t kSlotId = 0, kFlags = 4, kPhase = 8, kHead = 12, kTail = 16;
constexpr uint32_t kDrawn = 1, kEverySlot = 0xFFFFFFFF;
}  // namespace pass

// Screen fade and flash tasks.
constexpr uint32_t kFadeRecord = 0x9BC7D0;
constexpr uint32_t kPauseWord = pads::pause::kWord;  // 16-bit
constexpr uint32_t kFadeStateBytes = 0xC0AC4, kFadeStateCases = 0xC0AB0;
constexpr uint32_t kFlashStateBytes = 0xC13A0, kFlashStateCases = 0xC138C;
constexpr uint32_t kFlashFanCases = 0xC1494;
constexpr uint32_t kFlashColourBytes = 0xC14CC, kFlashColourCases = 0xC14A8;
constexpr uint32_t kFlashShrinkScale = 0x149CB4, kFlashShrinkStep = 0x149CB8;
constexpr uint32_t kFadeBytes = 80, kFlashBytes = 72;

// View table and quantizer.
constexpr uint32_t kViewTable = 0x9BB7B0;
constexpr uint32_t kViewTableWords = 1024;
constexpr uint32_t kViewTableCount = 0x9BC7B4;
constexpr uint32_t kViewTableExtra = 0x9BC7B8;
constexpr uint32_t kViewsRecorded = 128;

// Game-image floats.
constexpr uint32_t kZero = 0x13FC68;
constexpr uint32_t kHalf = 0x13FD00;
constexpr uint32_t kAngleUnit = 0x13FD04;
constexpr uint32_t kOne = 0x13FD18;
constexpr uint32_t kSpaceScale = 0x140DA4;
constexpr uint32_t kScreenU = 0x148F44;
constexpr uint32_t kAdvanceScale = 0x148F48;
constexpr uint32_t kScreenV = 0x148F4C;
constexpr uint32_t kDepthBias = 0x148F50;

// Routines of the graphics library replaced by the runtime, reached by
// address so that tests can stand in for them.
constexpr uint32_t kDrawUserMemory = 0xEC970;  // stdcall (type, count, vertices, stride)
constexpr uint32_t kBackBuffer = 0xEB180;      // stdcall (index) -> surface, referenced

}  // namespace game::overlay

// Display lists.
GUEST_DECLARE(000B3950);  // esi list; (size)
GUEST_DECLARE(000B3A10);  // (list)
GUEST_DECLARE(000B3620);  // (bits)
GUEST_DECLARE(000B3640);  // (width, height, depth)
GUEST_DECLARE(000B3680);  // (width, height)
GUEST_DECLARE(000B36C0);  // (depth)
GUEST_DECLARE(000B36E0);  // (colour)
GUEST_DECLARE(000B3700);  // (r, g, b)
GUEST_DECLARE(000B3740);  // (a)
GUEST_DECLARE(000B3770);  // (page, texture, palette)
GUEST_DECLARE(000B3A50);  // (string): 129
GUEST_DECLARE(000B3AB0);  // (string): 157 and 129
GUEST_DECLARE(000B3B40);  // (number, flags): 130
GUEST_DECLARE(000B3C40);  // (width, height, depth): 131
GUEST_DECLARE(000B3CA0);  // (width, height): 132
GUEST_DECLARE(000B3D00);  // (depth): 133
GUEST_DECLARE(000B3D50);  // (slot, texture, metrics, glyph table): 134
GUEST_DECLARE(000B3DE0);  // (colour): 135
GUEST_DECLARE(000B3E40);  // (r, g, b): 136
GUEST_DECLARE(000B3EA0);  // (a): 137
GUEST_DECLARE(000B3EF0);  // (slot): 138
GUEST_DECLARE(000B3FA0);  // (x, y): 139
GUEST_DECLARE(000B4080);  // (x step): 140
GUEST_DECLARE(000B40D0);  // (y step): 141
GUEST_DECLARE(000B4120);  // (pass mode): 142
GUEST_DECLARE(000B4170);  // (flags): 143
GUEST_DECLARE(000B41D0);  // (mask): 144
GUEST_DECLARE(000B4230);  // (bits): 145
GUEST_DECLARE(000B3F40);  // (page, texture, palette): 146
GUEST_DECLARE(000B4290);  // (four values): 147
GUEST_DECLARE(000B4360);  // (id, x, y): 148
GUEST_DECLARE(000B4400);  // (id, value): 149
GUEST_DECLARE(000B4470);  // (id, value): 150
GUEST_DECLARE(000B44E0);  // (id, value): 151
GUEST_DECLARE(000B4550);  // (left, right, top, bottom): 152
GUEST_DECLARE(000B4620);  // (four values): 153
GUEST_DECLARE(000B46F0);  // (x, y): 154
GUEST_DECLARE(000B4770);  // (): 155
GUEST_DECLARE(000B47B0);  // (id, x, y, colour, width, height, bytes): 156
GUEST_DECLARE(000B4020);  // (x): 158

// Frame pool, registry, flags and teardown.
GUEST_DECLARE(000B2FC0);  // (size, counted) -> block or 0
GUEST_DECLARE(000B2DB0);  // (record, capacity)
GUEST_DECLARE(000B2E20);  // (value, id) -> -1, 0, 1 full, 2 present
GUEST_DECLARE(000B2EA0);  // (value, id) -> -1, 0, 1 full
GUEST_DECLARE(000B2ECD);  // eax index; (value, id): the search from that index
GUEST_DECLARE(000B2F30);  // (id) -> 0 or -1
GUEST_DECLARE(000B2F80);  // (id) -> value or 0
GUEST_DECLARE(000B5750);  // (flags) -> old bits 0..5
GUEST_DECLARE(000B57F0);  // () -> 1 kept, 0 freed
GUEST_DECLARE(000B5AF0);  // (): the teardown

// Sprites.
GUEST_DECLARE(000B3010);  // (layer, keep) -> item or 0
GUEST_DECLARE(000B3300);  // (texture id, layer) -> item or 0
GUEST_DECLARE(000B3330);  // (texture id, layer) -> centred item or 0
GUEST_DECLARE(000B4B20);  // (keep) -> item of the pass record or 0
GUEST_DECLARE(000B4C10);  // (texture id) -> item or 0
GUEST_DECLARE(000B4C40);  // (texture id) -> centred item or 0
GUEST_DECLARE(000B3110);  // (layer)
GUEST_DECLARE(000B3130);  // ()
GUEST_DECLARE(000B4D00);  // ()
GUEST_DECLARE(000B4B00);  // (pass record)
GUEST_DECLARE(000B3190);  // (item, page, texture, palette)
GUEST_DECLARE(000B31B0);  // (item, x, y)
GUEST_DECLARE(000B31D0);  // (item, width, height)
GUEST_DECLARE(000B31F0);  // (item, value, axis letter)
GUEST_DECLARE(000B3260);  // (item, texture-coordinate record)
GUEST_DECLARE(000B3360);  // (page, texture, palette)
GUEST_DECLARE(000B3380);  // (flags)
GUEST_DECLARE(000B33A0);  // (mask)
GUEST_DECLARE(000B33C0);  // (bits)
GUEST_DECLARE(000B33E0);  // (blend byte)
GUEST_DECLARE(000B3400);  // (x, y)
GUEST_DECLARE(000B3420);  // (z)
GUEST_DECLARE(000B3440);  // (width, height)
GUEST_DECLARE(000B3460);  // (colour)
GUEST_DECLARE(000B3480);  // (r, g, b)
GUEST_DECLARE(000B34B0);  // (alpha)
GUEST_DECLARE(000B34D0);  // (scale)
GUEST_DECLARE(000B34F0);  // (angle about z)
GUEST_DECLARE(000B3520);  // (angle, rotation flags)
GUEST_DECLARE(000B3570);  // (texture-coordinate record)
GUEST_DECLARE(000B3590);  // ()

// Blend and pass states.
GUEST_DECLARE(000B2A50);  // (mode)
GUEST_DECLARE(000B2B70);  // (pass mode, marker)
GUEST_DECLARE(000B29D0);  // (ignored)
GUEST_DECLARE(000B29F0);  // (blend byte)
GUEST_DECLARE(000B2D40);  // (x, y, z, matrix, out x, out y, out z) -> x87 depth

// Sprite drawing.
GUEST_DECLARE(000B5C20);  // (bundle, blend, page, texture, palette)
GUEST_DECLARE(000B5DC0);  // esi item; (view)

// Fonts.
GUEST_DECLARE(000B35A0);  // (slot, texture, metrics, spacing table)
GUEST_DECLARE(000B28A0);  // (text, page out, x out, y out, advance out) -> next
GUEST_DECLARE(000B2970);  // (text, advance out) -> next
GUEST_DECLARE(000B5770);  // (ignored)
GUEST_DECLARE(000B5850);  // (page, blend)
GUEST_DECLARE(000B58C0);  // esi corners, edi texel pairs
GUEST_DECLARE(000B58D9);  // the same, ebx vertices, ecx next corner
GUEST_DECLARE(000B3790);  // eax TextStyle
GUEST_DECLARE(000B5950);  // (text, width, height, flags, out) -> x87 start x
GUEST_DECLARE(000B48E0);  // (text, width, height, flags, slot, out) -> x87 start x

// Text drawing.
GUEST_DECLARE(000B6330);  // (width code)
GUEST_DECLARE(000B6490);  // esi list, ecx view; (string)
GUEST_DECLARE(000B8FC0);  // (list, string, view)

// The list player.
GUEST_DECLARE(000B9360);  // (list, op base), eax view, ecx position -> next
GUEST_DECLARE(000B66F0);  // (entry, left, right, top, bottom)
GUEST_DECLARE(000B66C0);  // (entry, id, x, y)
GUEST_DECLARE(000B6660);  // (entry, id, flags)
GUEST_DECLARE(000B6680);  // (entry, id, bits)
GUEST_DECLARE(000B66A0);  // (entry, id, mask)
GUEST_DECLARE(000B6750);  // (left, right, top, bottom)
GUEST_DECLARE(000B6840);  // (four values): no effect

// The list player's flag and font-slot helpers.
GUEST_DECLARE(000B6440);  // (slot)
GUEST_DECLARE(000B92F0);  // (flags)
GUEST_DECLARE(000B9320);  // (mask)

// Primitive groups.
GUEST_DECLARE(000B4D40);  // ()
GUEST_DECLARE(000B4D10);  // (group record)
GUEST_DECLARE(000B4DF0);  // (item)
GUEST_DECLARE(000B4D60);  // (kind) -> unlinked item or 0
GUEST_DECLARE(000B4E40);  // (a, b, colour a, colour b, width, flags): line
GUEST_DECLARE(000B4EB0);  // (points, colours, count, width, flags): polyline
GUEST_DECLARE(000B5030);  // (shape, position, size, colour, texture, binding, angle, uv, flags)
GUEST_DECLARE(000B5260);  // (centre, colour, radius, segments, width, flags): circle
GUEST_DECLARE(000B52D0);  // (centre, colours, uv, radius, start, count, texture, binding, flags)
GUEST_DECLARE(000B5570);  // (ignored, a, b, colour)
GUEST_DECLARE(000B56B0);  // (ignored, centre, radius, colour)
GUEST_DECLARE(000B5590);  // (ignored, matrix, length)
GUEST_DECLARE(000B56D0);  // (ignored, matrix, c, d, colour)
GUEST_DECLARE(000B4C70);  // eax view, edx out 4x4 -> 0, 1, or -1
GUEST_DECLARE(000B6CB0);  // (points, colours, uv, orientation, position, count, texture,
                          //  binding, flags): triangle strip
GUEST_DECLARE(000B6FB0);  // the same: triangle fan
GUEST_DECLARE(000B8730);  // (ignored, matrix, a, b, colour, face bits): debug box
GUEST_DECLARE(000B8D40);  // (ignored, matrix, depth, height, colour): debug triangle

// The overlay frame.
GUEST_DECLARE(000BA2B0);  // (registry capacity, flags): the start-up
GUEST_DECLARE(000BA0B0);  // (size): the default list
GUEST_DECLARE(000BA170);  // (id) -> view-slot entry or 0
GUEST_DECLARE(000B9FC0);  // (entry, phase): the default list's draw
GUEST_DECLARE(000B9FFD);  // the same from its layer loop, whatever the phase
GUEST_DECLARE(000B9F60);  // eax entry: plays its list
GUEST_DECLARE(000BA120);  // (entry, ignored): a view slot's draw
GUEST_DECLARE(000B6960);  // (view) -> 0 for none, else 1
GUEST_DECLARE(000B6C00);  // (layer, priority, phase, slot id) -> entry or 0
GUEST_DECLARE(000B6AD0);  // (entry, phase): the pass draw
GUEST_DECLARE(000B6BE0);  // (entry): the pass entry's frame handler
GUEST_DECLARE(000B99ED);  // the viewport op's tail, as the list player
GUEST_DECLARE(000B9DAD);  // the string-skip op's tail, as the list player
GUEST_DECLARE(000B9DCD);  // the cursor-x op's tail, as the list player

// Primitive-group drawing.
GUEST_DECLARE(000B85B0);  // (masked): creates the group and its entry once
GUEST_DECLARE(000B8360);  // (entry, phase): draws the group at entry +44 in phase 2
GUEST_DECLARE(000B8670);  // (entry): the group at the layers of entry's mask
GUEST_DECLARE(000B8DC0);  // (matrix, y offset, ignored, centre colour, rim colour)

// Screen fade and flash tasks.
GUEST_DECLARE(000C0730);  // (data, message)
GUEST_DECLARE(000C10C0);  // (data, message)

// View table and quantizer.
GUEST_DECLARE(000C0F80);  // ()
GUEST_DECLARE(000C0FA0);  // (entry, a, b) -> view
GUEST_DECLARE(000C0FE0);  // (in, code, out)
