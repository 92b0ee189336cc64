// The records page's elements. There are 342 of them, so the program makes
// them in two loops over their slots rather than one instruction each:
//
//   r8 := screen + first slot; r9 := count
//   again: create an element into (r8), hold it still; r8 += 4; r9 -= 1
//          while r9 != 0: again
#include "tests/title/records_script.h"

#include <cstring>

#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

// ScreenRecord slots: eighteen bars from +312, 18 x 18 cells from +500.
constexpr uint32_t kBars = 312, kBarCount = 18;
constexpr uint32_t kCells = 500, kCellCount = 18 * 18;

// A white bar, hidden until the breakdown view sizes and shows it: a sprite
// of the plain texture 0, 8 pixels high, in the front end's sprite layer.
constexpr uint32_t kSpriteKind = 3, kHidden = 0x10000, kPlainTexture = 0, kLayer = 4;
constexpr uint32_t kBarHeight = 8;
// A cell: hidden text with characters 16 pixels wide and high, the size of
// the names and labels the views set beside it. The views give the cells a
// place, a colour and a text but keep their size, and place their rows as
// little as 15 pixels apart (18 rows), so a larger cell runs into the next.
constexpr uint32_t kTextKind = 1, kCellCharacter = 16;
constexpr uint32_t kBarData = 0, kCellData = 0x50;

void Loop(ScriptImage& img, const Operand& screen, uint32_t first, uint32_t count,
          uint32_t descriptor, uint32_t hold_track) {
  const Operand slot = R(8), left = R(9);
  img.Op(kWordFamily, kAssign, slot, screen);
  img.Op(kWordFamily, kAdd, slot, Imm(first));
  img.Op(kWordFamily, kAssign, left, Imm(count));
  const Label again = img.Here(), done = img.NewLabel();
  CreateElement(img, At(slot, 0), descriptor, hold_track);
  img.Op(kWordFamily, kAdd, slot, Imm(4));
  img.Op(kWordFamily, kAdd, left, Imm(static_cast<uint32_t>(-1)));
  Compare(img, left, 0);
  Branch(img, done, again);
  img.Bind(done);
}

}  // namespace

void WriteRecordsElementData(ScriptImage& img, uint32_t offset) {
  const float one = 1.0f;
  uint32_t one_bits;
  std::memcpy(&one_bits, &one, 4);
  img.MoveTo(offset + kBarData);
  for (uint32_t w : {kSpriteKind, kHidden, kPlainTexture, kLayer, 0u, 0u, 0u, 0u, 0u, 0u,
                     kBarHeight, 0xFFFFFFFFu, one_bits, 0u, 0u, 0u, 0u})
    img.Word(w);
  img.MoveTo(offset + kCellData);
  for (uint32_t w :
       {kTextKind, kHidden, 0u, 0u, kCellCharacter, kCellCharacter, 0u, 0xFFFFFFFFu, 0u})
    img.Word(w);
  img.String("");
}

void CreateRecordsElements(ScriptImage& img, const Operand& screen, uint32_t data_offset,
                           uint32_t hold_track) {
  Loop(img, screen, kBars, kBarCount, data_offset + kBarData, hold_track);
  Loop(img, screen, kCells, kCellCount, data_offset + kCellData, hold_track);
}

}  // namespace title
