// One message of the save-data dialogs, written into the current display
// list for the frame being built: an optional full-screen panel, one or two
// lines of text from the game image and a label line (the two answers of a
// question, one highlighted by a blinking colour). Only the blink counter
// outlives a call; the flows call this again every frame a message stays.
#include <algorithm>
#include <array>

#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/printf.h"

using namespace game::save_dialogs;
using game::render_device::Locals;

namespace {

constexpr uint32_t kTextBytes = 0xBB5EC, kTextCases = 0xBB52C;
constexpr uint32_t kSizeCases = 0xBB634;
constexpr uint32_t kLabelBytes = 0xBB65C, kLabelCases = 0xBB644;
constexpr uint32_t kLabelColumnEnd = 0x148F6C, kLabelColumnPad = 0x148F70;
constexpr uint32_t kLabelMark = 0x1417F0;
constexpr uint32_t kSaveFound = 0x9A41C8;
constexpr uint32_t kLastId = 72;

// The lowest byte is alpha, as the panel colours show: 0x80 there is translucent and 0xFF opaque.
constexpr uint32_t kGrey = 0x808080FF, kOrange = 0xFF8020FF, kWhite = 0xFFFFFFFF;

enum class Extra { kNone, kFreeSpace, kAppend, kCopy, kQueryFirst, kBlocksNeeded };

// A text body: the formats of line 1 and 2 for each variant (0: none) and
// the label offset each variant sets.
struct TextBody {
  uint32_t address;
  // The first pair is used while kMessageVariant is nonzero, the second pair otherwise. Body
  // 0xBAB31, for example, has one line and offset 0 in the first variant, but two lines and offset
  // -40 in the second.
  uint32_t first1, first2, second1, second2;
  int32_t first_offset = 0, second_offset = 0;
  Extra extra = Extra::kNone;
};

// The row number is what the text table returns as its case, so a row carries both the image
// address it is found by and the text it stands for.
constexpr TextBody kBodies[] = {
    {0xBAA09, 0x149CA0, 0, 0x149CA8, 0},
    {0xBAA26, 0x149C8C, 0x149C88, 0x149C98, 0x149C90},
    {0xBAA7C, 0x149BF0, 0x13FCD8, 0x149C30, 0x13FCD8},
    {0xBAAD2, 0x149BA8, 0x149B90, 0x149BD8, 0x149BB8, 0, -70},
    {0xBAB31, 0x149B30, 0, 0x149B58, 0x13FCD8, 0, -40},
    {0xBAB71, 0x149AF8, 0x149AE0, 0x149B24, 0x149B10, -90, -40},
    {0xBABD9, 0x149AD8, 0x149AD0, 0x149B24, 0x149C90},
    {0xBAC35, 0x149AC4, 0, 0x149AC8, 0},
    {0xBAC52, 0x149AA4, 0, 0x149AB0, 0},
    {0xBAC6F, 0x149A50, 0, 0x149A80, 0, 0, 0, Extra::kFreeSpace},
    {0xBACC5, 0x1499D4, 0x14999C, 0x149A2C, 0x1499FC, 0, 0, Extra::kAppend},
    {0xBACDB, 0, 0x14999C, 0, 0x1499FC, 0, 0, Extra::kCopy},
    {0xBAD31, 0x149988, 0, 0x149994, 0},
    {0xBAD53, 0x13FCD8, 0, 0x13FCD8, 0},
    {0xBAD6A, 0x14996C, 0, 0x149978, 0},
    {0xBAD87, 0x14993C, 0, 0x149950, 0},
    {0xBADA9, 0x149914, 0, 0x149924, 0},
    {0xBADC6, 0x1498E0, 0, 0x149900, 0},
    {0xBADE3, 0x1498C4, 0, 0x1498D0, 0},
    {0xBAE05, 0x149894, 0, 0x1498A8, 0},
    {0xBAE22, 0x14986C, 0, 0x14987C, 0},
    {0xBAE3F, 0x14983C, 0, 0x149858, 0},
    {0xBAE61, 0x1497B8, 0, 0x1497FC, 0},
    {0xBAE7E, 0x14974C, 0, 0x149784, 0},
    {0xBAE9B, 0x1496F8, 0, 0x149730, 0},
    {0xBAEBD, 0x1496B0, 0, 0x1496D8, 0},
    {0xBAEDA, 0x149668, 0, 0x149688, 0},
    {0xBAEF7, 0x149630, 0, 0x149658, 0},
    {0xBAF19, 0x1495FC, 0, 0x149614, 0},
    {0xBAF36, 0x149588, 0, 0x1495C4, 0},
    {0xBAF53, 0x149668, 0, 0x149564, 0},
    {0xBAF75, 0x14952C, 0, 0x149688, 0},
    {0xBAF92, 0x149480, 0, 0x1494E0, 0},
    {0xBAFAF, 0x149448, 0x1417F0, 0x149460, 0x1417F0, 128, 128},
    {0xBB006, 0x13FCD8, 0, 0x13FCD8, 0},
    {0xBB01D, 0x149348, 0, 0x1493A8, 0, 0, 0, Extra::kQueryFirst},
    {0xBB04E, 0x1492CC, 0, 0x1492F8, 0},
    {0xBB070, 0x1491E0, 0, 0x149250, 0, 0, 0, Extra::kBlocksNeeded},
    {0xBB0D1, 0x149174, 0, 0x1491A4, 0},
    {0xBB0F3, 0x14912C, 0, 0x149148, 0},
    {0xBB110, 0x13FCD8, 0, 0x13FCD8, 0},
    {0xBB127, 0x1490E4, 0, 0x149100, 0},
    {0xBB146, 0x1490E4, 0, 0x149100, 0},
    {0xBB15D, 0x1490A0, 0, 0x149100, 0},
    {0xBB174, 0x149038, 0, 0x149068, 0},
    {0xBB190, 0x148FD4, 0, 0x149004, 0},
    {0xBB1A7, 0x148F74, 0, 0x148FA4, 0},
    {0xBB1C9, 0, 0, 0, 0},
};

// Taking the addresses from kBodies keeps case and row equal by construction; a new row needs no
// second list.
constexpr auto kTextAddresses = [] {
  std::array<uint32_t, std::size(kBodies)> a{};
  for (size_t i = 0; i < a.size(); ++i) a[i] = kBodies[i].address;
  return a;
}();
constexpr guest::JumpTable kTextTable{"save message texts", kTextCases, kTextAddresses};

constexpr uint32_t kSizeBodies[] = {0xBB251, 0xBB258, 0xBB25F, 0xBB266};
// Parallel to kSizeBodies: the case found there indexes this array, so the two must stay in step.
constexpr uint32_t kSizes[] = {16, 20, 24, 32};
constexpr guest::JumpTable kSizeTable{"save message sizes", kSizeCases, kSizeBodies};

constexpr uint32_t kLayoutBodies[] = {0xBB2B2, 0xBB34F, 0xBB3BE, 0xBB45B, 0xBB4C7, 0xBB4F1};
constexpr guest::JumpTable kLayoutTable{"save message labels", kLabelCases, kLayoutBodies};
constexpr int kPlainLayout = 5;

void Call(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, fn, args);
}

// The limit includes the closing zero: 6 copies at most five characters. It must be at least 1,
// since the zero is written even when nothing is copied.
void CopyString(uint32_t to, uint32_t from, uint32_t limit) {
  uint32_t i = 0;
  for (; i + 1 < limit; ++i) {
    const uint8_t c = guest::Read8(from + i);
    if (c == 0) break;
    guest::Write8(to + i, c);
  }
  guest::Write8(to + i, 0);
}

uint32_t StringLength(uint32_t at) {
  uint32_t n = 0;
  while (guest::Read8(at + n) != 0) ++n;
  return n;
}

constexpr uint32_t kLineBytes = 256;
constexpr uint32_t kTailBytes = 6;

// Formats the message's lines; returns the label offset it sets.
int32_t FormatText(X86Context& ctx, uint32_t unit, uint32_t id, uint32_t line1, uint32_t line2) {
  // An id outside 1 to 72 leaves both lines as the caller prepared them, empty, and the offset 0.
  // The check also guards the id - 1 index below.
  if (id < 1 || id > kLastId) return 0;
  const uint32_t entry = guest::ByteTableEntry(kTextBytes, id - 1);
  const int body = kTextTable.Case(entry);
  if (body == guest::JumpTable::kUnknown) kTextTable.Trap(ctx, entry);
  const TextBody& b = kBodies[body];
  const bool first = guest::Read32(kMessageVariant) != 0;
  const uint32_t format1 = first ? b.first1 : b.second1;
  const uint32_t format2 = first ? b.first2 : b.second2;
  switch (b.extra) {
    case Extra::kFreeSpace:
      Call(ctx, sub_000E3B06, {line1, format1, FreeBlocks(ctx, unit)});
      break;
    case Extra::kAppend: {
      Call(ctx, sub_000E3B06, {line1, format1});
      const uint32_t n = StringLength(line1);
      // The tail may not run past the line's 256 bytes: at n = 253 the limit is 3, two characters
      // and the zero. At 256 or more nothing is appended.
      if (n < kLineBytes) CopyString(line1 + n, format2, std::min(kTailBytes, kLineBytes - n));
      break;
    }
    case Extra::kCopy:
      CopyString(line1, format2, kTailBytes);
      break;
    case Extra::kQueryFirst:
      FreeBlocks(ctx, 0);
      Call(ctx, sub_000E3B06, {line1, format1});
      break;
    case Extra::kBlocksNeeded: {
      const uint32_t blocks = FreeBlocks(ctx, 0);
      // An existing save needs one block; a new one needs three, less those already free. With one
      // free block the text says 2.
      const uint32_t needed = guest::Read32(kSaveFound) != 0 ? 1 : 3 - blocks;
      Call(ctx, sub_000E3B06, {line1, format1, needed});
      break;
    }
    case Extra::kNone:
      // A format of 0 is skipped and leaves its line empty, which is why the caller must put a
      // zero in both lines first.
      if (format1 != 0) Call(ctx, sub_000E3B06, {line1, format1});
      if (format2 != 0) Call(ctx, sub_000E3B06, {line2, format2});
      break;
  }
  return first ? b.first_offset : b.second_offset;
}

// The highlight colour; each drawing of a blinking label advances the count.
uint32_t Blink() {
  const int32_t count = static_cast<int32_t>(guest::Read32(kMessageBlink));
  // Eight draws make one cycle: counts 0 to 3 give grey and 4 to 7 orange, so a count of 13 (13 %
  // 8 = 5) is orange.
  return count % 8 >= 4 ? kOrange : kGrey;
}
void AdvanceBlink() {
  guest::Write32(kMessageBlink, guest::Read32(kMessageBlink) + 1);
}

void Labels(X86Context& ctx, uint32_t id, uint32_t line1, uint32_t line2, uint32_t size,
            int32_t offset) {
  int layout = kPlainLayout;
  // The label table starts at message 2 and ends at 54; message 1 and those from 55 to 72 take the
  // plain layout without a lookup.
  if (id >= 2 && id <= 54) {
    const uint32_t entry = guest::ByteTableEntry(kLabelBytes, id - 2);
    layout = kLayoutTable.Case(entry);
    if (layout == guest::JumpTable::kUnknown) kLayoutTable.Trap(ctx, entry);
  }
  Locals width(ctx, 4);
  // The measuring call reports the width through this word on the guest stack, which is why it
  // needs a guest address and not a host variable.
  guest::Write32(width.at(), 0);
  guest::CallFloat(ctx, sub_000B5950, {line1, size, size, 1, width.at()});
  const double measured = guest::ReadF32(width.at());
  // Line 1 ends at a fixed column.
  const int32_t x1 = crt::TruncateToSigned(
      ctx, guest::ReadF32(kLabelColumnEnd) - (measured + guest::ReadF32(kLabelColumnPad)) + offset);
  // The second label starts at a fixed column instead of ending at one: an offset of -70 puts it
  // at 262, one of 128 at 460.
  const int32_t x2 = 332 + offset;
  // Each half sets its colour before its text. The mark goes out ahead of the move to x1, so it is
  // not placed by the offset.
  auto pair = [&](uint32_t colour1, uint32_t colour2) {
    Call(ctx, sub_000B4230, {0x11});
    Call(ctx, sub_000B3DE0, {colour1});
    Call(ctx, sub_000B3AB0, {kLabelMark});
    Call(ctx, sub_000B4020, {static_cast<uint32_t>(x1)});
    Call(ctx, sub_000B3AB0, {line1});
    Call(ctx, sub_000B3DE0, {colour2});
    Call(ctx, sub_000B4020, {static_cast<uint32_t>(x2)});
    Call(ctx, sub_000B3AB0, {line2});
  };
  switch (layout) {
    case 0:
      pair(Blink(), kGrey);
      // The count moves on after the drawing, and only in the two blinking layouts, so a steady
      // message does not disturb the phase.
      AdvanceBlink();
      break;
    case 1:
      pair(kGrey, kGrey);
      break;
    case 2:
      pair(kGrey, Blink());
      AdvanceBlink();
      break;
    case 3:
      pair(kOrange, kOrange);
      break;
    case 4:
      Call(ctx, sub_000B4230, {0x13});
      Call(ctx, sub_000B3DE0, {kOrange});
      Call(ctx, sub_000B3AB0, {kLabelMark});
      Call(ctx, sub_000B3AB0, {line1});
      break;
    default:
      Call(ctx, sub_000B4230, {0x13});
      Call(ctx, sub_000B3DE0, {kWhite});
      Call(ctx, sub_000B3AB0, {line1});
      break;
  }
}

}  // namespace

GUEST_FUNCTION(000BA990) {
  const uint32_t unit = guest::Arg(ctx, 0), id = guest::Arg(ctx, 1);
  // The size bit 0 is always on, and the caller sees it so.
  const uint32_t flags = guest::Arg(ctx, 2) | 1;
  // This is the stack slot of the third argument. It must be written before Locals takes stack
  // space, while esp + 12 still points at it, and it is written even for id 0, which draws
  // nothing.
  guest::Write32(ctx.esp + 12, flags);
  if (id == 0) return guest::Return(ctx);
  // A count of -1 means the blink has not started; it becomes 0 so that a cycle begins with grey.
  if (static_cast<int32_t>(guest::Read32(kMessageBlink)) == -1) guest::Write32(kMessageBlink, 0);

  // Both lines share one 512-byte stretch of guest stack, the second starting at byte 256. They
  // last only for this call.
  Locals lines(ctx, 2 * kLineBytes);
  const uint32_t line1 = lines.at(), line2 = lines.at(kLineBytes);
  guest::Write8(line1, 0);
  guest::Write8(line2, 0);
  const int32_t offset = FormatText(ctx, unit, id, line1, line2);

  // The same two routines are called again at the end with 0 and 22, so a return added in between
  // would leave the settings made here in force.
  Call(ctx, sub_000B3D00, {1});
  Call(ctx, sub_000B4120, {20});
  // Bit 3 asks for the panel. It covers the whole 640 by 480 screen and is drawn before the
  // labels, which would otherwise lie beneath it.
  if (flags & 8) {
    Call(ctx, sub_000B3300, {0, 5});
    Call(ctx, sub_000B3400, {0, 0});
    Call(ctx, sub_000B3440, {640, 480});
    const bool translucent = guest::Read32(kDialogFlags) & kTranslucentPanel;
    Call(ctx, sub_000B3460, {translucent ? 0x00000080u : 0x000000FFu});
    Call(ctx, sub_000B3590, {});
    Call(ctx, sub_000B3FA0, {16, 180});
  }
  // Since bit 0 was forced on, the entry is 1 or 3: caller flags of 8 become 9 and give 1, while
  // 10 becomes 11 and gives 3.
  const uint32_t size_entry = flags & 3;
  const int size_case = kSizeTable.Case(size_entry);
  if (size_case == guest::JumpTable::kUnknown) kSizeTable.Trap(ctx, size_entry);
  const uint32_t size = kSizes[size_case];
  // The same size is passed on to Labels, because the width measured there has to match the size
  // the text is drawn at.
  Call(ctx, sub_000B3CA0, {size, size});
  Labels(ctx, id, line1, line2, size, offset);

  Call(ctx, sub_000B41D0, {0xFFFFFFEC});
  Call(ctx, sub_000B4120, {22});
  Call(ctx, sub_000B3D00, {0});
  guest::Return(ctx);
}
