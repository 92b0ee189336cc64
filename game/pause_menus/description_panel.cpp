// The settings pause menu's description panel: a box at the foot of the
// screen explaining the highlighted item, its text assembled from fixed
// strings chosen by the item and, on the selection item, by its value.
#include "game/pause_menus/pause_menus.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

namespace {

constexpr uint32_t kTextRoom = 512;

// The blocks of the item table, then those of the value table, in the
// routine's order, with the strings each one copies.
struct TextBlock {
  uint32_t address;
  uint32_t strings[3];
};
constexpr TextBlock kBlocks[] = {
    {0x54B89, {0x143CA0}},
    {0x54BBF, {}},  // the selection item: chooses again by the value
    {0x54BD6, {0x143C88}},
    {0x54BF9, {0x143C68}},
    {0x54C17, {0x143C40}},
    {0x54C37, {0x143C14}},
    {0x54C59, {0x143BF4}},
    {0x54C79, {0x143BC8}},
    {0x54C99, {0x143BA4}},
    {0x54CBB, {0x143B80}},
    {0x54CDB, {0x143B5C}},
    {0x54CFB, {0x143B38}},
    {0x54D1B, {0x143B14}},
    {0x54D3B, {0x143AF4, 0x143AB8, 0x143A7C}},
    {0x54D9B, {0x143A50, 0x143AB8, 0x143A7C}},
    {0x54DFB, {0x143A24}},
    {0x54E17, {0x1439F8, 0x1439D4}},
    {0x54E57, {0x1439AC, 0x143994}},
    {0x54E92, {0x14396C, 0x14393C}},
    {0x54ECD, {0x14390C}},
    {0x54EEB, {0x1438DC}},
    {0x54F09, {0x1438C0}},
    {0x54F27, {0x14389C}},
    {0x54F4B, {0x143864, 0x143834}},
    {0x54F8B, {0x143814}},
    {0x54FAB, {0x1437EC}},
    {0x54FCB, {0x1437D0}},
    {0x54FEB, {0x1437A8, 0x143794}},
    {0x55029, {0x14376C}},
    {0x55048, {0x143754}},
};
constexpr uint32_t kBlockCount = sizeof kBlocks / sizeof kBlocks[0];
constexpr uint32_t kSelectAgain = 1;

constexpr uint32_t kItemTable = 0x550C8, kValueTable = 0x55104;

int BlockAt(uint32_t address) {
  for (uint32_t i = 0; i < kBlockCount; ++i)
    if (kBlocks[i].address == address) return static_cast<int>(i);
  return -1;
}

// Appends the NUL-terminated image text to the text that ends at or after
// `text`.
void Append(uint32_t text, uint32_t string) {
  uint32_t end = text;
  while (guest::Read8(end) != 0) ++end;
  uint32_t i = 0;
  for (uint8_t ch; (ch = guest::Read8(string + i)) != 0; ++i) guest::Write8(end + i, ch);
  guest::Write8(end + i, 0);
}

void Draw(X86Context& ctx, uint32_t text) {
  guest::Call(ctx, sub_000B46F0, {32, 360});
  guest::Call(ctx, sub_000B3CA0, {20, 20});
  guest::Call(ctx, sub_000B47B0, {0, 0, 348, 160, 640, 92, 0});
  guest::Call(ctx, sub_000B3DE0, {0xC0C0C0FF});
  guest::Call(ctx, sub_000B4230, {19});
  guest::Call(ctx, sub_000B3AB0, {text});
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-20)});
  guest::Call(ctx, sub_000B4770);
}

// Runs the block a table entry names: true when it was one of ours.
bool RunBlock(X86Context& ctx, uint32_t entry, uint32_t text, uint32_t value) {
  const int b = BlockAt(entry);
  if (b < 0) return false;
  if (static_cast<uint32_t>(b) == kSelectAgain) {
    if (value > 14) return true;
    const uint32_t again = guest::Read32(kValueTable + 4 * value);
    if (BlockAt(again) < 0 || static_cast<uint32_t>(BlockAt(again)) == kSelectAgain) {
      guest::CallAddress(ctx, again, {}, {.edi = text});
      return true;
    }
    return RunBlock(ctx, again, text, value);
  }
  for (uint32_t s : kBlocks[b].strings)
    if (s) Append(text, s);
  return true;
}

// An entry point inside the routine: appends its strings to the text at edi
// and draws the panel.
void AppendAndDraw(X86Context& ctx, std::initializer_list<uint32_t> strings) {
  const uint32_t text = ctx.edi;
  for (uint32_t s : strings) Append(text, s);
  Draw(ctx, text);
  guest::Return(ctx);
}

}  // namespace

// (record, value, ignored): the panel for the record's current item.
GUEST_FUNCTION(00054B60) {
  const uint32_t data = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
  game::render_device::Locals text(ctx, kTextRoom);
  guest::Write8(text.at(), 0);
  const uint32_t i = static_cast<uint32_t>(Item(data)) - 1;
  if (i <= 14) {
    const uint32_t entry = guest::Read32(kItemTable + 4 * i);
    if (!RunBlock(ctx, entry, text.at(), value))
      guest::CallAddress(ctx, entry, {}, {.edi = text.at()});
  }
  Draw(ctx, text.at());
  guest::Return(ctx);
}

GUEST_FUNCTION(00054BDD) {
  AppendAndDraw(ctx, {0x143C88});
}

GUEST_FUNCTION(00054D5D) {
  AppendAndDraw(ctx, {0x143AB8, 0x143A7C});
}

GUEST_FUNCTION(00054E3D) {
  AppendAndDraw(ctx, {0x1439D4});
}
