// The viewer's item page: counts the item records reachable from the scene
// nodes of the current model, picks one by number and dumps it with the two
// records it points to. The record is looked up again by number before each
// dump, so a record released since the pick is never read.
#include "game/maths/guest_floats.h"
#include "game/mode_nine/mode_nine.h"
#include "game/mode_nine/print_line.h"
#include "game/model/model_instance.h"
#include "game/pause_menus/pause_block.h"
#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace mode_nine;
using guest::Read32;

namespace {

// A node with either flag set contributes no records to the count or to the search.
constexpr uint32_t kNoItems = game::scene::kAttachedNotOwned | game::scene::kEmitter;
constexpr uint32_t kTitleFormat = 0x1485A8, kNumberFormat = 0x148590;
constexpr uint32_t kToShown = 0x13FC6C;
// Kinds 0..14 each have an entry; the entries name twelve blocks between them.
constexpr uint32_t kNamedKinds = 15;
constexpr guest::JumpTable kKindNames =
    guest::JumpTable::Ranked("item texture kinds", 0x8C804, kNamedKinds, 0x8C340, 0x8C804);
// Indexed by the block number the jump table yields, not by the kind. Blocks 0 to 10 have a text
// here, and block 11 prints the kind as a number.
constexpr uint32_t kKindTexts[] = {0x144A48, 0x144A38, 0x144A28, 0x144A18, 0x144A08, 0x1449F8,
                                   0x1449E8, 0x1449D8, 0x1449C8, 0x1449B8, 0x1449A8};
constexpr uint32_t kUseTexts[] = {0x144968, 0x144978, 0x144988};
constexpr uint32_t kOtherKind = 0x1449A4;

// Walks the item records under one node; `found` receives the record whose
// number is the wanted one.
void CountItems(uint32_t node, bool find) {
  // Counting and finding share this walk and this test, so a number found by one pass refers to
  // the same order the other pass counted.
  if (guest::Read16(node + game::scene::kFlags) & kNoItems) return;
  // Two nested lists: entries linked through +4 lead through +8 to an object, whose own +8 heads a
  // chain of records linked through their +8.
  for (uint32_t e = Read32(node + game::scene::kAttached); e != 0; e = Read32(e + 4)) {
    const uint32_t x = Read32(e + 8);
    if (x == 0) continue;
    for (uint32_t r = Read32(x + 8); r != 0; r = Read32(r + 8)) {
      // A record's number is the count before it is added, so three records are numbered 0, 1 and
      // 2 and leave the count at 3. The count runs on from node to node.
      const uint32_t number = Read32(kItemCount);
      if (find && number == Read32(kItemWanted)) guest::Write32(kItemFound, r);
      guest::Write32(kItemCount, number + 1);
    }
  }
}

// The lookup restarts kItemCount, so a caller that needs the total must copy it beforehand.
uint32_t Find(X86Context& ctx, uint32_t root, uint32_t number) {
  return guest::Call(ctx, sub_0008C300, {root, number});
}

void DumpKindName(X86Context& ctx, uint32_t kind) {
  // The comparison is unsigned and keeps the table from being read past its 15 entries; kind 20
  // goes straight to block 11 and is printed as a number.
  const int block = kind < kNamedKinds ? kKindNames.Case(kind) : 11;
  // Tested before the range check below, so this result is never used as an index into the texts.
  if (block == guest::JumpTable::kUnknown) {
    kKindNames.Call(ctx, kind, {});
  } else if (block < 11) {
    PrintLabel(ctx, kKindTexts[block]);
  } else {
    PrintLine(kOtherKind).Word(kind).Print(ctx);
  }
}

void Dump(X86Context& ctx, uint32_t x) {
  auto f = [&](uint32_t at) { return maths::Fld(ctx, at); };
  PrintLabel(ctx, 0x1417F0);
  PrintLine(0x148570)
      .Word(x)
      .Word(Read32(x))
      .Word(Read32(x + 4))
      .Word(Read32(x + 8))
      .Word(Read32(x + 12))
      .Print(ctx);
  // Only the three floats at +24 are scaled; the two triples after them are printed as stored.
  const x87::Real k = f(kToShown);
  PrintLine(0x148558).Double(f(x + 24) * k).Double(f(x + 28) * k).Double(f(x + 32) * k).Print(ctx);
  PrintLine(0x148540).Double(f(x + 40)).Double(f(x + 44)).Double(f(x + 48)).Print(ctx);
  PrintLine(0x148528).Double(f(x + 52)).Double(f(x + 56)).Double(f(x + 60)).Print(ctx);
  PrintLine(0x14851C).Word(Read32(x + 64)).Word(Read32(x + 68)).Print(ctx);
  PrintLine(0x14850C).Word(guest::Read8(x + 72)).Word(guest::Read8(x + 73)).Print(ctx);
  PrintLine(0x1484F4).Word(Read32(x + 76)).Double(f(x + 80)).Print(ctx);
  // Either pointer may be 0. Its value is still printed, and only the fields behind it are left
  // out.
  const uint32_t t = Read32(x + 88), u = Read32(x + 92);
  PrintLine(0x1484E4).Word(t).Print(ctx);
  if (t != 0) {
    const uint32_t width = guest::Read16(t + 4), height = guest::Read16(t + 6);
    const int32_t s = Signed(guest::Call(ctx, sub_000759D0, {Read32(t + 8), width, height}));
    PrintLine(0x1484D4).Word(Read32(t)).Print(ctx);
    // Signed division drops the fraction: a result of 4096 prints as 4, with the unscaled value
    // beside it.
    PrintLine(0x1484BC)
        .Word(static_cast<uint32_t>((s + 1) / 1024))
        .Word(static_cast<uint32_t>(s))
        .Print(ctx);
    PrintLine(0x1484AC).Word(width).Print(ctx);
    PrintLine(0x14849C).Word(height).Print(ctx);
    PrintLabel(ctx, 0x14848C);
    DumpKindName(ctx, Read32(t + 8));
    PrintLine(0x14847C).Word(Read32(t + 12)).Print(ctx);
    PrintLine(0x14846C).Double(f(t + 16)).Print(ctx);
    PrintLine(0x14845C).Double(f(t + 20)).Print(ctx);
  }
  PrintLine(0x148450).Word(u).Print(ctx);
  if (u != 0) {
    PrintLine(0x148440).Word(Read32(u)).Print(ctx);
    PrintLabel(ctx, 0x148430);
    const uint32_t use = Read32(u + 4);
    if (use < 3) {
      PrintLabel(ctx, kUseTexts[use]);
    } else {
      PrintLine(kOtherKind).Word(use).Print(ctx);
    }
    PrintLine(0x148420).Word(Read32(u + 8)).Print(ctx);
    PrintLine(0x148410).Word(Read32(u + 12)).Print(ctx);
  }
}

}  // namespace

// Handed by address to the node walk. It adds to kItemCount and never clears it, so the counter
// must be zeroed before each walk.
GUEST_FUNCTION(0008C250) {
  CountItems(guest::Arg(ctx, 0), false);
  guest::Return(ctx);
}

GUEST_FUNCTION(0008C2A0) {
  CountItems(guest::Arg(ctx, 0), true);
  guest::Return(ctx);
}

// Clearing kItemFound first makes a number without a record return 0: with three records, number 3
// matches nothing. A null root also returns 0, but leaves the three globals untouched.
GUEST_FUNCTION(0008C300) {
  const uint32_t root = guest::Arg(ctx, 0), number = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (root != 0) {
    guest::Write32(kItemWanted, number);
    guest::Write32(kItemCount, 0);
    guest::Write32(kItemFound, 0);
    guest::Call(ctx, sub_00016E70, {root, 0x8C2A0, 0});
    ctx.eax = Read32(kItemFound);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0008C340) {
  const uint32_t b = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1) & 0xFFFF;
  const uint32_t inst = PageModel(ctx, b);
  if (inst == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const uint32_t root = Read32(inst + game::model::kInstanceRoot);
  uint32_t c = 0;
  // The total is recounted for each message, so the selection range and the printed total follow
  // the scene as it is now.
  if (root != 0) {
    guest::Write32(kItemCount, 0);
    guest::Call(ctx, sub_00016E70, {root, 0x8C250, 0});
    c = Read32(kItemCount);
  }
  uint32_t result = 0;
  switch (message) {
    case 1:
      if ((Read32(kHeldWord) & kSelectorBlock) == 0) {
        // The upper limit is the last number, so five records give 0 to 4. The number is updated
        // in place and read back for the lookup below.
        guest::Call(ctx, sub_0007A610, {b + state::kItemNumber, 0, c - 1, 1});
        guest::Write32(b + state::kItem, Find(ctx, root, Wide(S16(b + state::kItemNumber))));
      }
      break;
    case 256:
      PrintLine(kTitleFormat).Word(Wide(S16(b + state::kModel))).Print(ctx);
      break;
    case 257:
      PrintLine(kNumberFormat).Word(Wide(S16(b + state::kItemNumber))).Word(c).Print(ctx);
      break;
    case 511:
      if (Read32(b + state::kItem) != 0) {
        const uint32_t x = Find(ctx, root, Wide(S16(b + state::kItemNumber)));
        // Numbers are positions in the walk, so the same number may now name another record.
        // Storing the result, even 0, keeps the pick in step; after a 0, this message prints
        // nothing until a new pick succeeds.
        guest::Write32(b + state::kItem, x);
        if (x != 0) Dump(ctx, x);
      }
      break;
    default:
      // Tells the caller that the page did not handle the message; handled ones return 0.
      result = 1;
      break;
  }
  ctx.eax = result;
  guest::Return(ctx);
}
