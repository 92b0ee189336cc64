// The text-list commands (sub_000CADA0): the cursor, colour and scale of the
// next entries, a fixed line, and four print groups that differ in how many
// leading words they hand the text list's print routines before the format.
// A print takes its format inline (a text right after its leading words) or
// uses one of the game image's fixed formats on operand B, as an integer or
// as its float widened to a double. Byte 2 picks the print within a group.
// Nothing ends the thread's turn.
#include "game/script/families/script_floats.h"
#include "game/script/family.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCADC2, 0xCAE2F, 0xCAE5A, 0xCAE93, 0xCAF82, 0xCB085, 0xCB197};
constexpr guest::JumpTable kCases{"script text commands", 0xCB2C0, kBodies};
constexpr Family kFamily{"text", 0xCADA0, 7, &kCases};

// A print group: its print routine, how many leading words it passes, the
// integer format of its second print, and its prints by byte 2 (bodies in
// the order inline format, integer, integer, double).
struct Group {
  uint32_t body;
  uint32_t print;
  uint32_t leading;
  uint32_t first_format;
  const guest::JumpTable& prints;
};
constexpr uint32_t kIntFormat = 0x14A218, kDoubleFormat = 0x142048;
constexpr uint32_t kPrints0[] = {0xCAEA9, 0xCAEE7, 0xCAF19, 0xCAF4B};
constexpr uint32_t kPrints1[] = {0xCAF98, 0xCAFD8, 0xCB010, 0xCB048};
constexpr uint32_t kPrints2[] = {0xCB09B, 0xCB0E9, 0xCB12B, 0xCB153};
constexpr uint32_t kPrints3[] = {0xCB1AD, 0xCB1FF, 0xCB227, 0xCB272};
constexpr guest::JumpTable kPrintCases[] = {
    {"script text prints", 0xCB2DC, kPrints0},
    {"script text prints of one word", 0xCB2EC, kPrints1},
    {"script text prints of two words", 0xCB2FC, kPrints2},
    {"script text prints of three words", 0xCB30C, kPrints3}};
constexpr Group kGroups[] = {
    {0xCAE93, 0x75ED0, 0, 0x141BF8, kPrintCases[0]},
    {0xCAF82, 0x75FB0, 1, 0x14A214, kPrintCases[1]},
    {0xCB085, 0x76070, 2, 0x14A214, kPrintCases[2]},
    {0xCB197, 0x76140, 3, 0x14A214, kPrintCases[3]},
};

// The leading words as the print takes them: the fourth group passes its
// first word third.
uint32_t Leading(const Group& g, uint32_t at, uint32_t* out) {
  for (uint32_t i = 0; i < g.leading; ++i) out[i] = guest::Read32(at + 4 * i);
  if (g.leading == 3) {
    const uint32_t w0 = out[0];
    out[0] = out[1];
    out[1] = out[2];
    out[2] = w0;
  }
  return g.leading;
}

uint32_t Print(Command& c, const Group& g) {
  const uint32_t which = guest::Read8(c.ip + 2);
  if (which > 3) return NoCommand(kFamily, c);
  const int kind = g.prints.Case(which);
  // Someone else's code: it gets the family's arguments and gives the next
  // instruction, as the family would.
  if (kind == guest::JumpTable::kUnknown) return g.prints.Call(c.ctx, which, {c.env, c.bank, c.ip});
  uint32_t args[6];
  if (kind == 0) {
    const uint32_t n = Leading(g, c.ip + 4, args);
    const uint32_t format = c.ip + 4 + 4 * g.leading;
    args[n] = format;
    kernel::CallGuest(c.ctx, g.print, args, n + 1);
    return SkipString(format);
  }
  const Operands o = Operands::B(c);
  uint32_t n = Leading(g, o.end, args);
  if (kind == 3) {
    const DoubleWords d = AsDoubleWords(guest::ReadF32(o.b));
    args[n++] = kDoubleFormat;
    args[n++] = d.low;
    args[n++] = d.high;
  } else {
    args[n++] = kind == 1 ? g.first_format : kIntFormat;
    args[n++] = o.B();
  }
  kernel::CallGuest(c.ctx, g.print, args, n);
  return o.end + 4 * g.leading;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCADC2: {
      const uint32_t which = guest::Read8(c.ip + 2);
      const uint32_t h0 = static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(c.ip + 4)));
      const uint32_t h1 = static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(c.ip + 6)));
      if (which == 0) {
        guest::Call(ctx, sub_00075E60, {h0, h1});
        return c.ip + 8;
      }
      if (which != 1) return NoCommand(kFamily, c);
      if (guest::Read8(c.ip + 3) != 0) {
        guest::Call(ctx, sub_000762D0, {0, 0, 1});
        return c.ip + 4;
      }
      guest::Call(ctx, sub_000762D0, {h0, h1, 0});
      return c.ip + 8;
    }
    case 0xCAE2F: {
      const uint32_t w = guest::Read32(c.ip + 4);
      guest::Call(ctx, sub_00075E80, {w & 0xFF, w >> 8, w >> 16, w >> 24});
      return c.ip + 8;
    }
    case 0xCAE5A: {
      const Operands o = Operands::AB(c);
      guest::Call(ctx, sub_00075EB0, {o.A(), o.B()});
      return o.end;
    }
  }
  for (const Group& g : kGroups)
    if (g.body == body) return Print(c, g);
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000CADA0) {
  RunFamily(ctx, kFamily, Body);
}
