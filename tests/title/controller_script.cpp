// The controller settings' script program (started by the options menu's
// controller entry). Its one thread keeps the PortMenuRecord in the shared
// area, past the ControlBlock the core family's waits count in:
//
//   clear the shared area
//   r5 := shared area + 128                      the PortMenuRecord
//   create the page's elements into it
//   reset (r5)
//   frame:  step (r5) -> r21; wait a frame
//           while r21 != 0: frame
//   UI page 1 (the menu that opened the page comes back as the page slides
//   out), fade the port panels out, wait out the slide (20 frames), end
//   every element, wait a frame, end
//
// Each port's panel is a dark, three-quarters opaque sprite behind that
// player's column: the page's routines centre it on the column, clear its
// colour and put it in sprite layer 4 (under the page's texts) while the
// port takes part or 5 (over them) while it does not, and its track fades
// its alpha in from there. Over a paused round the round's floor and
// fighters would otherwise show through between the rows' letters.
//
// The page opens from the options menu and from a paused round's menu, so
// its elements play their tracks while the game is paused. They end before
// the program does: an element clears its word in the shared area as it
// ends, and the area goes with the program.

#include <cstring>
#include <utility>

#include "tests/harness/script_builder.h"
#include "tests/title/menus.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kUiFamily = 0xD1C10;
constexpr uint32_t kReset = 0xD2CC6, kStep = 0xD2D12, kPageOne = 0xD2D96;
constexpr uint32_t kSharedDwords = 256, kStackDwords = 64;
constexpr uint32_t kRecordOffset = 128;

// PortMenuRecord: the title and both columns' rows (+0..+100), the labels
// and marks (+104..+212), both ports' value arrows and help lines
// (+216..+244), the ports' panels, and the tracks of a used item and of
// the leave item.
constexpr uint32_t kTextElements = 0, kTextElementCount = 62;
constexpr uint32_t kPanels = 248, kUsedTrack = 256, kLeaveTrack = 260;

// The elements the page's routines show themselves: column 1's unused row
// 0, the value arrows and the help lines. The slide-in only places the
// others (the title, the rows, the labels and the marks), so those are made
// shown.
constexpr uint32_t kUnusedRow = 52, kArrowsAndHelp = 216;
bool ShownByRoutines(uint32_t offset) {
  return offset == kUnusedRow || offset >= kArrowsAndHelp;
}

// Element data past the code: the hold track, a hidden text, a shown text,
// the port panel and its two fades.
constexpr uint32_t kDataOffset = 0x1000;
constexpr uint32_t kHoldTrack = kDataOffset;
constexpr uint32_t kTextDescriptor = kDataOffset + 0x10, kShownTextDescriptor = kDataOffset + 0x40,
                   kPanelDescriptor = kDataOffset + 0x70, kPanelFadeIn = kDataOffset + 0xC0,
                   kPanelFadeOut = kDataOffset + 0xD0;
constexpr uint32_t kDataSize = 0xE0;
constexpr uint32_t kTextKind = 1, kSpriteKind = 3, kHidden = 0x10000, kPlaysWhilePaused = 0x100,
                   kCentredSprite = 0x20000;
constexpr uint32_t kSlideFrames = 20;

// The panel: texture 0 (a flat colour) in sprite layer 4, centred where
// the routines put column 0's panel (x 162, and y 244 in a match; outside
// one they leave y as made), 300 x 440 units from the columns' title to
// below their help lines. The alpha it fades to leaves a quarter of what
// lies behind.
constexpr uint32_t kPanelLayer = 4, kPanelX = 162, kPanelY = 244;
constexpr uint32_t kPanelWidth = 300, kPanelHeight = 440, kPanelAlpha = 0xC0;
constexpr uint32_t kTrackFadeAlpha = 0x8000;

void WritePanelData(ScriptImage& img) {
  const float one = 1.0f;
  uint32_t one_bits;
  std::memcpy(&one_bits, &one, 4);
  img.MoveTo(kPanelDescriptor);
  // Kind and flags, texture, layer, three picture bytes, x and y in 16.16,
  // width and height, colour, scale, three texture rectangle values,
  // display flags.
  for (uint32_t w :
       {kSpriteKind, kPlaysWhilePaused | kCentredSprite, 0u, kPanelLayer, 0u, 0u, 0u, kPanelX << 16,
        kPanelY << 16, kPanelWidth, kPanelHeight, 0u, one_bits, 0u, 0u, 0u, 0u})
    img.Word(w);
  for (auto [at, alpha] : {std::pair{kPanelFadeIn, kPanelAlpha}, std::pair{kPanelFadeOut, 0u}}) {
    img.MoveTo(at);
    for (uint32_t w : {kTrackFadeAlpha, kSlideFrames, alpha, kTrackStop}) img.Word(w);
  }
}

}  // namespace

Bytes ControllerScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  WriteHoldTrack(img, kHoldTrack);
  for (auto [at, flags] : {std::pair{kTextDescriptor, kHidden | kPlaysWhilePaused},
                           std::pair{kShownTextDescriptor, kPlaysWhilePaused}}) {
    img.MoveTo(at);
    for (uint32_t w : {kTextKind, flags, 0u, 0u, 20u, 20u, 0u, 0xFFFFFFFFu, 0u}) img.Word(w);
    img.String("");
  }
  WritePanelData(img);

  img.MoveTo(0);
  img.Header(1, kSharedDwords, kStackDwords);
  ClearSharedArea(img);
  const Operand record = R(5), result = R(6), track = R(7);
  img.Op(kWordFamily, kAssign, record, Global(kSharedAreaRegister));
  img.Op(kWordFamily, kAdd, record, Imm(kRecordOffset));
  for (uint32_t i = 0; i < kTextElementCount; ++i) {
    const uint32_t offset = kTextElements + 4 * i;
    CreateElement(img, At(record, offset),
                  ShownByRoutines(offset) ? kTextDescriptor : kShownTextDescriptor, kHoldTrack);
  }
  for (uint32_t p = 0; p < 2; ++p)
    CreateElement(img, At(record, kPanels + 4 * p), kPanelDescriptor, kPanelFadeIn);
  for (uint32_t field : {kUsedTrack, kLeaveTrack}) {
    ImageAddress(img, track, kHoldTrack);
    img.Op(kWordFamily, kAssign, At(record, field), track);
  }
  img.Op(kUiFamily, kReset, record, result);

  const Label frame = img.Here(), done = img.NewLabel();
  img.Op(kUiFamily, kStep, record, result);
  img.Imm16(kCoreFamily, kWait, 1);
  Branch(img, done, frame);

  img.Bind(done);
  img.Op(kUiFamily, kPageOne, result, result);
  for (uint32_t p = 0; p < 2; ++p)
    ResumeElementOnTrack(img, At(record, kPanels + 4 * p), kPanelFadeOut);
  img.Imm16(kCoreFamily, kWait, kSlideFrames);
  for (uint32_t i = 0; i < kTextElementCount; ++i)
    EndElement(img, At(record, kTextElements + 4 * i));
  for (uint32_t p = 0; p < 2; ++p) EndElement(img, At(record, kPanels + 4 * p));
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kThreadFamily, kEndThread);
  img.Finish();
  CheckCodeEndsBefore(img, kDataOffset, "the controller program's code");
  return AssembledProgram(kDataOffset + kDataSize);
}

}  // namespace title
