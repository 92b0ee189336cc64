#include "tests/title/fighter_move_overlay.h"

#include <bit>
#include <initializer_list>
#include <string>

#include "tests/title/script_tables.h"
#include "tests/title/textures.h"

namespace title {

namespace {

using scriptbuild::Imm;
using scriptbuild::Label;
using scriptbuild::Operand;
using scriptbuild::R;
using scriptbuild::ScriptImage;

// The display-list family's bodies, by the record each writes.
constexpr uint32_t kListFamily = 0xCFCC0;
constexpr uint32_t kText = 0xCFCDF, kNumber = 0xCFD32, kSizeAndDepth = 0xCFD6A, kSize = 0xCFDB7,
                   kDepth = 0xCFDF3, kColour = 0xCFE6A, kColourBytes = 0xCFE96, kAlpha = 0xCFEE3,
                   kFontSlot = 0xCFF11, kFontBinding = 0xCFF3F, kCursor = 0xCFF8C, kStepX = 0xCFFCA,
                   kStepY = 0xCFFF8, kSteps = 0xD0026, kPassMode = 0xD0067, kSetListFlags = 0xD0095,
                   kMask = 0xD00C1, kMaskComplement = 0xD00ED, kOrFlags = 0xD011B,
                   kViewport = 0xD0293, kQuarterRectangles = 0xD0147, kRectangle = 0xD02EA,
                   kSlotOffset = 0xD019E, kSlotFlags = 0xD01EB, kSlotFlagsOr = 0xD0223,
                   kSlotFlagsAnd = 0xD025B, kSaveCursor = 0xD0341, kRestoreCursor = 0xD037F,
                   kListSprite = 0xD038D, kStyledItem = 0xD03F1;
// The sprite family's bodies.
constexpr uint32_t kSpriteFamily = 0xD0540;
// The family's entry two bytes earlier, which runs on into it: an op may
// name either.
constexpr uint32_t kSpriteFamilyEarlier = 0xD053E;
constexpr uint32_t kNewItem = 0xD055F, kNewCentred = 0xD059A, kPictureBytes = 0xD05D5,
                   kBlend = 0xD0622, kSetFlags = 0xD0650, kOrItemFlags = 0xD067C,
                   kAndItemFlags = 0xD06A8, kPosition = 0xD06D4, kItemDepth = 0xD0712,
                   kItemSize = 0xD0741, kItemColour = 0xD077F, kItemColourBytes = 0xD07AB,
                   kItemAlpha = 0xD07F8, kScale = 0xD0826, kTurn = 0xD0852, kTurnAxes = 0xD087E,
                   kCorner = 0xD08B6, kCorners = 0xD0906, kClearLayer = 0xD0942, kPass = 0xD097C,
                   kNoPass = 0xD09CC, kPassItem = 0xD09DA, kPassCentred = 0xD0A09,
                   kWholeItem = 0xD0A38, kEndItem = 0xD0B01;

// The overlay's default font picture, and the layer no other part of a
// match draws in. The picture is linear, so corners of its own address it
// in texels.
constexpr uint32_t kFontPicture = 0x8000, kLayer = 6;
constexpr float kFontWide = kFontColumns * kFontCell, kFontHigh = kFontRows * kFontCell;
// An item's flags: centred on its position, texture coordinates of its own.
constexpr uint32_t kCentred = 0x100, kOwnCorners = 0x1000;
// The overlay pass states the list player sets itself.
constexpr uint32_t kOverlayPass = 22;
// The pass: the layer the first screen quarter draws, its draw phase, the
// quarter's id, and an id no quarter has.
constexpr uint32_t kQuarterLayer = 60, kPassPriority = 250, kPassPhase = 2, kFirstQuarter = 1,
                   kNoQuarter = 9;
// A list's number: four digits, zero-padded.
constexpr uint32_t kFourDigits = 0x14;
// The screen, in overlay units.
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 480;

uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

void Push(ScriptImage& img, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) PushWord(img, w);
}

// The four corners (top left, top right, bottom right, bottom left) of a
// rectangle of the picture.
void Corners(ScriptImage& img, float u0, float v0, float u1, float v1) {
  for (float f : {u0, v0, u1, v0, u1, v1, u0, v1}) img.Word(Bits(f));
}

// Data in the program: jumped over; answers its offset in the image.
template <typename Emit>
uint32_t Data(ScriptImage& img, const Emit& emit) {
  const Label past = img.NewLabel();
  Jump(img, past);
  const uint32_t offset = img.Cursor() - img.image();
  emit();
  img.Bind(past);
  return offset;
}

void Caption(ScriptImage& img, const Operand& held) {
  img.Op(kListFamily, kPassMode, Imm(kOverlayPass));
  img.Op(kListFamily, kFontSlot, Imm(0));
  Push(img, {0});
  img.Op(kListFamily, kFontBinding, Imm(0), Imm(0));
  // The list's flags as a match leaves them (fixed-width text, no line
  // alignment), set whole, ORed with nothing and masked with everything.
  img.Op(kListFamily, kSetListFlags, Imm(0));
  img.Op(kListFamily, kOrFlags, Imm(0));
  img.Op(kListFamily, kMask, Imm(0xFFFFFFFF));
  img.Op(kListFamily, kMaskComplement, Imm(0));
  // "HOLD" and the frames left, with the cursor saved before and put back.
  img.Op(kListFamily, kSaveCursor, Imm(40), Imm(392));
  img.Op(kListFamily, kSize, Imm(16), Imm(16));
  Push(img, {0});
  img.Op(kListFamily, kSizeAndDepth, Imm(16), Imm(16));
  img.Op(kListFamily, kDepth, Imm(0));
  img.Op(kListFamily, kColour, Imm(0xFFFFFFFF));
  Push(img, {0x60});
  img.Op(kListFamily, kColourBytes, Imm(0xFF), Imm(0xE0));
  img.Op(kListFamily, kAlpha, Imm(0xFF));
  img.Op(kListFamily, kText);
  img.String("HOLD");
  img.Op(kListFamily, kStepX, Imm(8));
  img.Op(kListFamily, kStepY, Imm(0));
  img.Op(kListFamily, kSteps, Imm(0), Imm(0));
  img.Op(kListFamily, kNumber, held, Imm(kFourDigits));
  img.Op(kListFamily, kRestoreCursor);
  // A word styled from a record: placed, sized, coloured, written.
  const uint32_t styled = Data(img, [&] {
    for (uint32_t w : {40u, 416u, 16u, 16u, 0u, 0x60E0FFFFu, 0u}) img.Word(w);
    img.String("FLOW");
  });
  img.Op(kListFamily, kStyledItem, Imm(0), Imm(0));
  img.Word(styled);
  img.Op(kListFamily, kCursor, Imm(40), Imm(440));
  // The whole screen as the quarters' rectangles (each moved by its own
  // offset: the first quarter's is none, and only it is shown) and as the
  // viewport, a rectangle the list takes and does nothing with, and the
  // quarters' offsets and flags: of a quarter no screen has, or left as
  // they are.
  Push(img, {0, kScreenHeight});
  img.Op(kListFamily, kQuarterRectangles, Imm(0), Imm(kScreenWidth));
  Push(img, {0, kScreenHeight});
  img.Op(kListFamily, kViewport, Imm(0), Imm(kScreenWidth));
  Push(img, {0, 0});
  img.Op(kListFamily, kRectangle, Imm(0), Imm(0));
  Push(img, {kNoQuarter});
  img.Op(kListFamily, kSlotOffset, Imm(0), Imm(0));
  img.Op(kListFamily, kSlotFlags, Imm(kNoQuarter), Imm(0));
  img.Op(kListFamily, kSlotFlagsOr, Imm(kFirstQuarter), Imm(0));
  img.Op(kListFamily, kSlotFlagsAnd, Imm(kFirstQuarter), Imm(0xFFFFFFFF));
  // A sprite the list draws itself: the whole font picture in a square at
  // the bottom right (y, colour, width, height, then page, texture and
  // palette).
  Push(img, {440, 0xFFFFFFFF, 32, 32, 0});
  img.Op(kListFamily, kListSprite, Imm(kFontPicture), Imm(600));
}

void LayerSprites(ScriptImage& img, const Operand& held) {
  img.Op(kSpriteFamily, kClearLayer, Imm(kLayer));
  // The font picture's top left quarter, field by field.
  img.Op(kSpriteFamily, kNewCentred, Imm(kFontPicture), Imm(kLayer));
  Push(img, {0});
  img.Op(kSpriteFamily, kPictureBytes, Imm(0), Imm(0));
  img.Op(kSpriteFamily, kBlend, Imm(0));
  img.Op(kSpriteFamily, kSetFlags, Imm(kCentred));
  img.Op(kSpriteFamily, kOrItemFlags, Imm(kOwnCorners));
  img.Op(kSpriteFamily, kAndItemFlags, Imm(0xFFFF));
  img.Op(kSpriteFamily, kPosition, Imm(224), Imm(420));
  img.Op(kSpriteFamily, kItemDepth, Imm(0));
  img.Op(kSpriteFamily, kItemSize, Imm(64), Imm(64));
  img.Op(kSpriteFamily, kItemColour, Imm(0xFFFFFFFF));
  Push(img, {0x80});
  img.Op(kSpriteFamily, kItemColourBytes, Imm(0xFF), Imm(0xFF));
  img.Op(kSpriteFamily, kItemAlpha, Imm(0xFF));
  img.Op(kSpriteFamily, kScale, Imm(Bits(1.0f)));
  img.Op(kSpriteFamily, kTurn, Imm(Bits(0.0f)));
  img.Op(kSpriteFamily, kTurnAxes, Imm(Bits(0.0f)), Imm(0));
  const uint32_t whole = Data(img, [&] { Corners(img, 0.0f, 0.0f, kFontWide, kFontHigh); });
  const Operand corners = R(18);
  ImageAddress(img, corners, whole);
  img.Op(kSpriteFamily, kCorners, scriptbuild::Disp(corners, 0));
  const float quarter[4][2] = {
      {0.0f, 0.0f}, {kFontWide / 2, 0.0f}, {kFontWide / 2, kFontHigh / 2}, {0.0f, kFontHigh / 2}};
  for (uint32_t n = 0; n < 4; ++n) {
    img.Op(kSpriteFamily, kCorner, Imm(Bits(quarter[n][0])), Imm(Bits(quarter[n][1])));
    img.Word(n);
  }
  img.Op(kSpriteFamily, kEndItem);
  // A plain bar without a picture, eight units long for each frame the
  // move is still held.
  const Operand length = R(18);
  img.Op(scriptbuild::kWordFamily, kAssign, length, held);
  for (int i = 0; i < 3; ++i) img.Op(scriptbuild::kWordFamily, kAdd, length, length);
  img.Op(kSpriteFamily, kNewItem, Imm(0), Imm(kLayer));
  img.Op(kSpriteFamily, kPosition, Imm(272), Imm(408));
  img.Op(kSpriteFamily, kItemSize, length, Imm(24));
  img.Op(kSpriteFamily, kItemColour, Imm(0x20C0FFC0));
  img.Op(kSpriteFamily, kEndItem);
  // The whole font picture from a record: picture, layer, picture bytes,
  // place, size, colour, scale, turn, flags and corners.
  const uint32_t record = Data(img, [&] {
    for (uint32_t w : {kFontPicture, kLayer, 0u, 0u, 0u, 470u, 420u, 48u, 48u, 0xFFFFFFFFu})
      img.Word(w);
    for (uint32_t w : {Bits(1.0f), Bits(0.0f), kCentred | kOwnCorners}) img.Word(w);
    Corners(img, 0.0f, 0.0f, kFontWide, kFontHigh);
  });
  img.Op(kSpriteFamily, kWholeItem, Imm(1));
  img.Word(record);
}

// A red square drawn once, by a pass of its own, in the first quarter; the
// pass's second item is never drawn.
void PassSprite(ScriptImage& img) {
  Push(img, {kPassPhase, kFirstQuarter});
  img.Op(kSpriteFamily, kPass, Imm(kQuarterLayer), Imm(kPassPriority));
  img.Op(kSpriteFamily, kPassCentred, Imm(0));
  img.Op(kSpriteFamily, kPosition, Imm(540), Imm(420));
  img.Op(kSpriteFamily, kItemSize, Imm(40), Imm(40));
  img.Op(kSpriteFamily, kItemColour, Imm(0xFF4040FF));
  img.Op(kSpriteFamily, kEndItem);
  img.Op(kSpriteFamily, kPassItem, Imm(0));
  img.Op(kSpriteFamily, kItemSize, Imm(640), Imm(480));
  img.Op(kSpriteFamily, kEndItem);
  // The pass is let go through the family's earlier entry, with the
  // sub-op the family's own table gives the body.
  scriptbuild::Tables& tables = ScriptTables();
  img.Raw(tables.Op(kSpriteFamilyEarlier), tables.SubOp(kSpriteFamily, kNoPass));
}

}  // namespace

void EffectObjectMoveOverlay(ScriptImage& img, const Operand& shown, int32_t shown_move,
                             const Operand& held) {
  const Label moving = img.NewLabel(), draw = img.NewLabel(), skip = img.NewLabel();
  Compare(img, shown, shown_move);
  Branch(img, moving, skip);
  img.Bind(moving);
  Compare(img, held, 0);
  Branch(img, skip, draw);
  img.Bind(draw);
  Caption(img, held);
  LayerSprites(img, held);
  PassSprite(img);
  img.Bind(skip);
}

}  // namespace title
