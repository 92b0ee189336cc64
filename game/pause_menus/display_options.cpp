// The display options page's menu: the present parameters, two display
// values, a counter that is only shown and two switches, each written out
// on the frame it changes.
//
// DisplayOptionsPage (48 bytes): the page head, then i16 +36 present
// parameters 0..8, +38 and +40 values 0..2, +42 counter, +44 and +46
// switches.
#include "game/pause_menus/pause_block.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

namespace {

// Answers a menu page by message number: 1 to 6 edit one field, 256 prints the heading and 257 to
// 511 print a line. Edits and lines both go through the image's jump tables to a block number,
// which selects the case here. A changed field is copied at once to its global, if it has one,
// while the lines take their values from the page, so its fields must be loaded before the first
// message.
constexpr uint32_t kDirections = 0xF;
constexpr uint32_t kPresentBlocks = 0x14D4E4;
constexpr uint32_t kDisplayValue = 0x9C3BA4;

struct Edit {
  uint32_t field;
  int16_t maximum;
  uint32_t out;  // 0: not written anywhere
};
constexpr uint32_t kEditBodies[] = {0x55168, 0x551B2, 0x551E9, 0x5522A, 0x55261, 0x55299};
constexpr guest::JumpTable kEdits{"display options edits", 0x553B8, kEditBodies};
// Indexed by block number, so the order must match kEditBodies and not the field offsets: block 3
// is field +44, and the counter at +42 comes last, with no global to write.
constexpr Edit kEditOf[] = {{36, 8, 0x9BFAA0}, {38, 2, 0x9BFAA4}, {40, 2, 0x9BFAA8},
                            {44, 1, 0x9BFAD4}, {46, 1, 0x9BFAD8}, {42, 255, 0}};

constexpr uint32_t kHeading = 0x143D08;
constexpr StateTables kLines{
    0x552EF, guest::JumpTable::Ranked("display options lines", 0x553D0, 8, 0x55140, 0x553B8)};

int32_t Field(uint32_t data, uint32_t offset) {
  return Half(data + offset);
}

void Print(X86Context& ctx, uint32_t format, uint32_t value) {
  guest::Call(ctx, sub_00075ED0, {format, value});
}

}  // namespace

// (data, message) -> 0 when handled, else 1.
GUEST_FUNCTION(00055140) {
  const uint32_t data = guest::Arg(ctx, 0);
  const uint16_t message = Message(ctx);
  uint32_t entry = 0;
  ctx.eax = 1;
  if (message >= 1 && message <= 6) {
    const int c = kEdits.Case(message - 1u);
    if (c == guest::JumpTable::kUnknown) return kEdits.Jump(ctx, message - 1u);
    const Edit& e = kEditOf[c];
    ctx.eax = 0;
    // The stepper runs only while none of the low four held bits is set. A zero result from it, or
    // a field without a global, skips the writes below.
    if ((guest::Read32(pads::combined::kHeld) & kDirections) == 0 &&
        guest::Call(ctx, sub_0007A610, {data + e.field, 0, static_cast<uint32_t>(e.maximum), 1}) &&
        e.out) {
      const int32_t v = Field(data, e.field);
      guest::Write32(e.out, static_cast<uint32_t>(v));
      // Picks one of nine words: value 3 reads 0x14D4E4 + 12 = 0x14D4F0. The table printed from
      // 0x14D508 starts right behind the ninth, so a maximum above 8 would read into it.
      if (e.field == 36) guest::Call(ctx, sub_000269E0, {guest::Read32(kPresentBlocks + 4 * v)});
      if (e.field == 40) guest::Write32(kDisplayValue, static_cast<uint32_t>(v));
    }
    ctx.eax = 0;
  } else if (message == 256) {
    guest::Call(ctx, sub_00075ED0, {kHeading});
    ctx.eax = 0;
  } else if (message > 256 && message <= 511) {
    ctx.eax = 0;
    switch (kLines.Select(message, entry)) {
      case 0:
        Print(ctx, 0x143CF8, guest::Read32(0x14D508 + 4 * Field(data, 36)));
        break;
      case 1:
        Print(ctx, 0x143CE8, guest::Read32(0x14D52C + 4 * Field(data, 38)));
        break;
      case 2:
        Print(ctx, 0x143CD8, guest::Read32(0x14D538 + 4 * Field(data, 40)));
        break;
      case 3:
        guest::Call(ctx, sub_00075ED0, {0x143CCC});
        guest::Call(ctx, sub_0007A950, {data, static_cast<uint32_t>(Field(data, 44))});
        break;
      case 4:
        guest::Call(ctx, sub_00075ED0, {0x143CC0});
        guest::Call(ctx, sub_0007A950, {data, static_cast<uint32_t>(Field(data, 46))});
        break;
      case 5:
        Print(ctx, 0x143CB0, static_cast<uint32_t>(Field(data, 42)));
        break;
      case 6:
        break;
      case 7:
        ctx.eax = 1;
        break;
      default:
        return kLines.blocks.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}
