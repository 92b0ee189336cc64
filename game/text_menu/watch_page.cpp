// The watch page over the character's +300 bit field: a bit operation of a
// script command opens it on its operand B when operand A is that field.
// The page names the bits set in B and lets the player toggle single bits
// of B and restore it before the operation goes on.
#include "game/render_device/locals.h"
#include "game/text_menu/pages.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

GUEST_DECLARE(000449A0);

namespace text_menu {
namespace {

constexpr uint32_t kNameSeparator = 0x142684;  // between two names
constexpr uint32_t kNameBreak = 0x142678;      // before the 9th, 17th and 25th name
constexpr uint32_t kNameBreakBytes = 12;
constexpr uint32_t kListBytes = 512;  // each name list buffer, terminating zero included

constexpr uint32_t kSelectedName = 0x1425AC, kGridName = 0x1425A4, kGridRowEnd = 0x1417F0;
constexpr uint32_t kTitle = 0x1425B4, kMarkedTitle = 0x1425C4;

constexpr uint32_t kFirstSubOp = 2, kLastSubOp = 15;

// Each use's sub-op byte table and six-entry jump table; the formats of the
// five bodies that print (the sixth prints nothing).
struct SubOpTables {
  uint32_t bytes;
  guest::JumpTable cases;
};
constexpr uint32_t kCollectBodies[] = {0x44A90, 0x44AA4, 0x44AB0, 0x44AC4, 0x44AD8, 0x44AF2};
constexpr uint32_t kListBodies[] = {0x44BDC, 0x44C01, 0x44C26, 0x44C4B, 0x44C70, 0x44CDC};
constexpr uint32_t kLoopBodies[] = {0x44F55, 0x44F95, 0x44FD5, 0x45012, 0x4504F, 0x45092};
constexpr SubOpTables kCollectTables{0x45182, {"watch page collect", 0x4516C, kCollectBodies}};
constexpr SubOpTables kListTables{0x451AA, {"watch page list", 0x45194, kListBodies}};
constexpr SubOpTables kLoopTables{0x451D2, {"watch page loop", 0x451BC, kLoopBodies}};
constexpr uint32_t kOperationFormats[5] = {0x142668, 0x142658, 0x142648, 0x142638, 0x142628};
constexpr uint32_t kListFormats[5] = {0x142614, 0x142604, 0x1425F4, 0x1425E4, 0x1425D4};
constexpr int kPrintingBodies = 5;

// The body the sub-op selects (0..5), or -1 for none; a foreign entry is
// called through the indirect-call dispatch.
int SubOpCase(X86Context& ctx, const SubOpTables& t, uint32_t sub_op) {
  if (sub_op < kFirstSubOp || sub_op > kLastSubOp) return -1;
  const uint32_t entry = guest::ByteTableEntry(t.bytes, sub_op);
  const int c = t.cases.Case(entry);
  if (c == guest::JumpTable::kUnknown) t.cases.Call(ctx, entry, {});
  return c;
}

uint32_t BitName(X86Context& ctx, uint32_t bit) {
  return guest::Call(ctx, sub_000375B0, {bit});
}

// Appends a text to the list buffer, keeping the list within its buffer.
void Append(uint32_t buffer, uint32_t& used, uint32_t text, uint32_t limit = kListBytes) {
  for (uint32_t i = 0; i < limit && used + 1 < kListBytes; ++i) {
    const uint8_t c = guest::Read8(text + i);
    if (c == 0) break;
    guest::Write8(buffer + used++, c);
  }
  guest::Write8(buffer + used, 0);
}

// The names of the bits set in `value`, ascending, into `buffer`.
void NameList(X86Context& ctx, uint32_t value, uint32_t buffer) {
  uint32_t used = 0, count = 0;
  guest::Write8(buffer, 0);
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if ((value & (1u << bit)) == 0) continue;
    if (count != 0) Append(buffer, used, kNameSeparator);
    if (count == 8 || count == 16 || count == 24) Append(buffer, used, kNameBreak, kNameBreakBytes);
    Append(buffer, used, BitName(ctx, bit));
    ++count;
  }
}

void FormatLine(X86Context& ctx, uint32_t line, uint32_t format, uint32_t names) {
  guest::Call(ctx, sub_000E3B06, {line, format, names});
}

}  // namespace
}  // namespace text_menu

using namespace text_menu;

// (environment, bank, instruction): opens the watch page when operand A is
// the character's bit field.
GUEST_FUNCTION(000451F0) {
  const uint32_t environment = guest::Arg(ctx, 0), bank = guest::Arg(ctx, 1),
                 instruction = guest::Arg(ctx, 2);
  if (PageOn(environment, kValuePages, true)) {
    const uint32_t actor = Actor(environment);
    game::render_device::Locals out(ctx, 8);
    guest::Call(ctx, sub_000DBDF0, {environment, bank, out.at(0), out.at(4), instruction});
    const uint32_t a = guest::Read32(out.at(0)), b = guest::Read32(out.at(4));
    if (a == actor + kActorBits) {
      guest::Call(ctx, sub_000449A0,
                  {b, guest::Read32(b), guest::Read8(instruction + kSubOp), instruction});
    }
  }
  guest::Return(ctx);
}

namespace text_menu {
namespace {

// Arms the state, then collects or looks the instruction up; true when the
// page goes on interactively.
bool Open(X86Context& ctx, uint32_t value, uint32_t sub_op, uint32_t instruction, uint32_t names,
          uint32_t line) {
  guest::Call(ctx, sub_00041B80);
  if (Collecting()) {
    NameList(ctx, value, names);
    const int c = SubOpCase(ctx, kCollectTables, sub_op);
    // A sub-op without a line appends nothing.
    if (c >= 0 && c < kPrintingBodies) {
      FormatLine(ctx, line, kOperationFormats[c], names);
      guest::Call(ctx, sub_00041C20, {line});
    }
    return false;
  }
  const int32_t listed = static_cast<int32_t>(guest::Call(ctx, sub_00041C80, {instruction}));
  if (listed != 0) {
    if (listed > 0) {  // formatted and dropped, as the game does
      NameList(ctx, value, names);
      const int c = SubOpCase(ctx, kListTables, sub_op);
      if (c >= 0 && c < kPrintingBodies) FormatLine(ctx, line, kListFormats[c], names);
    }
    return false;
  }
  return true;
}

// The page with its arguments (address of B, value of B, sub-op,
// instruction); the second entries run it from the list insert on.
void Watch(X86Context& ctx, Entry entry, uint32_t at, uint32_t value, uint32_t sub_op,
           uint32_t instruction) {
  game::render_device::Locals room(ctx, 3 * kListBytes + 16);
  const uint32_t names = room.at(0), start_names = room.at(kListBytes),
                 line = room.at(2 * kListBytes), selected = room.at(3 * kListBytes);
  guest::Write8(line, 0);
  if (entry == Entry::kHead && !Open(ctx, value, sub_op, instruction, names, line)) return;
  const int32_t position = static_cast<int32_t>(guest::Call(ctx, sub_00041CD0, {instruction}));
  if (position < 0) return;  // the visited list is full
  const uint32_t start = value;
  guest::Write32(selected, 0);
  EditLoop(
      ctx,
      [&] {
        int32_t bit = static_cast<int32_t>(guest::Read32(selected));
        const uint32_t repeat = guest::Read32(kRepeat);
        if ((repeat & kUp) != 0) {
          bit -= 8;
          if (bit < 0) bit += 32;
          guest::Write32(selected, static_cast<uint32_t>(bit));
        } else if ((repeat & kDown) != 0) {
          bit += 8;
          if (bit >= 32) bit -= 32;
          guest::Write32(selected, static_cast<uint32_t>(bit));
        } else {
          guest::Call(ctx, sub_000C04D0, {selected, 1, 32});
        }
        const uint32_t pressed = guest::Read32(kPressed);
        if ((pressed & kModifier) != 0) {
          value ^= 1u << (guest::Read32(selected) & 31);
          guest::Write32(at, value);
          SetMark(position, true);
        } else if ((pressed & kRestore) != 0) {
          value = start;
          guest::Write32(at, value);
          SetMark(position, false);
        }
      },
      [&] {
        NameList(ctx, value, names);
        NameList(ctx, start, start_names);
        const int c = SubOpCase(ctx, kLoopTables, sub_op);
        if (c >= 0 && c < kPrintingBodies) {
          Print(ctx, Marked(position) ? kMarkedTitle : kTitle, {start_names});
          Print(ctx, kOperationFormats[c], {names});
        }
        const uint32_t chosen = guest::Read32(selected) & 31;
        Print(ctx, kSelectedName, {BitName(ctx, chosen)});
        for (uint32_t bit = 0; bit < 32; ++bit) {
          Colour(ctx, bit == chosen ? kHighlight : kWhite);
          Print(ctx, kGridName, {BitName(ctx, bit)});
          if (bit % 8 == 7) Print(ctx, kGridRowEnd);
        }
      });
}

}  // namespace
}  // namespace text_menu

using namespace text_menu;

// (address of B, value of B, sub-op, instruction): the watch page.
GUEST_FUNCTION(000449A0) {
  Watch(ctx, Entry::kHead, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
        guest::Arg(ctx, 3));
  guest::Return(ctx);
}

// Second entries inside the page loop: the rest of the page in its frame.
GUEST_FUNCTION(00044DCA) {
  Watch(ctx, Entry::kTail, FrameArg(ctx, 0), FrameArg(ctx, 1), FrameArg(ctx, 2), FrameArg(ctx, 3));
  LeaveFrame(ctx);
}
GUEST_FUNCTION(00044ECD) {
  Watch(ctx, Entry::kTail, FrameArg(ctx, 0), FrameArg(ctx, 1), FrameArg(ctx, 2), FrameArg(ctx, 3));
  LeaveFrame(ctx);
}
