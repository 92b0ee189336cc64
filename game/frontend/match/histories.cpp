// The pad-input and command histories of one combatant, each a strip of the
// last 25 entries that starts afresh when a new entry follows 60 quiet
// frames. Pad-input entries are directions (1..10) and buttons (16..128);
// simultaneous inputs form a group whose first entry carries bit 31 and last
// bit 30. Command entries are attack-kind codes 1, 2, 4 and the marker 8.
#include <utility>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/button_input.h"
#include "game/frontend/match/hud_drawing.h"
#include "game/frontend/match/match_hud.h"
#include "game/frontend/neighbours.h"
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace frontend::match {
namespace {

using game::actors::kActorAttack;
using game::actors::kActorControlFlags;
using game::actors::kActorMoveFlags;

constexpr uint32_t kPortPads = pads::kPlayerStates, kPortPadBytes = pads::kPortStateSize,
                   kHeldWord = pads::word::kHeld, kPressedWord = pads::word::kPressed;
constexpr uint32_t kPadMask = 0xFEF0F;
constexpr uint32_t kDirections = 0xF;
constexpr uint32_t kButtons[] = {0x10, 0x20, 0x40, 0x80};
constexpr uint32_t kGroupFirst = 0x80000000, kGroupLast = 0x40000000, kValueBits = 0x3FFFFFFF;
constexpr uint32_t kCommandMarker = 0x800;  // control flag: this action is a command

constexpr int32_t kStripX = 20, kSlotWidth = 24;
constexpr uint32_t kIconTexture = 104, kCommandTexture = 103, kWhite = 0xFFFFFFFF,
                   kMark = 0xFFFF00FF;
// The strip's switch on a direction value 1..10 jumps through the game's
// table of ten entries inside the routine; its bodies, in the order of the
// code, draw frames 0..7 and then nothing (the values that name no
// direction).
constexpr guest::JumpTable kDirectionCases =
    guest::JumpTable::Ranked("pad history directions", 0x4916C, 10, 0x48F30, 0x4916C);
constexpr int kDirectionIcons = 8;

// Appends to a 25-entry history, dropping the oldest when it is full.
void Append(uint32_t count_at, uint32_t entries, uint32_t value) {
  const uint32_t count = guest::Read32(count_at);
  if (count >= kHistoryEntries) {
    for (uint32_t i = 1; i < kHistoryEntries; ++i)
      guest::Write32(entries + 4 * (i - 1), guest::Read32(entries + 4 * i));
    guest::Write32(entries + 4 * (kHistoryEntries - 1), value);
    return;
  }
  guest::Write32(entries + 4 * count, value);
  guest::Write32(count_at, count + 1);
}

void ClearHistory(uint32_t count_at, uint32_t entries) {
  guest::Fill(entries, 0, 4 * kHistoryEntries);
  guest::Write32(count_at, 0);
}

void CountQuiet(uint32_t quiet_at) {
  const uint32_t quiet = guest::Read32(quiet_at);
  if (quiet < kQuietLimit) guest::Write32(quiet_at, quiet + 1);
}

// A held set as entries: its direction, then its buttons, grouped when more
// than one.
void RecordSet(uint32_t record, uint32_t set) {
  const uint32_t count_at = record + kPadCount, entries = record + kPadEntries;
  uint32_t parts = (set & kDirections) ? 1 : 0;
  for (uint32_t b : kButtons) parts += (set & b) ? 1 : 0;
  uint32_t mark = parts > 1 ? kGroupFirst : 0;
  auto add = [&](uint32_t value) {
    Append(count_at, entries, value | mark);
    mark = 0;
  };
  if (set & kDirections) add(set & kDirections);
  for (uint32_t b : kButtons)
    if (set & b) add(b);
  if (parts > 1) {
    const uint32_t last = entries + 4 * (guest::Read32(count_at) - 1);
    guest::Write32(last, guest::Read32(last) | kGroupLast);
  }
  guest::Write32(record + kPadLastSet, set);
}

uint32_t Mapped(X86Context& ctx, uint32_t port, uint32_t word) {
  const uint32_t pad = guest::Read32(kPortPads + kPortPadBytes * port + word) & kPadMask;
  return guest::Call(ctx, sub_00052FC0,
                     {game::actors::kPortConfigs + game::actors::kPortConfigBytes * port, pad});
}

enum class Icon { kNone, kDrawn, kJumped };

// The icon bytes of an entry value. A direction whose table entry names no
// body of the strip runs that code in place of the rest of the routine.
Icon IconOf(X86Context& ctx, uint32_t v, uint32_t& a, uint32_t& b, uint32_t& c) {
  static constexpr std::pair<uint32_t, uint32_t> kButtonIcons[] = {
      {16, 0x010303},    {32, 0x010202},     {64, 0x010000},    {128, 0x050000},
      {0x800, 0x010100}, {0x1000, 0x010200}, {0x2000, 0x010300}};
  if (v >= 1 && v <= 10) {
    const int body = kDirectionCases.Case(v - 1);
    if (body == guest::JumpTable::kUnknown || body > kDirectionIcons) {
      kDirectionCases.Jump(ctx, v - 1);
      return Icon::kJumped;
    }
    if (body == kDirectionIcons) return Icon::kNone;
    a = 0, b = static_cast<uint32_t>(body), c = 0;
    return Icon::kDrawn;
  }
  for (const auto& [value, bytes] : kButtonIcons) {
    if (v != value) continue;
    a = bytes >> 16, b = (bytes >> 8) & 0xFF, c = bytes & 0xFF;
    return Icon::kDrawn;
  }
  return Icon::kNone;
}

// false when a direction's table entry took over the rest of the routine.
bool DrawPadStrip(X86Context& ctx, uint32_t history) {
  constexpr int32_t kY = 360;
  DrawSprite(ctx, {0, 0, 0, 0, 0, kY, 640, 24, 0x00280F80});
  const uint32_t entries = history + (kPadEntries - kHistoryPort);
  for (uint32_t i = 0; i < kHistoryEntries; ++i) {
    const uint32_t entry = guest::Read32(entries + 4 * i);
    uint32_t a, b, c;
    const Icon icon = IconOf(ctx, entry & kValueBits, a, b, c);
    if (icon == Icon::kJumped) return false;
    if (icon == Icon::kNone) continue;
    const int32_t x = kSlotWidth * static_cast<int32_t>(i) + kStripX;
    DrawSprite(ctx, {kIconTexture, a, b, c, x, kY, 24, 24, kWhite});
    if (entry & kGroupFirst) {
      DrawSprite(ctx, {kIconTexture, 3, 0, 0, x, kY, 16, 16, kMark});
    } else if (entry & kGroupLast) {
      DrawSprite(ctx, {kIconTexture, 3, 1, 0, x + 8, kY + 8, 16, 16, kMark});
    }
  }
  return true;
}

uint32_t CommandCode(uint32_t attack) {
  uint32_t code = 0;
  if (attack & 0x100) code |= 1;
  if (attack & 0x80) code |= 2;
  if (attack & 0x40) code |= 4;
  if (attack & 0x80000000) code |= 8;
  return code;
}

void DrawCommandStrip(X86Context& ctx, uint32_t record) {
  constexpr int32_t kY = 320;
  DrawSprite(ctx, {0, 0, 0, 0, 0, kY, 640, 40, 0x000A1480});
  for (uint32_t i = 0; i < kHistoryEntries; ++i) {
    const uint32_t code = guest::Read32(record + kCommandEntries + 4 * i);
    const int32_t x = kSlotWidth * static_cast<int32_t>(i) + kStripX;
    if (code & 8) DrawSprite(ctx, {0, 0, 0, 0, x, kY, 24, 40, 0xA0A0A080});
    if (code & 2) DrawSprite(ctx, {kCommandTexture, 0, 22, 1, x, kY + 8, 24, 24, kWhite});
    if (code & 1) DrawSprite(ctx, {kCommandTexture, 0, 17, 2, x, kY, 24, 24, kWhite});
    if (code & 4) DrawSprite(ctx, {kCommandTexture, 0, 21, 3, x, kY + 16, 24, 24, kWhite});
  }
}

}  // namespace
}  // namespace frontend::match

using namespace frontend::match;

// A record of 0 (the script keeps it when the display task could not be
// made) records and draws nothing.
GUEST_FUNCTION(00049990) {
  const uint32_t record = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (record == 0) return guest::Return(ctx);
  const uint32_t port = guest::Read32(record + kHistoryPort);
  const uint32_t held = Mapped(ctx, port, kHeldWord);
  const uint32_t pressed = Mapped(ctx, port, kPressedWord);
  if (pressed != 0) {
    if (guest::Read32(record + kPadQuiet) >= kQuietSpell) {
      ClearHistory(record + kPadCount, record + kPadEntries);
      guest::Write32(record + kPadLastSet, 0);
    }
    guest::Write32(record + kPadQuiet, 0);
    RecordSet(record, held);
  } else {
    CountQuiet(record + kPadQuiet);
    const uint32_t direction = held & kDirections;
    if (direction != 0 && direction != (guest::Read32(record + kPadLastSet) & kDirections))
      RecordSet(record, held);
  }
  guest::Call(ctx, sub_00048F30, {record + kHistoryPort});
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00048F30) {
  const uint32_t history = guest::Arg(ctx, 0);
  if (history != 0 && !DrawPadStrip(ctx, history)) return;
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00049BC0) {
  const uint32_t record = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (record == 0) return guest::Return(ctx);
  const uint32_t port = guest::Read32(record + kHistoryPort);
  const uint32_t actor = guest::Read32(record + kActorA + 4 * port);
  const bool new_action = static_cast<int32_t>(guest::Read32(actor + kActorMoveFlags)) < 0;
  if (new_action && guest::Read32(record + kCommandQuiet) >= kQuietSpell)
    ClearHistory(record + kCommandCount, record + kCommandEntries);
  if (new_action) {
    if (guest::Read32(actor + kActorControlFlags) & kCommandMarker) {
      const uint32_t code = CommandCode(guest::Read32(actor + kActorAttack));
      if (code & 7) Append(record + kCommandCount, record + kCommandEntries, code);
    }
    guest::Write32(record + kCommandQuiet, 0);
  } else {
    CountQuiet(record + kCommandQuiet);
  }
  DrawCommandStrip(ctx, record);
  ctx.eax = 0;
  guest::Return(ctx);
}
