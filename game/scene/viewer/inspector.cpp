// The node inspector of a spawned model: a scrolling page showing one model
// node at a time (its pose vectors, its scene node and value node, its item
// list and the records below it), with a cursor row that picks the value the
// pad edits. Rows are counted through a guest word so that each record's
// editor knows which of its lines the cursor is on.
#include <bit>
#include <vector>

#include "game/actors/scene_object.h"
#include "game/maths/guest_floats.h"
#include "game/model/model_instance.h"
#include "game/pads/pause.h"
#include "game/render_device/locals.h"
#include "game/scene/directions.h"
#include "game/scene/viewer/inspector.h"
#include "game/scene/viewer/viewer.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/power.h"

using namespace game::scene::viewer;
using namespace game::model;
using maths::Fld;
using x87::Real;

namespace {

using namespace game::scene::viewer::buttons;
// Edits and prints one node of a model instance per update. The pad first moves the cursor, node
// index and channel kept in the inspector record, then changes the value under the cursor, and the
// instance is updated before the page is printed. The records below the node are handled while
// they print: their routines compare the cursor with a row counter in guest memory, edit the
// matching field, then print their lines and advance the counter. The order of printing and the
// counts therefore decide which field a cursor row reaches.
constexpr uint32_t kScrollGain = 0x148DA0, kExponent = 0x148A38, kGlobalScale = 0x1419DC,
                   kFineStep = 0x141AE8, kStep = 0x140BE0, kToRadians = 0x13FD04,
                   kColourStep = 0x141AA0, kColourUp = 0x1447C0, kColourDown = 0x1489F8;
constexpr uint32_t kChannelNames = 0x960858;
// An edit row leaves exactly one of these in the node's flags: the three changed bits on a press,
// the hold bit otherwise.
constexpr uint32_t kChanged = 0x1C0, kHold = 0x2;

using namespace game::scene::viewer::inspector_tables;

uint32_t Pressed() {
  return guest::Read32(kPadPressed);
}
int32_t Signed(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}
void PutSigned(uint32_t address, int32_t v) {
  guest::Write32(address, static_cast<uint32_t>(v));
}

// A float shown as the double it is passed as.
void PushDouble(std::vector<uint32_t>& words, uint32_t address) {
  const auto d = std::bit_cast<uint64_t>(static_cast<double>(guest::ReadF32(address)));
  // Low half first: Line pushes its words from last to first, so the low half ends up at the lower
  // address, as a double lies in memory. 1.0 gives 0 and then 0x3FF00000.
  words.push_back(static_cast<uint32_t>(d));
  words.push_back(static_cast<uint32_t>(d >> 32));
}

// One line of the page: the format and its values; counted lines advance
// the row counter word.
void Line(X86Context& ctx, uint32_t format, const std::vector<uint32_t>& values = {},
          uint32_t counter = 0) {
  // Pushing in reverse puts the first value directly after the format in the argument list.
  for (auto v = values.rbegin(); v != values.rend(); ++v) guest::Push(ctx, *v);
  guest::Call(ctx, sub_00075ED0, {format});
  // The pushed values are taken off here, so this count has to match the pushes or the guest stack
  // drifts with each line.
  ctx.esp += 4 * static_cast<uint32_t>(values.size());
  if (counter != 0) guest::Write32(counter, guest::Read32(counter) + 1);
}
void Word(X86Context& ctx, uint32_t format, uint32_t address, uint32_t counter) {
  Line(ctx, format, {guest::Read32(address)}, counter);
}
// Takes an address because the float has to be widened to two words before it is printed.
void Float(X86Context& ctx, uint32_t format, uint32_t address, uint32_t counter) {
  std::vector<uint32_t> v;
  PushDouble(v, address);
  Line(ctx, format, v, counter);
}
void Vector(X86Context& ctx, uint32_t format, uint32_t address) {
  std::vector<uint32_t> v;
  for (uint32_t k = 0; k < 3; ++k) PushDouble(v, address + 4 * k);
  Line(ctx, format, v);
}

// Adds `step` on an increase press and takes it off on a decrease press.
void Nudge(X86Context& ctx, uint32_t at, uint32_t step) {
  Real v = Fld(ctx, at);
  // Pressing both buttons takes the step off and adds it again, with the value rounded to a float
  // after each.
  if (Pressed() & kLess) v = (v - Fld(ctx, step)).Stored();
  if (Pressed() & kMore) v = (v + Fld(ctx, step)).Stored();
  maths::Fstp(at, v);
}

// Returns false when an unknown table entry ran in place of the rest.
bool EditChannel(X86Context& ctx, uint32_t v, uint32_t node, uint32_t target, int32_t channel,
                 int32_t f) {
  if (channel < 0 || channel > 3) return true;
  // Cursor rows 2 to 5 are components 0 to 3, so row 4 edits the float at target + 8. The caller
  // has checked that range.
  const uint32_t at = target + 4 * static_cast<uint32_t>(f - 2);
  const int kind = kKinds.Case(static_cast<uint32_t>(channel));
  // The jump runs the rest of the guest routine, including its return, so the caller must leave at
  // once on false without returning again.
  if (kind == guest::JumpTable::kUnknown) {
    kKinds.Jump(ctx, static_cast<uint32_t>(channel));
    return false;
  }
  if (kind == 0) {
    Nudge(ctx, at, kFineStep);
    return true;
  }
  if (kind == 1) {
    Nudge(ctx, at, kStep);
    guest::Call(ctx, sub_0009D9A0, {v + 40, target});
    // The three floats are copied as raw words from the inspector record into the node, so the two
    // stay bit for bit the same.
    for (uint32_t k = 0; k < 3; ++k)
      guest::Write32(node + 36 + 4 * k, guest::Read32(v + 40 + 4 * k));
  }
  Nudge(ctx, at, kStep);
  // Converts the four angles at v + 24, not those at target, so a nudge reaches the node here when
  // Target has picked v + 24.
  for (uint32_t k = 0; k < 4; ++k) {
    maths::Fstp(node + 52 + 4 * k, Fld(ctx, v + 24 + 4 * k) * Fld(ctx, kToRadians));
  }
  return true;
}

void ScrollPage(X86Context& ctx, uint32_t v) {
  const auto step = [&](uint32_t input) {
    x87::Push(ctx, guest::ReadF32(input));
    x87::Push(ctx, guest::ReadF64(kExponent));
    guest::Call(ctx, sub_000E3584);
    return Real(ctx, guest::ReadF64(kScrollGain)) * Real(ctx, x87::Pop(ctx));
  };
  const uint32_t scroll = v + 20;
  if (guest::ReadF32(kPadDistanceUp) > 0) {
    const Real s = Real(ctx, Signed(scroll)) + step(kPadDistanceUp);
    PutSigned(scroll, crt::TruncateToSigned(ctx, s.value()));
  }
  if (guest::ReadF32(kPadDistanceDown) > 0) {
    const Real s = Real(ctx, Signed(scroll)) - step(kPadDistanceDown);
    PutSigned(scroll, crt::TruncateToSigned(ctx, s.value()));
  }
}

// The default covers an unknown table entry as well, so the caller tests for that case before
// coming here.
uint32_t Target(int32_t channel, uint32_t v, uint32_t node) {
  switch (kTargets.Case(static_cast<uint32_t>(channel))) {
    case 0:
      return node + 4;
    case 1:
      return node + 20;
    default:
      return v + 24;
  }
}

// Needs a real node and its target. The sections print in a fixed order, and the counter is set or
// advanced to the row where the next editable record begins.
void Page(X86Context& ctx, uint32_t v, uint32_t node, uint32_t target, uint32_t counter) {
  const int32_t s = Signed(v + 20), f = Signed(v + 8);
  const int32_t channel = Signed(v + 16);
  // The cursor mark is placed by itself, 12 units per row below the page's top: row 3 with no
  // scroll is at 72. The page text then starts over from row 0.
  guest::Call(ctx, sub_00075E60, {20, static_cast<uint32_t>(36 + 12 * f + s)});
  Line(ctx, 0x143DD8);
  guest::Call(ctx, sub_00075E60, {40, static_cast<uint32_t>(36 + s)});
  Line(ctx, 0x148D80, {guest::Read32(v + 12)});
  Line(ctx, 0x148D70, {kChannelNames + 12 * static_cast<uint32_t>(channel)});
  constexpr uint32_t kPoseFormats[] = {0x148D60, 0x148D50, 0x148D40, 0x148D30};
  constexpr uint32_t kDirection[] = {40, 44, 44, 48};
  for (uint32_t k = 0; k < 4; ++k) {
    std::vector<uint32_t> words;
    PushDouble(words, node + 52 + 4 * k);
    PushDouble(words, v + kDirection[k]);
    PushDouble(words, target + 4 * k);
    Line(ctx, kPoseFormats[k], words);
  }
  Line(ctx, 0x148D24);
  Word(ctx, 0x148D18, node + 164, 0);
  Word(ctx, 0x148D0C, node + 168, 0);
  Word(ctx, 0x148D00, node + 172, 0);
  Word(ctx, 0x148CF4, node + 176, 0);

  // Eleven lines stand above: the node index, the channel, four pose rows, one heading and four
  // node words.
  guest::Write32(counter, 11);
  if (const uint32_t scene = guest::Read32(node + 168)) {
    Line(ctx, 0x148CE4, {scene});
    Word(ctx, 0x148CD4, scene + 8, 0);
    Word(ctx, 0x148CC4, scene + 12, 0);
    Word(ctx, 0x148CB4, scene + 16, 0);
    Vector(ctx, 0x148C98, scene + 28);
    Vector(ctx, 0x148C7C, scene + 44);
    Vector(ctx, 0x148C60, scene + 56);
    Word(ctx, 0x148C50, scene + 124, 0);
    if (const uint32_t value = guest::Read32(scene + 124)) {
      // The eight scene lines above take the counter from 11 to 19.
      guest::Write32(counter, 19);
      Line(ctx, 0x148C44);
      // The cursor and counter go as addresses, so that the routine can advance the counter for
      // whatever prints after it.
      guest::Call(ctx, sub_0009DB40, {}, {.eax = v + 8, .esi = counter, .edi = value});
    }
  }
  for (uint32_t item = guest::Read32(node + 176); item != 0; item = guest::Read32(item + 4)) {
    Line(ctx, 0x148C34);
    Word(ctx, 0x148C28, item + 4, 0);
    Word(ctx, 0x148C1C, item + 8, 0);
    Word(ctx, 0x148C10, item + 12, 0);
    Word(ctx, 0x148C04, item + 16, 0);
    Word(ctx, 0x148BF8, item + 20, 0);
    // These six lines print without a counter, so they are added in one go before the item's
    // record is handled.
    guest::Write32(counter, guest::Read32(counter) + 6);
    if (const uint32_t record = guest::Read32(item + 8)) {
      Line(ctx, 0x148BEC);
      guest::Call(ctx, sub_0009F0B0, {v + 8}, {.eax = counter, .ebx = record});
    }
  }
}

}  // namespace

// Handles the pad, updates the instance and prints the page. Rows 0 and 1 choose the node and the
// channel, rows 2 to 5 edit the chosen value, and rows further down are left to the record
// routines called from Page. Back closes the inspector before anything else is read or changed.
GUEST_FUNCTION(0009F210) {
  const uint32_t v = guest::Arg(ctx, 0);
  const uint32_t instance = guest::Read32(v);
  if (Pressed() & kBack) {
    guest::Call(ctx, sub_000A0250, {guest::Read32(v + 4)});
    // Removing the press from the shared word keeps a later reader in the same frame from acting
    // on it again.
    guest::Write32(kPadPressed, Pressed() & ~kBack);
    return guest::Return(ctx);
  }
  ScrollPage(ctx, v);
  int32_t f = Signed(v + 8);
  if (Pressed() & kUp) --f;
  if (Pressed() & kDown) ++f;
  PutSigned(v + 8, f);
  // A cursor moved above the top selects itself as the field: -1 becomes -2, -1 or 0 below and is
  // then raised to 0, so going up from row 0 stays there.
  const uint32_t field = f == 0 ? v + 12 : f == 1 ? v + 16 : f < 0 ? v + 8 : 0;
  if (field != 0) {
    int32_t value = Signed(field);
    if (Pressed() & kLess) --value;
    if (Pressed() & kMore) ++value;
    // Decreasing stops at 0, while increasing past the end wraps through the remainders below:
    // channel 4 becomes 0.
    PutSigned(field, value < 0 ? 0 : value);
  }
  // Read again because the step above may have rewritten the cursor itself.
  f = Signed(v + 8);
  const int32_t count = Signed(instance + kInstanceNodeCount);
  if (f <= 1) {
    // Without nodes there is nothing to wrap into: the index stays 0.
    PutSigned(v + 12, count > 0 ? Signed(v + 12) % count : 0);
    PutSigned(v + 16, Signed(v + 16) % 4);
  }
  const int32_t index = Signed(v + 12), channel = Signed(v + 16);
  uint32_t node = 0, target = 0;
  // The index is wrapped just on rows 0 and 1, so it is tested here for the other rows too.
  // Without a valid index node stays 0 and the page shrinks to one line.
  if (count > 0 && index >= 0 && index < count) {
    node = guest::Read32(instance + kInstanceNodes) + static_cast<uint32_t>(index) * kModelNodeSize;
    if (channel >= 0 && channel <= 3 &&
        kTargets.Case(static_cast<uint32_t>(channel)) == guest::JumpTable::kUnknown) {
      // The guest code at the table entry finishes the routine, so there is no return of our own
      // after it.
      return kTargets.Jump(ctx, static_cast<uint32_t>(channel));
    }
    target = Target(channel, v, node);
    if (f >= 2 && f <= 5) {
      if (!EditChannel(ctx, v, node, target, channel, f)) return;
      // Both groups are cleared first, so flags of 0x1C1 without a press become 0x3.
      const uint32_t flags = guest::Read32(node + kModelNodeFlags) & ~(kChanged | kHold);
      guest::Write32(node + kModelNodeFlags,
                     flags | ((Pressed() & (kLess | kMore)) ? kChanged : kHold));
    }
  }
  if (guest::Read8(kPadPressed + 1) & 1) guest::Call(ctx, sub_0006D650, {instance, 0});
  const uint32_t flags = guest::Read32(instance + kInstanceFlags) & ~kUpdateWalkRoot;
  // The update flag is set again while the pause word is 0, and this is settled before the
  // instance is updated below.
  guest::Write32(instance + kInstanceFlags,
                 flags | (guest::Read16(pads::pause::kWord) == 0 ? kUpdateWalkRoot : 0));
  guest::Call(ctx, sub_0006E900, {instance});

  if (node == 0) {
    guest::Call(ctx, sub_00075E60, {40, static_cast<uint32_t>(36 + Signed(v + 20))});
    Line(ctx, 0x148D90);
    return guest::Return(ctx);
  }
  // The counter lives in guest memory because the record routines receive its address in a
  // register.
  const game::render_device::Locals counter(ctx, 4);
  Page(ctx, v, node, target, counter.at());
  guest::Return(ctx);
}

// Takes the cursor address in eax, the counter address in esi and the record in edi. The row is
// worked out and the field edited before printing, since printing advances the counter and should
// show the new value.
GUEST_FUNCTION(0009DB40) {
  const uint32_t cursor = ctx.eax, counter = ctx.esi, q = ctx.edi;
  const int32_t d = Signed(cursor) - Signed(counter);
  // The heading and the first word take offsets 0 and 1, and the four floats offsets 2 to 5. With
  // the counter at 19, cursor rows 21 to 24 edit them.
  if (d - 2 >= 0 && d - 2 <= 3) {
    const uint32_t entry = static_cast<uint32_t>(d - 2);
    const int c = kValueFields.Case(entry);
    if (c == guest::JumpTable::kUnknown) return kValueFields.Jump(ctx, entry);
    const uint32_t at = q + 4 + 4 * static_cast<uint32_t>(c);
    // The pad axis is added on each update as it stands, and the buttons then move the value by a
    // fixed step.
    maths::Fstp(at, Fld(ctx, at) + Fld(ctx, kPadYawInput));
    Nudge(ctx, at, kGlobalScale);
  }
  // Eight counted lines follow, so a counter of 19 leaves at 27; a line added or removed here
  // shifts the rows of every record printed later.
  Line(ctx, 0x148990, {}, counter);
  Word(ctx, 0x148978, q, counter);
  Float(ctx, 0x148960, q + 4, counter);
  Float(ctx, 0x148948, q + 8, counter);
  Float(ctx, 0x148930, q + 12, counter);
  Float(ctx, 0x148918, q + 16, counter);
  Word(ctx, 0x148900, q + 20, counter);
  Word(ctx, 0x1488E8, q + 24, counter);
  guest::Return(ctx);
}

GUEST_FUNCTION(0009DC60) {
  const uint32_t counter = ctx.eax, cursor = guest::Arg(ctx, 0);
  // Follows the link at +8. A record takes four counted lines, plus eight more when it has a value
  // record.
  for (uint32_t k = ctx.ecx; k != 0; k = guest::Read32(k + 8)) {
    Line(ctx, 0x1489E8, {}, counter);
    Word(ctx, 0x1489D4, k + 8, counter);
    Word(ctx, 0x1489C0, k + 12, counter);
    Word(ctx, 0x1489AC, k + 100, counter);
    if (const uint32_t value = guest::Read32(k + 100)) {
      Line(ctx, 0x1489A0);
      guest::Call(ctx, sub_0009DB40, {}, {.eax = cursor, .esi = counter, .edi = value});
    }
  }
  guest::Return(ctx);
}

// Takes the counter address in eax, the record in ebx and the cursor address on the stack. Its own
// eight lines come first, then the chain at +8, the value at +20 and the colour record at +12;
// null ones are skipped and take no rows.
GUEST_FUNCTION(0009F0B0) {
  const uint32_t counter = ctx.eax, q = ctx.ebx, cursor = guest::Arg(ctx, 0);
  Line(ctx, 0x148BA8, {}, counter);
  constexpr uint32_t kFormats[] = {0x148B94, 0x148B80, 0x148B6C, 0x148B58,
                                   0x148B44, 0x148B30, 0x148B1C};
  for (uint32_t k = 0; k < 7; ++k) Word(ctx, kFormats[k], q + 4 + 4 * k, counter);
  if (const uint32_t chain = guest::Read32(q + 8)) {
    Line(ctx, 0x148B10);
    guest::Call(ctx, sub_0009DC60, {cursor}, {.eax = counter, .ecx = chain});
  }
  if (const uint32_t value = guest::Read32(q + 20)) {
    Line(ctx, 0x148B10);
    guest::Call(ctx, sub_0009DB40, {}, {.eax = cursor, .esi = counter, .edi = value});
  }
  if (const uint32_t colour = guest::Read32(q + 12)) {
    Line(ctx, 0x148B10);
    guest::Call(ctx, sub_0009EBA0, {}, {.eax = cursor, .esi = colour, .edi = counter});
  }
  guest::Return(ctx);
}

// The registers differ from the value routine: here the record is in esi and the counter address
// in edi. The heading is offset 0, so the five fields answer to cursor offsets 1 to 5.
GUEST_FUNCTION(0009EBA0) {
  const uint32_t cursor = ctx.eax, counter = ctx.edi, q = ctx.esi;
  const int32_t d = Signed(cursor) - Signed(counter) - 1;
  if (d >= 0 && d <= 4) {
    const int c = kColourFields.Case(static_cast<uint32_t>(d));
    if (c == guest::JumpTable::kUnknown) return kColourFields.Jump(ctx, static_cast<uint32_t>(d));
    // Cases up to 2 are colour words, passed by address to be edited byte by byte.
    if (c <= 2) guest::Call(ctx, sub_0009DCE0, {}, {.ecx = q + 4 * static_cast<uint32_t>(c)});
    if (c == 3) Nudge(ctx, q + 12, kColourStep);
    if (c == 4) Nudge(ctx, q + 16, kGlobalScale);
  }
  Line(ctx, 0x148ABC, {}, counter);
  Word(ctx, 0x148AA4, q, counter);
  Word(ctx, 0x148A8C, q + 4, counter);
  Word(ctx, 0x148A74, q + 8, counter);
  Float(ctx, 0x148A5C, q + 12, counter);
  Float(ctx, 0x148A44, q + 16, counter);
  guest::Return(ctx);
}

// Edits the four bytes of the colour at ecx, taking one pad float per byte. A byte moves by one
// per update and wraps, so 255 goes to 0 and 0 to 255.
GUEST_FUNCTION(0009DCE0) {
  const uint32_t c = ctx.ecx;
  for (uint32_t i = 0; i < 4; ++i) {
    const float input = guest::ReadF32(kPadYawInput + 4 * i);
    uint8_t byte = guest::Read8(c + i);
    if (input > guest::ReadF32(kColourUp)) ++byte;
    if (input < guest::ReadF32(kColourDown)) --byte;
    guest::Write8(c + i, byte);
  }
  // The buttons override the byte steps, filling the colour with ones or clearing it; with both
  // pressed the clear comes last and wins.
  if (Pressed() & kMore) guest::Write32(c, 0xFFFFFFFF);
  if (Pressed() & kLess) guest::Write32(c, 0);
  guest::Return(ctx);
}
