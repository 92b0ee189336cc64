// The name entry's program, started at task priority 5 with the ranking
// kind in its thread's r2. Its shared area holds the NameEntryRecord past
// the ControlBlock that the core family's waits count in. Its one thread:
//
//   r6 := the kind; clear the shared area; r5 := the NameEntryRecord
//   create the page's elements into it, each holding still on its track
//   set the page up (r5, r6)
//   frame: the page's step (r5, r6) -> r21; wait a frame
//          while r21 != 0: frame
//   clear the subject word (the entry is over), end
//
// Whoever started the entry waits until the subject word is 0 again. The
// elements live on until every task is told the screens are gone.
#include "tests/title/name_entry.h"

#include <cstring>

#include "game/frontend/name_entry.h"
#include "game/match_setup/setup_block.h"
#include "game/overlay/overlay.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace entry = frontend::name_entry;

// The user-interface family's name-entry page: set-up and frame step.
constexpr uint32_t kUiFamily = 0xD1C10, kPageSetUp = 0xD2A80, kPageStep = 0xD2AC2;

// The kind, as the start stores it into the thread's bank.
constexpr uint32_t kKindRegister = 2;
constexpr uint32_t kRecordOffset = 128;  // past the ControlBlock
constexpr uint32_t kSharedDwords = 128, kStackDwords = 32;

constexpr uint32_t kTextKind = 1, kSpriteKind = 3;
constexpr uint32_t kEntryTexture = 109, kPlainTexture = 0;
constexpr uint32_t kFrameLayer = 3, kGlyphLayer = 4;

// Element data past the code.
constexpr uint32_t kDataOffset = 0x800;
constexpr uint32_t kHoldTrack = kDataOffset;
constexpr uint32_t kTitleText = kDataOffset + 0x10, kOrdinalText = kTitleText + 0x30,
                   kLabelText = kOrdinalText + 0x30, kValueText = kLabelText + 0x30;
constexpr uint32_t kSprites = kValueText + 0x30, kSpriteSize = 0x44;
enum Sprite : uint32_t { kWheelGlyph, kLetter, kMarker, kFrame, kArrowBack, kArrowForward };
constexpr uint32_t kDataEnd = kSprites + 6 * kSpriteSize;

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

constexpr uint32_t Fixed(uint32_t pixels) {
  return pixels << 16;
}

// A text element at (x, y) with characters w x h; the page names its text.
void TextDescriptor(ScriptImage& img, uint32_t offset, uint32_t x, uint32_t y, uint32_t w,
                    uint32_t h, uint32_t colour) {
  img.MoveTo(offset);
  for (uint32_t v : {kTextKind, 0u, Fixed(x), Fixed(y), w, h, 0u, colour, 0u}) img.Word(v);
  img.String("");
}

// A sprite: texture, layer, x and y, size and colour; scale 1.0; its
// display flags.
void SpriteDescriptor(ScriptImage& img, Sprite sprite, uint32_t texture, uint32_t layer, uint32_t x,
                      uint32_t y, uint32_t w, uint32_t h, uint32_t colour, uint32_t flags = 0) {
  img.MoveTo(kSprites + sprite * kSpriteSize);
  for (uint32_t v : {kSpriteKind, 0u, texture, layer, 0u, 0u, 0u, Fixed(x), Fixed(y), w, h, colour,
                     FloatBits(1.0f), 0u, 0u, 0u, flags})
    img.Word(v);
}

void WriteElementData(ScriptImage& img) {
  WriteHoldTrack(img, kHoldTrack);
  // The frame pieces are centred on their places, a mirrored pair side by
  // side from x 32: a bar as long as the kind's title in 32-pixel letters
  // about y 48, one of 144 about y 96 for the ordinal and one as long as the
  // kind's label in 12-pixel letters about y 176. Each text sits on its
  // bar's middle line.
  TextDescriptor(img, kTitleText, 32, 48 - 16, 32, 32, 0xFFFFFFFF);
  TextDescriptor(img, kOrdinalText, 68, 96 - 12, 24, 24, 0xFFD040FF);
  TextDescriptor(img, kLabelText, 32, 176 - 8, 12, 16, 0xC0E0FFFF);
  TextDescriptor(img, kValueText, 320, 176 - 8, 16, 16, 0xFFFFFFFF);
  // The wheel's glyphs slide along y 376; the page places them in x by
  // their width.
  SpriteDescriptor(img, kWheelGlyph, kEntryTexture, kGlyphLayer, 0, 376, 24, 24, 0);
  // The letters and their markers: the page places them and lowers them
  // by 20; a letter is clear until placed.
  SpriteDescriptor(img, kLetter, kEntryTexture, kGlyphLayer, 0, 250, 32, 32, 0xFFFFFF00);
  SpriteDescriptor(img, kMarker, kPlainTexture, kGlyphLayer, 0, 306, 32, 4, 0xFFFFFF20);
  SpriteDescriptor(img, kFrame, kPlainTexture, kFrameLayer, 0, 0, 32, 32, 0x3050B0A0,
                   game::overlay::sprite::kCentred);
  SpriteDescriptor(img, kArrowBack, kPlainTexture, kGlyphLayer, 16, 380, 12, 16, 0xFFC040FF);
  SpriteDescriptor(img, kArrowForward, kPlainTexture, kGlyphLayer, 600, 380, 12, 16, 0xFFC040FF);
}

void CreateElements(ScriptImage& img, const Operand& record) {
  const auto make = [&](uint32_t field, uint32_t descriptor) {
    CreateElement(img, At(record, field), descriptor, kHoldTrack);
  };
  make(entry::kKindTitle, kTitleText);
  make(entry::kOrdinal, kOrdinalText);
  make(entry::kKindLabel, kLabelText);
  make(entry::kValueText, kValueText);
  const auto sprite = [](Sprite s) { return kSprites + s * kSpriteSize; };
  for (uint32_t i = 0; i < entry::kRingSlots; ++i) make(entry::kWheel + 4 * i, sprite(kWheelGlyph));
  for (uint32_t i = 0; i < entry::kInitialCount; ++i) {
    make(entry::kLetters + 4 * i, sprite(kLetter));
    make(entry::kMarkers + 4 * i, sprite(kMarker));
  }
  for (uint32_t i = 0; i < 6; ++i) make(entry::kFrames + 4 * i, sprite(kFrame));
  make(entry::kBackArrow, sprite(kArrowBack));
  make(entry::kForwardArrow, sprite(kArrowForward));
}

}  // namespace

Bytes NameEntryScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  WriteElementData(img);
  img.MoveTo(0);
  img.Header(1, kSharedDwords, kStackDwords);
  const Operand record = R(5), kind = R(6);
  img.Op(kWordFamily, kAssign, kind, R(kKindRegister));
  ClearSharedArea(img);
  img.Op(kWordFamily, kAssign, record, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, record, Imm(kRecordOffset));
  CreateElements(img, record);

  img.Op(kUiFamily, kPageSetUp, record, kind);
  const Label frame = img.Here(), ended = img.NewLabel();
  img.Op(kUiFamily, kPageStep, record, kind);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, ended, frame);
  img.Bind(ended);
  // The entry is over: the subject word tells whoever waits for it.
  img.Op(kWordFamily, kAssign,
         At(Block(match_setup::kBlock), entry::kSubject - match_setup::kBlock), Imm(0));
  img.Op(kThreadFamily, kEndThread);
  img.Finish();
  CheckCodeEndsBefore(img, kDataOffset, "the name entry's code");
  return AssembledProgram(kDataEnd);
}

}  // namespace title
