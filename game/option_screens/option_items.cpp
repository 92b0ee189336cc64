// The item procedures of the option screens: messages 1..N step item N's
// working copy, 256 prints the title, 257..511 print the lines through the
// text list.
#include "game/actors/actor_steps.h"
#include "game/pads/vibration.h"
#include "game/pause_menus/pause_block.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

namespace {

constexpr uint32_t kSecondLine = 0x1417F0;
// This is one more than the identity item's maximum of 17, so a stepped identity stays inside the
// name table; NameOrNumber uses it as the bound for values that may go higher.
constexpr uint32_t kIdentityNames = 0x14D420, kIdentityCount = 18;
constexpr uint32_t kVariantNames = 0x14D468;

void Print(X86Context& ctx, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, sub_00075ED0, args);
}
// The working copies are signed halfwords, so -1 comes back as 0xFFFFFFFF. An unsigned test such
// as value < count therefore turns negatives away without a test of their own.
uint32_t Value(uint32_t record, uint32_t copy) {
  return static_cast<uint32_t>(static_cast<int32_t>(Half(record + copy)));
}
// The table holds 32-bit string addresses, so value 3 reads the word at table + 12. There is no
// range check here: the caller has to keep value within the table.
uint32_t Name(uint32_t table, uint32_t value) {
  return guest::Read32(table + 4 * value);
}
// The working copy is stepped in place between 0 and maximum. Callers treat a true result as the
// sign that work depending on the new value has to be done.
bool Step(X86Context& ctx, uint32_t record, uint32_t copy, uint32_t maximum,
          X86Function stepper = sub_0007A610) {
  return guest::Call(ctx, stepper, {record + copy, 0, maximum, 1}) != 0;
}

// The line block a message selects, by its rank in the procedure's code.
int LineBlock(const guest::JumpTable& blocks, uint32_t bytes, uint16_t message, uint32_t& entry) {
  // The raw entry goes back to the caller as well as its rank, because an entry without a known
  // rank can only be followed by passing it to Jump.
  entry = guest::ByteTableEntry(bytes, message);
  return blocks.Case(entry);
}

}  // namespace

// Per-port match options: (record, message) -> 0 when handled, else 1.
// Six items per port: identity, variant, percentage, value, two bit fields.
GUEST_FUNCTION(00050090) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint16_t message = Message(ctx);
  // Indexed by item kind, j % 6. An item ranked j = 7 is port 1, kind 1: its copy lies at 40 + 14
  // = 54 and stops at 10. This matches CopyIn, which places port p at 40 + 12p with the two bit
  // fields last, each masked to 0..7.
  constexpr uint32_t kMaxima[] = {17, 10, 200, 99, 7, 7};
  constexpr guest::JumpTable kItems =
      guest::JumpTable::Ranked("per-port option items", 0x50610, 24, 0x50090, 0x505D7);
  // Lines by kind s = 0..5, then the blocks that answer 0 and 1.
  constexpr guest::JumpTable kLines =
      guest::JumpTable::Ranked("per-port option lines", 0x50670, 8, 0x50090, 0x505D7);
  ctx.eax = 1;
  if (message >= 1 && message <= 24) {
    const int j = kItems.Case(message - 1u);
    // This test has to come before j is used, since both the copy offset and the index into
    // kMaxima are computed from it.
    if (j == guest::JumpTable::kUnknown) return kItems.Jump(ctx, message - 1u);
    Step(ctx, record, 40 + 2 * static_cast<uint32_t>(j), kMaxima[j % 6]);
    ctx.eax = 0;
  } else if (message == 256) {
    Print(ctx, {0x142E08});
    ctx.eax = 0;
  } else if (message > 256 && message <= 511) {
    uint32_t entry = 0;
    const int block = LineBlock(kLines, 0x505D7, message, entry);
    // Only an item's line reads its working copy: the end of the page (511)
    // lies far beyond the record, which may end where the stack does.
    const uint32_t j = message - 257u;
    // The format strings lie 12 bytes apart in descending order: j = 0 uses 0x142DFC, j = 1 uses
    // 0x142DF0 and the last item, j = 23, uses 0x142CE8.
    const uint32_t format = 0x142DFC - 12 * j;
    // Being a lambda, it reads only when a case asks for the value. Message 511 gives j = 254 and
    // offset 548, far past the first screen's 120-byte record.
    const auto value = [&] { return Value(record, 40 + 2 * j); };
    ctx.eax = 0;
    switch (block) {
      case 0:
        Print(ctx, {format, Name(kIdentityNames, value())});
        break;
      case 1:
        Print(ctx, {format, Name(kVariantNames, value())});
        break;
      case 2:
      case 3:
        Print(ctx, {format, value()});
        break;
      // The two bit fields have separate name tables, 0x14D494 and 0x14D4B4. They are 32 bytes
      // apart, which is room for the eight addresses that values 0..7 select.
      case 4:
        Print(ctx, {format, Name(0x14D494, value())});
        break;
      case 5:
        Print(ctx, {format, Name(0x14D4B4, value())});
        Print(ctx, {kSecondLine});
        break;
      // A line with nothing on it still counts as handled, so the answer stays 0; the next block
      // is the one that answers 1.
      case 6:
        break;
      case 7:
        ctx.eax = 1;
        break;
      default:
        return kLines.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}

namespace {

// One row serves both halves of the procedure: stepping uses copy and maximum, printing uses the
// rest. A row's position is the rank that kItems and kLines return, so reordering rows would pair
// messages with the wrong options.
struct GeneralItem {
  uint32_t copy, maximum, format;
  bool second_line;
  uint32_t choices;  // 0, or the jump table that picks the value's string
  // Filled from the front; the first zero ends the list. The index is the rank of the value's
  // block in the choices table, which need not equal the value itself.
  uint32_t strings[8];
};
constexpr GeneralItem kGeneral[] = {
    {88, 99, 0x142FF4, false, 0, {}},
    {90, 255, 0x142FE4, false, 0, {}},
    {92, 6, 0x142FD8, false, 0x50EBC, {0x142FD0, 0x142FC8, 0x142FC0, 0x142FB8, 0x142FB0, 0x142FA8}},
    {94, 99, 0x142F9C, false, 0, {}},
    {96, 3, 0x142F90, false, 0x50ED8, {0x142F80, 0x142F70, 0x142F60, 0x142F50}},
    {98,
     7,
     0x142F44,
     false,
     0x50EE8,
     {0x142F38, 0x142F2C, 0x142F20, 0x142F18, 0x142F08, 0x142EF4, 0x142EEC, 0x142EE0}},
    {100, 255, 0x142ED0, true, 0, {}},
    {102, 255, 0x142EBC, false, 0, {}},
    {104, 255, 0x142EA8, false, 0, {}},
    {106, 255, 0x142E94, false, 0, {}},
    {108, 255, 0x142E80, false, 0, {}},
    {110, 255, 0x142E6C, true, 0, {}},
    {112, 99, 0x142E58, false, 0, {}},
    {114, 1, 0x142E44, true, 0, {}},
    {116, 99, 0x142E30, false, 0, {}},
    {118, 99, 0x142E1C, false, 0, {}}};
constexpr uint32_t kGeneralCount = 16;
// Positions in kGeneral counted from 0: 13 is the row with copy 114 and 15 the row with copy 118.
// They must move along with their rows.
constexpr uint32_t kVibrationItem = 13, kDebugLevelItem = 15;
// Entry points of the procedure that the value tables may name.
constexpr uint32_t kEntries[] = {0x50C06, 0x50C13, 0x50C15, 0x50C40, 0x50C56};

// Each of these addresses has its own GUEST_FUNCTION further down. A table entry that names one is
// followed there by Jump instead of being looked up in kGeneral.
bool IsEntryPoint(uint32_t address) {
  for (uint32_t e : kEntries)
    if (e == address) return true;
  return false;
}

}  // namespace

// General options: (record, message) -> 0 when handled, else 1.
GUEST_FUNCTION(000507E0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint16_t message = Message(ctx);
  constexpr guest::JumpTable kItems =
      guest::JumpTable::Ranked("general option items", 0x50D34, kGeneralCount, 0x507E0, 0x50CBB);
  // Lines of items 1..16, then the blocks that answer 0 and 1.
  constexpr guest::JumpTable kLines =
      guest::JumpTable::Ranked("general option lines", 0x50D74, 18, 0x507E0, 0x50C06);
  ctx.eax = 1;
  if (message >= 1 && message <= kGeneralCount) {
    const int i = kItems.Case(message - 1u);
    if (i == guest::JumpTable::kUnknown || IsEntryPoint(kItems.Entry(message - 1u)))
      return kItems.Jump(ctx, message - 1u);
    const GeneralItem& item = kGeneral[i];
    if (Step(ctx, record, item.copy, item.maximum)) {
      const uint32_t value = Value(record, item.copy);
      // The setting is applied at once, while the screen is still running: any nonzero value sends
      // 3, zero sends 0.
      if (static_cast<uint32_t>(i) == kVibrationItem)
        guest::Call(ctx, sub_0007B5C0, {0, value != 0 ? 3u : 0u});
      // WriteBack in option_screens.cpp does not copy offset 118, so a change to this item leaves
      // the record here, at the moment of the step.
      if (static_cast<uint32_t>(i) == kDebugLevelItem) guest::Write16(kGameOptionsA, value);
    }
    ctx.eax = 0;
  } else if (message == 256) {
    Print(ctx, {0x143000});
    ctx.eax = 0;
  } else if (message > 256 && message <= 511) {
    uint32_t entry = 0;
    const int block = LineBlock(kLines, 0x50CBB, message, entry);
    if (IsEntryPoint(entry) || block == guest::JumpTable::kUnknown) return kLines.Jump(ctx, entry);
    ctx.eax = 0;
    // Ranks 0..15 are item lines. Rank 16 prints nothing and keeps the answer 0, and rank 17,
    // tested at the end, answers 1.
    if (block < static_cast<int>(kGeneralCount)) {
      const GeneralItem& item = kGeneral[block];
      const uint32_t value = Value(record, item.copy);
      if (item.choices == 0) {
        Print(ctx, {item.format, value});
      } else {
        Print(ctx, {item.format});
        // The count is both the limit for value and the size given to the jump table. Testing
        // count < 8 first keeps a full row, such as the one with copy 98, from being read past its
        // end.
        uint32_t count = 0;
        while (count < 8 && item.strings[count]) ++count;
        // A value without a string leaves just the label on the line. The row with copy 92 has six
        // strings, so values 0..5 print one and 6 does not.
        if (value < count) {
          const guest::JumpTable choices = guest::JumpTable::Ranked(
              "general option values", item.choices, count, 0x507E0, 0x50CBB);
          const uint32_t target = choices.Entry(value);
          const int c = choices.Case(value);
          if (IsEntryPoint(target) || c == guest::JumpTable::kUnknown)
            return choices.Jump(ctx, value);
          Print(ctx, {item.strings[c]});
        }
      }
      if (item.second_line) Print(ctx, {kSecondLine});
    } else if (block == static_cast<int>(kGeneralCount) + 1) {
      ctx.eax = 1;
    }
  }
  guest::Return(ctx);
}

// Entry points inside the general options' procedure: the eighth string of
// item 6, the line of item 8, and the returns they end in.
GUEST_FUNCTION(00050C06) {
  // Reached by a jump after the label 0x142F44 has been printed, so only the value's string is
  // left to print. That row has no second line to add.
  Print(ctx, {0x142EE0});
  ctx.eax = 0;
  guest::Return(ctx);
}
GUEST_FUNCTION(00050C13) {
  ctx.eax = 0;
  guest::Return(ctx);
}
GUEST_FUNCTION(00050C15) {
  ctx.eax = 0;
  guest::Return(ctx);
}
GUEST_FUNCTION(00050C40) {
  // The jump keeps the procedure's own arguments, so argument 0 is still the record. Format and
  // offset repeat the kGeneral row with copy 102 and must be changed together with it.
  Print(ctx, {0x142EBC, Value(guest::Arg(ctx, 0), 102)});
  ctx.eax = 0;
  guest::Return(ctx);
}
GUEST_FUNCTION(00050C56) {
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kNumber = 0x143068, kNameFormat = 0x143064;

// A name for identities the table knows, a number for the rest.
void NameOrNumber(X86Context& ctx, uint32_t value) {
  // The comparison is unsigned: 17 prints a name, while 18 and a negative value both print as
  // numbers.
  if (value < kIdentityCount)
    Print(ctx, {kNameFormat, Name(kIdentityNames, value)});
  else
    Print(ctx, {kNumber, value});
}

}  // namespace

// Value kind and its arguments: (record, message) -> 0 when handled, else 1.
GUEST_FUNCTION(00050F40) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint16_t message = Message(ctx);
  constexpr guest::JumpTable kItems =
      guest::JumpTable::Ranked("value kind items", 0x51284, 5, 0x50F40, 0x511B3);
  // Display blocks (a)..(g) in code order.
  constexpr guest::JumpTable kLines =
      guest::JumpTable::Ranked("value kind lines", 0x51298, 7, 0x50F40, 0x511B3);
  // How (b) shows the value, by kind: number, name, or the zero string.
  constexpr guest::JumpTable kWays =
      guest::JumpTable::Ranked("value kind ways", 0x513B4, 5, 0x50F40, 0x511B3);
  ctx.eax = 1;
  if (message >= 1 && message <= 5) {
    const int i = kItems.Case(message - 1u);
    switch (i) {
      case 0:
        // The maximum of 4 keeps the kind within the five entries of kWays and gives the name
        // lookup in the first display block a valid index.
        Step(ctx, record, 40, 4);
        break;
      case 1:
        // A change to the value at 42 also overwrites the copy at 48. Item 4 can then set 48
        // apart, but the next change to 42 replaces it again.
        if (Step(ctx, record, 42, 99)) guest::Write16(record + 48, guest::Read16(record + 42));
        break;
      // Items 2 and 3 step offsets 46 and 44, the reverse of their order in the record; the
      // display blocks follow the same order.
      case 2:
        Step(ctx, record, 46, 99);
        break;
      case 3:
        Step(ctx, record, 44, 999, sub_0007A6E0);
        break;
      case 4:
        Step(ctx, record, 48, 99);
        break;
      default:
        return kItems.Jump(ctx, message - 1u);
    }
    ctx.eax = 0;
  } else if (message == 256) {
    Print(ctx, {0x143084});
    ctx.eax = 0;
  } else if (message > 256 && message <= 511) {
    uint32_t entry = 0;
    // Both offsets are fixed and lie inside the record, so they can be read before the block is
    // known, unlike the per-port lines, whose offset grows with the message.
    const uint32_t kind = Value(record, 40), value = Value(record, 42);
    ctx.eax = 0;
    switch (LineBlock(kLines, 0x511B3, message, entry)) {
      case 0:
        Print(ctx, {0x143078, Name(0x14D408, kind)});
        break;
      case 1:
        Print(ctx, {0x143070});
        // kWays has entries for kinds 0..4 only. For any other kind the line keeps its label and
        // shows no value.
        if (kind <= 4) {
          switch (kWays.Case(kind)) {
            case 0:
              Print(ctx, {kNumber, value});
              break;
            case 1:
              NameOrNumber(ctx, value);
              break;
            case 2:
              if (value == 0)
                Print(ctx, {0x14305C});
              else
                Print(ctx, {kNumber, value});
              break;
            default:
              return kWays.Jump(ctx, kind);
          }
        }
        break;
      case 2:
        if (kind == 1)
          Print(ctx, {0x143040, Name(kVariantNames, Value(record, 46))});
        else
          Print(ctx, {0x14304C, Value(record, 46)});
        break;
      case 3:
        Print(ctx, {0x143034, Value(record, 44)});
        Print(ctx, {kSecondLine});
        break;
      case 4:
        Print(ctx, {0x14302C});
        NameOrNumber(ctx, Value(record, 48));
        break;
      case 5: {
        game::render_device::Locals buffer(ctx, 256);
        // Starting with a terminator makes the buffer a valid empty string even if the call writes
        // nothing to it. The braces of this case release the buffer before guest::Return runs.
        guest::Write8(buffer.at(), 0);
        guest::Call(ctx, sub_0004FCD0,
                    {buffer.at(), kind, value, Value(record, 46), Value(record, 44), 0x13FCD8});
        Print(ctx, {0x143014, buffer.at()});
        break;
      }
      case 6:
        ctx.eax = 1;
        break;
      default:
        return kLines.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}
