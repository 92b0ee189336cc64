// Immediate primitives: the screen-space overlay panel drawn from user
// memory without meshes or materials. Producers registered in the overlay
// batch return chains of OverlayItems, which PrimBatchDraw lays out in lines
// of 60 character columns: text in the stroke font, segmented bars of
// rulers and gauges of coloured pieces. The meter producer shows three
// values with held peaks and maxima.
//
// OverlayBatchEntry (8 bytes, MemAlloc): +0 producer address, +4 priority;
// held by link nodes {next, entry} of the batch list at 0x9A3F34, ascending
// by priority (equal priorities in insertion order).
// OverlayItem (136 bytes): +0 next, +4 type (0 text, 1 bar, 2 gauge), +8
// payload: text; {s32 weight, colour} pairs ended by a weight <= 0; {float
// fraction, colour} pairs ended by a fraction below the image's threshold.
// Vertices are {x, y, 0.0, colour} with colour bytes 0 and 2 exchanged.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::primitives {

constexpr uint32_t kBatchHead = 0x9A3F34;
constexpr uint32_t kEntryBytes = 8, kEntryKey = 0, kEntryPriority = 4;
constexpr uint32_t kDefaultPriority = 128;

constexpr uint32_t kItemBytes = 136, kItemNext = 0, kItemType = 4, kItemPayload = 8;
constexpr uint32_t kPayloadBytes = 128;
enum ItemType : int32_t { kText = 0, kBar = 1, kGauge = 2 };

// Draw settings.
constexpr uint32_t kScaleX = 0x14CB24, kScaleY = 0x14CB28, kStateByte = 0x14CB2C;
constexpr uint32_t kSerial = 0x14CB30;

// Stroke font and character cases.
constexpr uint32_t kGlyphs = 0x14C8C0, kGlyphBytes = 13;
constexpr uint32_t kCharacterBytes = 0x291A0, kCharacterCases = 0x2918C;

// Meter state.
constexpr uint32_t kValues = 0x9A3F00, kPeaks = 0x9A3F0C, kHolds = 0x9A3F18, kMaxima = 0x9A3F24;
constexpr uint32_t kMaximaSwitch = 0x9A3F30;
constexpr uint32_t kBarMode = 0x14C898, kTextSwitch = 0x14C89C;
constexpr uint32_t kMeterColours = 0x14C8A0;  // six colours, 0x14C8A0..0x14C8B4
constexpr uint32_t kBoxColour = 0x14C8B8, kBoxSwitch = 0x14C8BB;
constexpr uint32_t kMeterItems = 0x9A3BD0;
constexpr uint32_t kValueFormat = 0x140D40, kMaximaFormat = 0x140D14;
constexpr int32_t kPeakHold = 60;

// Image constants.
constexpr uint32_t kOne = 0x13FD18, kZero = 0x13FC68;
constexpr uint32_t kGaugeThreshold = 0x140960;  // double
constexpr uint32_t kGaugeLineStep = 0x13FD10;   // double
constexpr uint32_t kLineScale = 0x140DA4, kBoxLift = 0x140DA0, kBarLift = 0x140BE0;
constexpr uint32_t kBarWidth = 0x140D9C, kMeterRound = 0x140D98;
constexpr uint32_t kLongTick = 0x140BE8, kShortTick = 0x140BE4;
constexpr uint32_t kGlyphCell = 0x140DA8, kPointX = 0x140DB8, kPointY = 0x140DB0;

// Stand-ins of the graphics library that the runtime defines, reached at the
// library's addresses.
constexpr uint32_t kDrawUserVertices = 0xEC970;  // stdcall (primitive, count, vertices, stride)
constexpr uint32_t kPushBegin = 0xEF990;         // stdcall (words) -> address
constexpr uint32_t kPushEnd = 0xEF9B0;           // stdcall (end address)

// Primitive types of the draws.
constexpr uint32_t kPointList = 1, kLineList = 2;

}  // namespace game::primitives

GUEST_DECLARE(00028930);  // (key, priority) -> node
GUEST_DECLARE(000289A0);  // (key) -> node
GUEST_DECLARE(000289C0);  // (key)
GUEST_DECLARE(00028A10);  // PrimBatchDraw()
GUEST_DECLARE(00029220);  // (scale x, scale y, state byte)
GUEST_DECLARE(00028E40);  // (x, y, width, height, colour)
GUEST_DECLARE(00029250);  // (text, x, y, colour) -> final x as an integer
GUEST_DECLARE(00028F40);  // (code, x, y, colour) -> x87 advance
GUEST_DECLARE(00029330);  // (x0, y0, x1, y1, pair list)
GUEST_DECLARE(00029440);  // (x1, y1, x2, y2, tick count, colour)
GUEST_DECLARE(00028560);  // meter step
GUEST_DECLARE(00028660);  // (bar mode, text switch, maxima switch)
GUEST_DECLARE(000286C0);  // meter producer -> first item or 0
GUEST_DECLARE(000295F0);  // serial counter step -> ax
