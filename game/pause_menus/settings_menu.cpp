// The settings pause menu's procedure: edits the eleven settings while their
// item is current and draws the fifteen lines into the display list, each
// setting's value between two arrows, the arrow on the side of the last
// change enlarged for a few draws.
#include "game/match_setup/setup_block.h"
#include "game/pause_menus/pause_menus.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;
using x87::Real;

namespace {

constexpr uint32_t kSelection = 44;
// Guest memory that Heading fills on message 256 and ValueLineDraw reads on later messages, so the
// heading has to be drawn before the value lines. Both hold measured widths, not fixed positions.
constexpr uint32_t kLabelColumn = 0x9A5430, kValueColumn = 0x9A5434;  // floats
// The counter is signed: its sign picks the arrow (negative left, positive right) and its size is
// the number of enlarged draws still to come. The last message is a 16-bit value, kept to notice a
// change of the item message.
constexpr uint32_t kArrowCounter = 0x9A543C, kLastMessage = 0x9A5440;
constexpr uint32_t kDisplayFlags = 0x9BFB74, kWhiteArrows = 0x2;
constexpr uint32_t kBoxMargin = 0x141960, kNameCentre = 0x143DC0, kLabelIndent = 0x143DC4,
                   kArrowShift = 0x143DE0, kHalf = 0x13FD00;
constexpr uint32_t kLeftArrow = 0x143DDC, kRightArrow = 0x143DD8, kPlainLeft = 0x141858,
                   kPlainRight = 0x143D38, kArrowMeasure = 0x143E10;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int32_t kArrowDraws = 6;
constexpr uint32_t kTextRoom = 256;

// Handed down to the line drawers. The arrows put line back after an enlarged draw, and
// highlighted decides whether they look at the counter.
struct Colours {
  uint32_t line, dim;
  bool highlighted;
};

Real R(X86Context& ctx, uint32_t a) {
  return Real(ctx, guest::ReadF32(a));
}
int32_t Counter() {
  return Signed(kArrowCounter);
}
void SetCounter(int32_t v) {
  guest::Write32(kArrowCounter, static_cast<uint32_t>(v));
}
// While S is 6 to 10, the lines with dims set are drawn in the dim colour and the procedure jumps
// the item from one side of 3 to 9 to the other. Both use this test, so they stay in step.
bool SelectionSkips(int32_t s) {
  return s >= 6 && s <= 10;
}
void Op(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, fn, args);
}
void Column(X86Context& ctx, Real x) {
  Op(ctx, sub_000B4020, {static_cast<uint32_t>(Truncate(ctx, x))});
}

// Appends the NUL-terminated image text (or `bytes` bytes of it) to `buffer`.
void Append(uint32_t buffer, uint32_t text, uint32_t bytes = 0) {
  // The copy starts at the buffer's current terminator, so the buffer must already hold a
  // terminated string, and the result with its new NUL has to fit the kTextRoom bytes the callers
  // reserve.
  uint32_t end = buffer;
  while (guest::Read8(end) != 0) ++end;
  // A count of 0 means the whole string. A given count is taken as it is, without looking for a
  // NUL in the source; SelectionLine copies 20 bytes this way and Heading 11.
  if (bytes == 0)
    while (guest::Read8(text + bytes) != 0) ++bytes;
  for (uint32_t i = 0; i < bytes; ++i) guest::Write8(end + i, guest::Read8(text + i));
  guest::Write8(end + bytes, 0);
}

// The left arrow at x; drawn enlarged (shifted left) while the counter is
// negative on the highlighted line.
void LeftArrow(X86Context& ctx, const Colours& c, Real x) {
  // Each enlarged draw moves the counter one step towards 0, so from -6 six draws use the 36-wide
  // cell and the seventh takes the plain branch. The count goes by draws of the highlighted line,
  // not by time.
  if (c.highlighted && Counter() < 0) {
    Column(ctx, x - R(ctx, kArrowShift));
    Op(ctx, sub_000B3CA0, {36, 18});
    if (guest::Read8(kDisplayFlags) & kWhiteArrows) Op(ctx, sub_000B3DE0, {kWhite});
    Op(ctx, sub_000B3A50, {kLeftArrow});
    // Colour and cell size are put back at once, because the value's name comes next and may be
    // drawn without setting them again.
    Op(ctx, sub_000B3DE0, {c.line});
    Op(ctx, sub_000B3CA0, {18, 18});
    SetCounter(Counter() + 1);
  } else {
    Column(ctx, x);
    Op(ctx, sub_000B3A50, {c.highlighted ? kLeftArrow : kPlainLeft});
  }
}

// Mirror of LeftArrow for a positive counter, counted down to 0. The column is the same for both
// sizes, as the two callers have already taken kArrowShift off x.
void RightArrow(X86Context& ctx, const Colours& c, Real x) {
  Column(ctx, x);
  if (c.highlighted && Counter() > 0) {
    Op(ctx, sub_000B3CA0, {36, 18});
    if (guest::Read8(kDisplayFlags) & kWhiteArrows) Op(ctx, sub_000B3DE0, {kWhite});
    Op(ctx, sub_000B3A50, {kRightArrow});
    Op(ctx, sub_000B3DE0, {c.line});
    Op(ctx, sub_000B3CA0, {18, 18});
    SetCounter(Counter() - 1);
  } else {
    Op(ctx, sub_000B3A50, {c.highlighted ? kRightArrow : kPlainRight});
  }
}

// How one setting's line is drawn. appended is text joined to the label (0 for none), field is the
// offset of the 16-bit value in the record, and names is a table of 4-byte string addresses
// indexed by that value. The narrow range includes both ends: -1 to -1 matches no value from 0 up,
// and 2 to 0x7FFF takes everything from 2.
struct ValueLine {
  uint32_t label, appended, field, names, label_width;
  bool dims;
  int32_t narrow_from, narrow_to;  // values drawn in narrow cells
};
// The row number is the index that kLines.Select returns: row 0 goes to SelectionLine, rows 1 to
// 10 to ValueLineDraw. The fields run in the same order as in kEditOf.
constexpr ValueLine kValueLines[] = {{0x143DF8, 0x143DE4, 44, 0x14D544, 18, false, -1, -1},
                                     {0x143DC8, 0x143DE4, 52, 0x14D580, 16, true, -1, -1},
                                     {0x143DB0, 0, 54, 0x14D5A0, 16, true, 2, 0x7FFF},
                                     {0x143DA0, 0, 56, 0x14D594, 16, true, -1, -1},
                                     {0x143D94, 0, 58, 0x14D604, 16, true, -1, -1},
                                     {0x143D84, 0, 60, 0x14D5DC, 16, true, 2, 0x7FFF},
                                     {0x143D74, 0, 62, 0x14D580, 16, true, -1, -1},
                                     {0x143D64, 0x143DE4, 64, 0x14D5F4, 16, false, 3, 3},
                                     {0x143D5C, 0, 48, 0x14D588, 18, false, 1, 1},
                                     {0x143D4C, 0, 46, 0x14D580, 18, false, -1, -1},
                                     {0x143D3C, 0, 50, 0x14D580, 18, false, -1, -1}};

void SelectionLine(X86Context& ctx, uint32_t data, const ValueLine& line, const Colours& c) {
  game::render_device::Locals text(ctx, kTextRoom);
  const uint32_t n = FormatText(ctx, text.at(), line.label);
  Append(text.at(), line.appended, 20);
  double written = 0;
  const Real width = MeasureText(ctx, text.at(), 18, 18, &written);
  Op(ctx, sub_000B4230, {2});
  Op(ctx, sub_000B3CA0, {18, 18});
  Op(ctx, sub_000B3DE0, {c.line});
  Op(ctx, sub_000B3AB0, {text.at()});
  Op(ctx, sub_000B41D0, {static_cast<uint32_t>(-3)});
  // n was taken before the append, so it does not count the added 20 bytes, while the measured
  // width includes them. With n = 9 and a width of 100.5 the sum is 262.5, which Column cuts to
  // 262 for a plain arrow.
  const Real left = Real(ctx, 18.0 * n) + width;
  LeftArrow(ctx, c, left);
  Column(ctx, left + R(ctx, kArrowShift));
  const int32_t s = Half(data + line.field);
  // Selections 11, 12 and 14 use cells 10 or 12 wide instead of 18. The 18-wide cell is set again
  // after the name, since the plain right arrow is drawn with whatever size is current.
  if (s == 11 || s == 12) {
    Op(ctx, sub_000B3CA0, {10, 18});
    Op(ctx, sub_000B4080, {252});
  } else if (s == 14) {
    Op(ctx, sub_000B3CA0, {12, 18});
    Op(ctx, sub_000B4080, {253});
  }
  Op(ctx, sub_000B3A50, {guest::Read32(line.names + 4 * static_cast<uint32_t>(s))});
  Op(ctx, sub_000B3CA0, {18, 18});
  // The width loses its fraction before the other terms are added, unlike in the sum for the left
  // arrow: 100.7 counts as 100 here. Leaving out this cut could move the arrow by one column.
  const Real whole(ctx, Truncate(ctx, width));
  RightArrow(ctx, c, whole + Real(ctx, written) - R(ctx, kArrowShift) + R(ctx, kBoxMargin));
}

void ValueLineDraw(X86Context& ctx, uint32_t data, const ValueLine& line, const Colours& c) {
  const int32_t s = Half(data + kSelection);
  const uint32_t colour = line.dims && SelectionSkips(s) ? c.dim : c.line;
  // Carries the dimmed colour into the arrow drawers, so that an enlarged arrow on a dimmed line
  // puts back the dim colour and not the normal one.
  const Colours own{colour, c.dim, c.highlighted};
  {
    game::render_device::Locals text(ctx, kTextRoom);
    FormatText(ctx, text.at(), line.label);
    if (line.appended) Append(text.at(), line.appended);
    Op(ctx, sub_000B3CA0, {line.label_width, 18});
    Op(ctx, sub_000B3DE0, {colour});
    Column(ctx, R(ctx, kLabelColumn) + R(ctx, kLabelIndent));
    Op(ctx, sub_000B3AB0, {text.at()});
    Op(ctx, sub_000B3CA0, {18, 18});
  }
  LeftArrow(ctx, own, R(ctx, kValueColumn));
  const int32_t value = Half(data + line.field);
  const bool narrow = value >= line.narrow_from && value <= line.narrow_to;
  const uint32_t name = guest::Read32(line.names + 4 * static_cast<uint32_t>(value));
  double written = 0;
  // Measured at the cell width the name will be drawn in; otherwise the position below would be
  // wrong for narrow values.
  MeasureText(ctx, name, narrow ? 12 : 18, 18, &written);
  // The space the name leaves of kNameCentre is scaled by kHalf and counted from kValueColumn plus
  // the arrow shift, so a longer name starts further left.
  Column(ctx, (R(ctx, kNameCentre) - Real(ctx, written)) * R(ctx, kHalf) + R(ctx, kValueColumn) +
                  R(ctx, kArrowShift));
  if (narrow) {
    Op(ctx, sub_000B3CA0, {12, 18});
    Op(ctx, sub_000B3A50, {name});
    Op(ctx, sub_000B3CA0, {18, 18});
  } else {
    Op(ctx, sub_000B3A50, {name});
  }
  // written is replaced by the measure of a fixed text, so the right arrow keeps its column
  // however long the current name is.
  MeasureText(ctx, kArrowMeasure, 18, 18, &written);
  const Real column(ctx, Truncate(ctx, R(ctx, kValueColumn)));
  RightArrow(ctx, own, column + Real(ctx, written) - R(ctx, kArrowShift));
}

void PlainLine(X86Context& ctx, uint32_t string, uint32_t colour) {
  game::render_device::Locals text(ctx, kTextRoom);
  FormatText(ctx, text.at(), string);
  Op(ctx, sub_000B4230, {2});
  Op(ctx, sub_000B3CA0, {18, 18});
  Op(ctx, sub_000B3DE0, {colour});
  Op(ctx, sub_000B3AB0, {text.at()});
  Op(ctx, sub_000B41D0, {static_cast<uint32_t>(-3)});
}

void Heading(X86Context& ctx) {
  constexpr uint32_t kTitle = 0x143354, kLabelMeasure = 0x143E1C, kHeadingText = 0x143E00;
  double written = 0;
  {
    game::render_device::Locals text(ctx, kTextRoom);
    uint32_t n = 0;
    while (guest::Read8(kTitle + n) != 0) ++n;
    const Real width = MeasureText(ctx, kTitle, 18, 18, nullptr);
    // The fifth argument grows with the title, 18 for each of its bytes plus 18: a title of 8
    // bytes gives 162.
    Op(ctx, sub_000B47B0,
       {0, static_cast<uint32_t>(Truncate(ctx, width - R(ctx, kBoxMargin))), 27, 160, 18 * n + 18,
        310, 0});
    // Append searches for a terminator, so the fresh buffer has to be made an empty string first.
    guest::Write8(text.at(), 0);
    Append(text.at(), kLabelMeasure);
    Append(text.at(), kArrowMeasure, 11);
    // The label column is the width of the label sample followed by 11 bytes of the arrow sample.
    // The value column adds the written width of the label sample alone and reads the label column
    // back from memory, so this store must come first.
    guest::WriteF32(kLabelColumn, MeasureText(ctx, text.at(), 18, 18, nullptr).f32());
    MeasureText(ctx, kLabelMeasure, 18, 18, &written);
    guest::WriteF32(kValueColumn, (R(ctx, kLabelColumn) + Real(ctx, written)).f32());
  }
  game::render_device::Locals text(ctx, kTextRoom);
  FormatText(ctx, text.at(), kHeadingText);
  Op(ctx, sub_000B46F0, {0, 39});
  Op(ctx, sub_000B3CA0, {14, 18});
  Op(ctx, sub_000B4230, {2});
  Op(ctx, sub_000B3DE0, {kWhite});
  Op(ctx, sub_000B3AB0, {text.at()});
  Op(ctx, sub_000B40D0, {4});
  Op(ctx, sub_000B41D0, {static_cast<uint32_t>(-3)});
}

// Item edits: S through the stepper that counts missing pads, the rest
// through the plain stepper; a change marks the arrow of its side.
constexpr uint32_t kEditBodies[] = {0x55CD5, 0x55D41, 0x55D72, 0x55DA4, 0x55DD6, 0x55E07,
                                    0x55E39, 0x55E6B, 0x55E9C, 0x55ECE, 0x55F00, 0x57987};
// Indexed by message - 1. Results 0 to 10 index kEditOf, 11 edits nothing but still counts as
// handled, and kUnknown is passed on to Jump.
constexpr guest::JumpTable kEdits{"settings menu edits", 0x579A4, kEditBodies};
struct Edit {
  uint32_t field, maximum;
};
// In the order of the first eleven kEditBodies; the lowest value is 0 throughout. Raising a
// maximum also needs a further entry in that line's names table and, for the packed fields, a look
// at the bits Packed has room for.
constexpr Edit kEditOf[] = {{44, 14}, {52, 1}, {54, 14}, {56, 2}, {58, 2}, {60, 1},
                            {62, 1},  {64, 3}, {48, 2},  {46, 1}, {50, 1}};

// The game object of port 0, or of port 1 when port 0's word +16 is 0,
// learns the new selection when its word +16 is in use.
void TellObject(uint32_t data) {
  const uint32_t first = guest::Read32(match_setup::kActorTable),
                 second = guest::Read32(match_setup::kActorTable + 4);
  const uint32_t object = first != 0 && guest::Read32(first + 16) != 0 ? first : second;
  if (object == 0 || guest::Read32(object + 16) == 0) return;
  // For S from 0 to 14 the stored word is 17 to 31 and so never 0 (S = 3 stores 20). It therefore
  // still reads as in use, and the next change reaches the object too.
  guest::Write32(object + 16, static_cast<uint32_t>(Half(data + kSelection) + 17));
}

constexpr uint32_t kLineBodies[] = {0x56097, 0x562C0, 0x564FA, 0x56760, 0x56961, 0x56B62,
                                    0x56DC8, 0x56FC9, 0x57279, 0x574CA, 0x576A5, 0x5608D,
                                    0x578B0, 0x578F6, 0x5793C, 0x57982, 0x57994};
// The place in kLineBodies decides the drawing: 0 is S, 1 to 10 the other values, 11 to 14 the
// entries of kPlainStrings, 15 a single call, and 16 reports the message as not handled.
// Reordering the list means changing the ranges in the procedure.
constexpr StateTables kLines{0x57923, {"settings menu lines", 0x579E0, kLineBodies}};
constexpr uint32_t kPlainStrings[] = {0x143728, 0x143D18, 0x14370C, 0x1436FC};

}  // namespace

// (data, message) -> 0 when handled, else 1.
GUEST_FUNCTION(00055BE0) {
  const uint32_t data = guest::Arg(ctx, 0);
  const uint16_t message = Message(ctx);
  const uint32_t missing = guest::Call(ctx, sub_00035B70);
  // Done before S is read below, so the drawing and any edit in this call already work with 12
  // instead of 13.
  if (missing <= 1 && Half(data + kSelection) == 13) SetHalf(data + kSelection, 12);
  const int32_t s = Half(data + kSelection);
  Colours c{0xA0A0A0FF, 0x404040FF, false};
  if (message == 256 + Item(data)) {
    c = {0xFF8020FF, 0x402008FF, true};
    guest::Call(ctx, sub_00054B60, {data, static_cast<uint32_t>(s), 0});
  }
  // On a new item message, item 3 is sent on to 10 and item 9 back to 2, which steps over the
  // skipped lines in both directions. Clearing the counter keeps a running enlargement from
  // passing to the next item.
  if (message < 256 && message != guest::Read16(kLastMessage)) {
    if (SelectionSkips(s)) {
      if (Item(data) == 3) guest::Write8(data + menu::kItem, 10);
      if (Item(data) == 9) guest::Write8(data + menu::kItem, 2);
    }
    SetCounter(0);
    guest::Write16(kLastMessage, message);
  }
  ctx.eax = 1;
  if (message >= 1 && message <= 15) {
    const int e = kEdits.Case(message - 1u);
    if (e == guest::JumpTable::kUnknown) return kEdits.Jump(ctx, message - 1u);
    if (e < 11) {
      const Edit& edit = kEditOf[e];
      const X86Function stepper = e == 0 ? sub_0007A870 : sub_0007A7C0;
      const int32_t r =
          static_cast<int32_t>(guest::Call(ctx, stepper, {data + edit.field, 0, edit.maximum, 1}));
      if (r != 0) {
        // The sign of the result picks the arrow: 1 stores 6 for the right one, -1 stores -6 for
        // the left. A result of 0 leaves a running count alone.
        SetCounter(kArrowDraws * r);
        if (e == 0) TellObject(data);
      }
    }
    ctx.eax = 0;
  } else if (message == 256) {
    Heading(ctx);
    ctx.eax = 0;
  } else if (message > 256 && message <= 511) {
    uint32_t entry = 0;
    const int b = kLines.Select(message, entry);
    ctx.eax = 0;
    if (b == 0) {
      SelectionLine(ctx, data, kValueLines[0], c);
    } else if (b > 0 && b < 11) {
      ValueLineDraw(ctx, data, kValueLines[b], c);
    } else if (b >= 11 && b < 15) {
      PlainLine(ctx, kPlainStrings[b - 11], c.line);
    } else if (b == 15) {
      Op(ctx, sub_000B4770, {});
    } else if (b == 16) {
      ctx.eax = 1;
    } else {
      return kLines.blocks.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}
