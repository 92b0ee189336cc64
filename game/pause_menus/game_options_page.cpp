// The game options page's menu: two option words, seven flag switches of
// the option flags word and three per-port words of a chosen port, edited
// in place.
//
// GameOptionsPage (64 bytes): the page head, then i16 +36 value A (0..3),
// +38 value B (0..7), +40..+52 switches, +54 port, +56/+58/+60 that port's
// three words.
#include "game/actors/light_commands.h"
#include "game/match_setup/setup_block.h"
#include "game/pause_menus/option_pages.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

GUEST_DECLARE(000539D0);  // eax page: port words into the page
GUEST_DECLARE(00053A80);  // eax page: the page's words into the port's

namespace {

constexpr uint32_t kValueA = match_setup::kOptionsADrawOptions,
                   kValueB = match_setup::kOptionsAGroupViews;
constexpr uint32_t kPortWordsA = match_setup::kOptionsAPortVisibility,
                   kPortWordsB = match_setup::kOptionsAPortPages,
                   kPortWordsC = match_setup::kOptionsAPortViews;
constexpr uint32_t kPort = 54;

// Switch fields and their bits of the flags word, in field order.
struct Switch {
  uint32_t field;
  uint16_t bit;
};
constexpr Switch kSwitches[] = {{40, 0x4},  {42, 0x8},  {44, 0x10}, {46, 0x20},
                                {48, 0x80}, {50, 0x40}, {52, 0x100}};

// The copy blocks of ports 0..3, in code order.
constexpr guest::JumpTable kIntoPage =
    guest::JumpTable::Ranked("game options port load", 0x53A6C, 4, 0x539D0, 0x53A6C);
constexpr guest::JumpTable kOutOfPage =
    guest::JumpTable::Ranked("game options port store", 0x53B18, 4, 0x53A80, 0x53B18);

// Returns false when the port's entry was someone else's code, which then
// ran in place of the rest of the routine.
bool CopyPortWords(X86Context& ctx, uint32_t data, const guest::JumpTable& blocks, bool into_page) {
  const uint32_t port = static_cast<uint16_t>(Half(data + kPort));
  if (port > 3) return true;
  const int p = blocks.Case(port);
  if (p == guest::JumpTable::kUnknown) {
    blocks.Jump(ctx, port);
    return false;
  }
  const uint32_t words[] = {kPortWordsA, kPortWordsB, kPortWordsC};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t word = words[i] + 2 * static_cast<uint32_t>(p);
    if (into_page)
      guest::Write16(data + 56 + 2 * i, guest::Read16(word));
    else
      guest::Write16(word, guest::Read16(data + 56 + 2 * i));
  }
  return true;
}

bool Step(X86Context& ctx, uint32_t data, uint32_t field, uint32_t maximum) {
  return guest::Call(ctx, sub_0007A610, {data + field, 0, maximum, 1}) != 0;
}

bool DirectionsHeld() {
  return (guest::Read32(pads::combined::kHeld) & 0xF) != 0;
}

}  // namespace

namespace pause_menus {

void LoadGameOptions(uint32_t data) {
  SetHalf(data + 36, Half(kValueA));
  SetHalf(data + 38, Half(kValueB));
  const uint16_t flags = guest::Read16(kOptionFlags);
  for (const Switch& s : kSwitches) SetHalf(data + s.field, (flags & s.bit) ? 1 : 0);
  SetHalf(data + kPort, 0);
  SetHalf(data + 56, Half(kPortWordsA));
  SetHalf(data + 58, Half(kPortWordsB));
  SetHalf(data + 60, Half(kPortWordsC));
}

}  // namespace pause_menus

// eax = page: the words of the page's port into +56, +58, +60.
GUEST_FUNCTION(000539D0) {
  if (CopyPortWords(ctx, ctx.eax, kIntoPage, true)) guest::Return(ctx);
}

// eax = page: +56, +58, +60 into the words of the page's port.
GUEST_FUNCTION(00053A80) {
  if (CopyPortWords(ctx, ctx.eax, kOutOfPage, false)) guest::Return(ctx);
}

namespace {

constexpr uint32_t kEditBodies[] = {0x53B63, 0x53B8D, 0x53BB7, 0x53BE1, 0x53C0B, 0x53C38, 0x53C65,
                                    0x53CA2, 0x53CDF, 0x53D1C, 0x53D59, 0x53DAF, 0x53DF0};
constexpr guest::JumpTable kEdits{"game options edits", 0x54254, kEditBodies};
constexpr uint32_t kLineBodies[] = {0x53E5C, 0x53E72, 0x53ED7, 0x53FF3, 0x5408B,
                                    0x540DF, 0x54188, 0x541A4, 0x541C0, 0x541DC,
                                    0x541F8, 0x54214, 0x54230, 0x54248, 0x5424C};
constexpr StateTables kLines{0x541C3, {"game options lines", 0x54288, kLineBodies}};

// A caption, then the value's name from a table of the image; values beyond
// the table print the caption alone.
struct NamedLine {
  uint32_t caption, field, table;
  uint32_t count;
};
constexpr NamedLine kNamed[] = {{0x1436C4, 56, 0x543C4, 4},
                                {0x143690, 58, 0x543D4, 15},
                                {0x143614, 60, 0x54410, 8},
                                {0x1435D0, 36, 0x54430, 4},
                                {0x143614, 38, 0x54440, 8}};
// Switch lines: caption and field, in block order.
constexpr uint32_t kNames[][15] = {
    {0x1436BC, 0x1436B4, 0x1436AC, 0x14369C},
    {0x142FB0, 0x143688, 0x143680, 0x143678, 0x143670, 0x143668, 0x143660, 0x143658, 0x143650,
     0x143648, 0x143640, 0x143638, 0x143630, 0x143628, 0x143620},
    {0x14360C, 0x143604, 0x1435FC, 0x1435F4, 0x1435EC, 0x1435E4, 0x1435DC, 0x1435C8},
    {0x14369C, 0x1436BC, 0x1436B4, 0x1436AC},
    {0x1435C8, 0x1435C0, 0x1435B8, 0x1435B0, 0x1435A8, 0x1435A0, 0x143598, 0x143590}};
constexpr uint32_t kSwitchLines[][2] = {{0x143584, 40}, {0x143578, 42}, {0x14356C, 44},
                                        {0x143560, 46}, {0x143554, 48}, {0x143548, 52},
                                        {0x14353C, 50}};

}  // namespace

// (data, message) -> 0 when handled, else 1.
GUEST_FUNCTION(00053B30) {
  const uint32_t data = guest::Arg(ctx, 0);
  const uint16_t message = Message(ctx);
  guest::Call(ctx, sub_000539D0, {}, {.eax = data});
  ctx.eax = 1;
  if (message >= 1 && message <= 13) {
    const uint32_t index = message - 1u;
    const int c = kEdits.Case(index);
    if (c == guest::JumpTable::kUnknown) return kEdits.Jump(ctx, index);
    ctx.eax = 0;
    if (c < 6) {
      if (DirectionsHeld()) return guest::Return(ctx);
      constexpr uint32_t kFields[] = {54, 56, 58, 60, 36, 38};
      constexpr uint32_t kMaxima[] = {3, 3, 15, 7, 3, 7};
      const bool changed = Step(ctx, data, kFields[c], kMaxima[c]);
      if (c == 0 && changed) guest::Call(ctx, sub_000539D0, {}, {.eax = data});
      if (c >= 1 && c <= 3 && changed) guest::Call(ctx, sub_00053A80, {}, {.eax = data});
      if (c == 4) SetHalf(kValueA, Half(data + 36));
      if (c == 5) SetHalf(kValueB, Half(data + 38));
    } else {
      // Blocks 6..12 edit the switches +40..+48, +52, +50.
      constexpr uint32_t kOrder[] = {0, 1, 2, 3, 4, 6, 5};
      const Switch& s = kSwitches[kOrder[c - 6]];
      if (Step(ctx, data, s.field, 1)) {
        const bool on = Half(data + s.field) != 0;
        const uint16_t flags = guest::Read16(kOptionFlags);
        guest::Write16(kOptionFlags, on ? flags | s.bit : flags & ~s.bit);
        if (s.field == 48) guest::Call(ctx, on ? sub_00072740 : sub_000727B0, {0});
      }
    }
  } else if (message == 256) {
    guest::Call(ctx, sub_00075ED0, {0x1436DC});
    ctx.eax = 0;
  } else if (message > 256 && message <= 511) {
    uint32_t entry = 0;
    const int c = kLines.Select(message, entry);
    ctx.eax = 0;
    if (c == 0) {
      guest::Call(ctx, sub_00075ED0, {0x1436D0, static_cast<uint32_t>(Half(data + kPort))});
    } else if (c >= 1 && c <= 5) {
      const NamedLine& line = kNamed[c - 1];
      guest::Call(ctx, sub_00075ED0, {line.caption});
      uint32_t value = static_cast<uint16_t>(Half(data + line.field));
      // Values of +58 beyond its names show the first name.
      if (line.field == 58 && value >= line.count) value = 0;
      if (value < line.count) {
        // The name blocks print one string each, in the order of the names.
        const guest::JumpTable names = guest::JumpTable::Ranked("game options names", line.table,
                                                                line.count, 0x53E5C, 0x54248);
        const int rank = names.Case(value);
        if (rank == guest::JumpTable::kUnknown) return names.Jump(ctx, value);
        guest::Call(ctx, sub_00075ED0, {kNames[c - 1][rank]});
      }
    } else if (c >= 6 && c <= 12) {
      guest::Call(ctx, sub_00075ED0, {kSwitchLines[c - 6][0]});
      guest::Call(ctx, sub_0007A950,
                  {data, static_cast<uint32_t>(Half(data + kSwitchLines[c - 6][1]))});
    } else if (c == 14) {
      ctx.eax = 1;
    } else if (c != 13) {
      return kLines.blocks.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}
