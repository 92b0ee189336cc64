// The object scripts' group commands: make a group over a model set's free
// instances or with empty entries (the new group answers the same events as
// its maker), attach an instance to a group's entry, run a task once, and
// copy words into a thread of another group. Operands are float operands of
// the calling thread; nothing ends the thread's turn.
#include "game/entries/entry_lists.h"
#include "game/floatcmds/float_family.h"
#include "game/model/model_instance.h"
#include "game/script/objscript/records.h"
#include "game/script/objscript/run_script.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace game::script::objscript;
using game::floatcmds::BadOperand;
using game::floatcmds::OperandList;
using game::script::Command;
using game::script::Family;

constexpr uint32_t kBodies[] = {0x9D602, 0x9D697, 0x9D6DD, 0x9D71C, 0x9D746};
constexpr guest::JumpTable kCases{"object-script group commands", 0x9D7AC, kBodies};
constexpr Family kFamily{"object-script group", 0x9D5E0, 5, &kCases};

// How a group's instances are drawn.
constexpr uint32_t kAttachedDraw = 0x6DB70;
constexpr uint32_t kDrawLayer = 20, kDrawPriority = 240;

guest::Ref<uint32_t> W(uint32_t record, uint32_t offset) {
  return guest::At<uint32_t>(record + offset);
}

void Made(const Command& c, uint32_t g) {
  if (g != 0) {
    W(g, group::kCopied) = W(c.env, group::kCopied);
    W(g, group::kId) = W(c.env, group::kId);
  }
  W(c.bank, thread::kResult) = g;
  W(c.bank, thread::kRegister23) = g;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (body == 0x9D697) {
    const uint32_t at = c.ip + 4;
    Made(c, guest::Call(ctx, sub_0009D460,
                        {at + guest::Read32(at), guest::Read32(at + 4), guest::Read32(at + 8),
                         guest::Read32(at + 12)}));
    return c.ip + 20;
  }
  OperandList o(c);
  const bool pair = body == 0x9D6DD || body == 0x9D746;
  if (!(pair ? o.Pair() : o.Single())) return BadOperand(kFamily, c);
  const uint32_t e = o.end();
  switch (body) {
    case 0x9D602: {
      const uint32_t g = guest::Call(
          ctx, sub_0009D1A0,
          {guest::Read32(o[0]), e + guest::Read32(e), o.Inline(1), o.Inline(2), o.Inline(3)});
      if (g != 0) {
        for (uint32_t x = 0; x < Count(g, group::kEntryCount); ++x) {
          const uint32_t instance = W(EntryAt(g, x), entry::kInstance);
          guest::Call(ctx, sub_00027710,
                      {W(instance, game::model::kInstanceOwnerEntry), kAttachedDraw, kDrawLayer,
                       kDrawPriority});
        }
      }
      Made(c, g);
      return e + 16;
    }
    case 0x9D6DD:
      W(c.bank, thread::kResult) =
          guest::Call(ctx, sub_00094740, {guest::Read32(o[0]), guest::Read32(o[1]), o.Inline(0)});
      return e + 4;
    case 0x9D71C:
      guest::Call(ctx, sub_0007BED0, {guest::Read32(o[0])});
      return e;
    case 0x9D746: {
      const uint32_t w = o.Inline(0);
      const uint32_t target = ThreadAt(guest::Read32(o[0]), w & 0xFF);
      const uint32_t first = (w >> 8) & 0xFF, count = (w >> 16) & 0xFF;
      // One word at a time upward: a destination above an overlapping source
      // repeats the source's first words, as the game's copy does.
      for (uint32_t k = 0; k < count; ++k) W(target, 4 * (first + k)) = guest::Read32(o[1] + 4 * k);
      return e + 4;
    }
  }
  return e;
}

}  // namespace

GUEST_FUNCTION(0009D5E0) {
  game::script::RunFamily(ctx, kFamily, Body);
}
