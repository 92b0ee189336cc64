// TextList: the frame's on-screen text. Game code prints formatted lines
// into fixed 156-byte entries during a frame; the overlay draw step draws
// them once with a stroke font; the pad update clears the list.
//
// TextListEntry (156 bytes): +0 next entry (0 = last), +4 hidden when not 0,
// +8 s32 x, +12 s32 y (the pen, truncated; 10000 = unset), +16 colour word,
// +20 float x scale, +24 float y scale, +28 text (128 bytes with its NUL).
#pragma once

#include <cstdint>

#include "game/heap/game_heap.h"
#include "runtime/cpu/guest_function.h"

namespace game::text_list {

constexpr uint32_t kSpare = 0x9C1280;
constexpr uint32_t kFirstArgument = 0x9C1284;
constexpr uint32_t kCount = 0x9C1288;     // s32
constexpr uint32_t kCapacity = 0x9C128C;  // s32
constexpr uint32_t kArray = 0x9C1290;     // 0 when there is none
constexpr uint32_t kNext = 0x9C1294;
constexpr uint32_t kPenX = 0x9C1298;  // floats from here
constexpr uint32_t kPenY = 0x9C129C;
constexpr uint32_t kLineStartX = 0x9C12A0;
constexpr uint32_t kGlyphOffsetY = 0x9C12A4;
constexpr uint32_t kScaleX = 0x9C12A8;
constexpr uint32_t kScaleY = 0x9C12AC;
constexpr uint32_t kStateByte = 0x9C12B0;
constexpr uint32_t kColour = 0x9C12B1;   // red, green, blue, alpha
constexpr uint32_t kPenSave = 0x9A6068;  // the words of offset, pen y, line start, pen x

constexpr uint32_t kEntrySize = 156;
constexpr uint32_t kTextOffset = 28;
constexpr uint32_t kTextBytes = 128;
constexpr float kUnset = 10000.0f;

constexpr uint32_t kGameHeap = game::heap::kGameHeap;

// Game data.
constexpr uint32_t kUnsetConstant = 0x1447D0;  // float
constexpr uint32_t kPlainFormat = 0x144AB0;    // sub_000762D0's two texts
constexpr uint32_t kFlagFormat = 0x144AB4;
constexpr uint32_t kPalette = 0x14E37C;  // eight colour words
constexpr uint32_t kStrokes = 0x14E0F0;  // 13 bytes a glyph
constexpr uint32_t kStrokeBytes = 13;
constexpr uint32_t kMaxStrokes = 21;
constexpr uint32_t kStrokeUnit = 0x140DA8;                  // float
constexpr uint32_t kPointX = 0x140DB8, kPointY = 0x144AC8;  // doubles
constexpr uint32_t kLineX0 = 0x144AC0, kLineY0 = 0x141AE8;  // doubles
constexpr uint32_t kLineX1 = 0x144AB8, kLineY1 = 0x141AC8;  // doubles
constexpr uint32_t kGlyphClass = 0x7666C;                   // byte per character code
constexpr uint32_t kGlyphCases = 0x7664C;                   // jump table of the glyph routine
constexpr uint32_t kGlyphCaseCount = 8;
constexpr uint32_t kHexClass = 0x76268;  // byte per character code below 103
constexpr uint32_t kHexCases = 0x76258;  // jump table of HexDigitValue
constexpr uint32_t kHexCaseCount = 4;

}  // namespace game::text_list

GUEST_DECLARE(00075D80);  // TextListCreate(first argument, capacity) -> array or 0
GUEST_DECLARE(00075E30);  // TextListFree()
GUEST_DECLARE(00076200);  // TextListClear() -> array
GUEST_DECLARE(00075E60);  // TextListSetCursor(int x, int y)
GUEST_DECLARE(00075E80);  // TextListSetColour(red, green, blue, alpha)
GUEST_DECLARE(00075EB0);  // TextListSetScale(float x, float y)
GUEST_DECLARE(00075ED0);  // TextListPrintf(format, values...) -> 0, or -1 when full
GUEST_DECLARE(00075FB0);  // (colour word, format, values...)
GUEST_DECLARE(00076070);  // (float x scale, float y scale, format, values...)
GUEST_DECLARE(00076140);  // (float x scale, float y scale, colour word, format, values...)
GUEST_DECLARE(000762D0);  // (int x, int y, flag) -> the print's result
GUEST_DECLARE(000768C0);  // TextListDraw()
GUEST_DECLARE(00076310);  // TextListDrawState()
GUEST_DECLARE(000766F0);  // TextListDrawText: eax entry; (text, colour) -> final pen x
GUEST_DECLARE(00076380);  // TextListDrawGlyph: eax character, edi entry; (x, y, colour)
                          //   -> the advance on the x87 stack
GUEST_DECLARE(00076230);  // HexDigitValue: al character -> eax
