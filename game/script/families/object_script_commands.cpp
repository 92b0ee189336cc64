// The commands through which script programs drive object scripts
// (sub_000CF1B0): start and stop the object-script module and its pools,
// make groups and attach instances, write into their threads and entries,
// set up the chained instances of a model set with entry records, post and
// filter object events, call the game's built-in routines, load a named
// resource and spawn effects at a character. Results go to r19 and r21
// unless a body says otherwise; nothing ends the thread's turn.
#include <atomic>

#include "game/actors/scene_object.h"
#include "game/camera/camera.h"
#include "game/effects/node_effects.h"
#include "game/entries/entry_lists.h"
#include "game/floatcmds/division.h"
#include "game/model/model_instance.h"
#include "game/object_scripts/object_scripts.h"
#include "game/resources/resource_cache.h"
#include "game/script/family.h"
#include "game/script/objscript/records.h"
#include "game/script/objscript/run_script.h"
#include "game/tasks/tasks.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::script;

namespace {

namespace objscript = game::script::objscript;
namespace os = game::object_scripts;

constexpr uint32_t kBodies[] = {0xCF454, 0xCF464, 0xCF63D, 0xCF64D, 0xCF65D, 0xCF7BE, 0xCF7FA,
                                0xCF77C, 0xCF992, 0xCF6AB, 0xCF4BB, 0xCF57D, 0xCF474, 0xCF83D,
                                0xCF8B4, 0xCF923, 0xCF9D1, 0xCF1D1, 0xCF217, 0xCF255, 0xCF2A4,
                                0xCF70E, 0xCFA4B, 0xCF30C, 0xCFA8D};
constexpr guest::JumpTable kCases{"object-script commands", 0xCFA98, kBodies};
constexpr Family kFamily{"object-script", 0xCF1B0, 27, &kCases, 0, 0xCFA8D};

constexpr uint32_t kSpawnBodies[] = {0xCF3A6, 0xCF3C3, 0xCF3E0, 0xCF3FD, 0xCF41A, 0xCF437};
constexpr guest::JumpTable kSpawns{"effects at a character", 0xCFB04, kSpawnBodies};
// The effect spawners each body calls, in the bodies' order.
constexpr X86Function kSpawners[] = {sub_000458A0, sub_00045DF0, sub_00045A90,
                                     sub_00045CA0, sub_00045FF0, sub_00045ED0};

constexpr uint32_t kSharedWords[] = {0x9BEC38, 0x9BEC34, 0x9BEC3C};
constexpr uint32_t kParameters = 0x9C03A8;  // three words
constexpr uint32_t kEventValue = os::kCallWords;
constexpr uint32_t kChainKind = 0x9C3B5B;  // byte
constexpr uint32_t kAttachedDraw = 0x6DB70;
constexpr uint32_t kChainEntryId = 0x8000, kChainEntryList = 30;
constexpr uint32_t kGlobalEvents = 1000;
constexpr uint32_t kFlagsFind = 1;
// ActorRecord words the effect body reads.
constexpr uint32_t kDivisor = 536, kDefault3 = 620, kDefault2 = 624;

uint32_t Inline(uint32_t e, uint32_t i) {
  return guest::Read32(e + 4 * i);
}
uint32_t Half(uint32_t at) {
  return guest::Read16(at);
}

// A routine of the image's table, whose result is the next instruction.
uint32_t Routine(Command& c, uint32_t number, uint32_t value, uint32_t ip) {
  return guest::CallAddress(c.ctx, guest::Read32(os::kCallTable + 4 * number), {c.env, value, ip});
}

// Item B of model set A (B > 0), or every item from B on to the chain's end
// (B = 0 starts at the set itself, a negative B at item 1), each with a
// fresh entry record.
void SetUpChain(Command& c, const Operands& o, bool trees) {
  const uint32_t e = o.end, set = o.A();
  const int32_t start = static_cast<int32_t>(o.B());
  for (int32_t n = start < 0 ? 1 : start;; ++n) {
    const uint32_t i = guest::Call(c.ctx, sub_00072890, {set, static_cast<uint32_t>(n)});
    if (i == 0) return;
    guest::Write32(i, (guest::Read32(i) | Inline(e, 0)) & ~Inline(e, 1));
    const uint32_t record = guest::Call(c.ctx, sub_00027E60, {kChainEntryId, kChainEntryList, 0});
    if (record == 0) {
      static std::atomic<bool> s_logged{false};
      if (!s_logged.exchange(true))
        logx::Write(logx::kError, "object-script commands: no entry record for %08X; set-up stops",
                    i);
      return;
    }
    guest::Write32(i + game::model::kInstanceOwnerEntry, record);
    // The entry stands for the item's scene tree, which its draw walks: the
    // root scene node itself, not the instance's word that holds it.
    guest::Call(c.ctx, sub_00027CF0,
                {record, guest::Read8(kChainKind), guest::Read32(i + game::model::kInstanceRoot)});
    guest::Call(c.ctx, sub_0006D870, {record, i});
    if (trees) guest::Call(c.ctx, sub_0006D520, {i, Inline(e, 2), Inline(e, 3)});
    if (start > 0) return;
  }
}

void EffectAtCharacter(Command& c, uint32_t actor, uint32_t e) {
  if ((guest::Read8(os::kOptionsA) & os::kEffectsOn) == 0) return;
  const int32_t d = static_cast<int32_t>(guest::Read32(actor + kDivisor));
  auto divide = [&](uint32_t a) {
    return game::floatcmds::SignedDivide(static_cast<int32_t>(a), d, c.ip);
  };
  // w x 256 is formed in 32 bits; a negative w takes the fallback undivided.
  auto scaled = [&](uint32_t i, auto fallback) -> int32_t {
    const uint32_t w = Inline(e, i);
    return static_cast<int32_t>(w) >= 0 ? divide(w << 8) : fallback();
  };
  const int32_t q2 = scaled(2, [&] { return divide(guest::Read32(actor + kDefault2)) - 4; });
  const int32_t q3 = scaled(3, [&] { return divide(guest::Read32(actor + kDefault3)); });
  const int32_t q4 = scaled(4, [] { return 4; });
  const uint32_t kind = Inline(e, 0) - 1;
  if (kind > 6) return;
  const std::initializer_list<uint32_t> args = {actor,
                                                Inline(e, 1),
                                                static_cast<uint32_t>(q2),
                                                static_cast<uint32_t>(q3),
                                                static_cast<uint32_t>(q4),
                                                0};
  const int body = kSpawns.Case(kind);
  if (body == guest::JumpTable::kUnknown) {
    kSpawns.Call(c.ctx, kind, args);
  } else {
    guest::Call(c.ctx, kSpawners[body], args);
  }
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const uint32_t base = ImageBase(c.env);
  switch (body) {
    case 0xCF454:
      guest::Call(ctx, sub_0008FF80);
      return c.ip + 4;
    case 0xCF464:
      guest::Call(ctx, sub_0008FDF0);
      return c.ip + 4;
    case 0xCF63D:
      guest::Call(ctx, sub_0008F8F0);
      return c.ip + 4;
    case 0xCF64D:
      guest::Call(ctx, sub_0008FA00);
      return c.ip + 4;
    case 0xCF7BE: {
      const uint32_t w = c.ip + 4;
      SetResult(c.bank,
                guest::Call(ctx, sub_0009D460,
                            {base + Inline(w, 0), Inline(w, 1), Inline(w, 2), Inline(w, 3)}));
      return c.ip + 20;
    }
  }
  const bool b_only = body == 0xCF65D || body == 0xCF6AB || body == 0xCF83D || body == 0xCF9D1 ||
                      body == 0xCF217 || body == 0xCF70E || body == 0xCFA4B || body == 0xCF30C;
  const Operands o = b_only ? Operands::B(c) : Operands::AB(c);
  const uint32_t e = o.end;
  switch (body) {
    case 0xCF65D:
      SetResult(c.bank, guest::Call(ctx, sub_0009D1A0,
                                    {o.B(), base + Inline(e, 0), Inline(e, 1), Inline(e, 2),
                                     Inline(e, 3)}));
      return e + 16;
    case 0xCF7FA:
      R(c.bank, kCompare) = guest::Call(ctx, sub_00094740, {o.A(), o.B(), Inline(e, 0)});
      return e + 4;
    case 0xCF77C:
      guest::Write32(objscript::ThreadAt(o.A(), Inline(e, 0)) + 4 * Inline(e, 1), o.B());
      return e + 8;
    case 0xCF992:
      guest::Write32(objscript::EntryAt(o.A(), Inline(e, 0)) + objscript::entry::kInstance, o.B());
      return e + 4;
    case 0xCF6AB: {
      const uint32_t g = o.B();
      for (uint32_t x = 0; x < objscript::Count(g, objscript::group::kEntryCount); ++x) {
        const uint32_t instance =
            guest::Read32(objscript::EntryAt(g, x) + objscript::entry::kInstance);
        guest::Call(ctx, sub_00027710,
                    {guest::Read32(instance + game::model::kInstanceOwnerEntry), kAttachedDraw,
                     Inline(e, 0) & 0xFF, Inline(e, 1) & 0xFF});
      }
      return e + 8;
    }
    case 0xCF4BB:
      SetUpChain(c, o, false);
      return e + 8;
    case 0xCF57D:
      SetUpChain(c, o, true);
      return e + 16;
    case 0xCF474:
      guest::Call(ctx, sub_00072920, {e, o.A(), o.B() | kFlagsFind});
      Pop(c.bank);
      // The name follows the operands; running on at e would run it as code.
      return SkipString(e);
    case 0xCF83D:
      SetResult(c.bank, guest::Call(ctx, sub_000759B0, {e, o.B()}));
      return SkipString(e);
    case 0xCF8B4:
      if (o.B() < 3) guest::Write32(kSharedWords[o.B()], o.A());
      return e;
    case 0xCF923:
      if (o.B() < 3) o.SetA(guest::Read32(kSharedWords[o.B()]));
      return e;
    case 0xCF9D1:
      guest::Write32(os::kEventTarget, os::TargetOf(o.B()));
      guest::Write32(os::kEventCode, Inline(e, 0));
      if (static_cast<int32_t>(Inline(e, 1)) > 0) {
        guest::Call(ctx, sub_0007BF70, {os::kEventMessage, Inline(e, 1)});
      } else {
        guest::Call(ctx, sub_0007BF50, {os::kEventMessage});
      }
      return e + 8;
    case 0xCF1D1:
      return guest::Call(ctx, sub_0008FFD0, {c.env, Half(e), Half(e + 2), o.A(), o.B(), e + 4});
    case 0xCF217:
      guest::Write32(kParameters, o.B());
      return Routine(c, Half(e + 2), 0, e + 4);
    case 0xCF255:
      guest::Write32(kParameters, o.A());
      guest::Write32(kParameters + 4, o.B());
      return Routine(c, Half(e + 2), 0, e + 4);
    case 0xCF2A4: {
      guest::Write32(kParameters, o.A());
      guest::Write32(kParameters + 4, o.B());
      Command second{ctx, c.env, c.bank, e};
      const Operands o2 = Operands::B(second);
      guest::Write32(kParameters + 8, o2.B());
      return Routine(c, Half(o2.end + 2), 0, o2.end + 4);
    }
    case 0xCF70E: {
      const uint32_t value = guest::Read32(kEventValue);
      const bool local = static_cast<int32_t>(guest::Read32(os::kEventCode)) <=
                         static_cast<int32_t>(kGlobalEvents);
      const bool passes = local && o.B() == guest::Read32(os::kEventTarget) &&
                          (value == 0 || (guest::Read8(value + 296) & 2) == 0);
      return passes ? e + 4 : base + Inline(e, 0);
    }
    case 0xCFA4B:
      if (Inline(e, 0) == 0) {
        guest::Call(ctx, sub_0003DA50, {o.B(), 0xFFFFFFFF});
        guest::Call(ctx, sub_00069FB0, {o.B(), 0xFFFFFFFF});
      }
      return e + 4;
    case 0xCF30C:
      EffectAtCharacter(c, o.B(), e);
      return e + 20;
  }
  return e;
}

}  // namespace

GUEST_FUNCTION(000CF1B0) {
  RunFamily(ctx, kFamily, Body);
}

// The name-skipping loop of the resource-load body, entered with esi at a
// word of the name and the family's five saved registers on the stack.
GUEST_FUNCTION(000CF879) {
  ctx.eax = SkipString(ctx.esi);
  ctx.edi = guest::Pop(ctx);
  ctx.esi = guest::Pop(ctx);
  ctx.ebp = guest::Pop(ctx);
  ctx.ebx = guest::Pop(ctx);
  ctx.ecx = guest::Pop(ctx);
  guest::Return(ctx);
}
