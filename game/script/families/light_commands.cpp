// The light and resource-item commands (sub_000CB320): load a resource and
// keep its item as the current one, create the lights of a resource's light
// list or one light of four fixed kinds in a slot of an object, place and
// set an object's light, apply a resource item's values, look up an entry
// number, and run the node callbacks over an object's tree or one model
// node. Results go to r19 and r21; nothing ends the thread's turn.
#include "game/item_marks/item_marks.h"
#include "game/lights/lights.h"
#include "game/model/model_instance.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"

GUEST_DECLARE(0005A1F0);  // (a, b): does nothing
GUEST_DECLARE(0005A940);  // (value) -> 0
// The light routines of the match code (game/actors/light_commands.cpp,
// light_fade_slots.cpp).
GUEST_DECLARE(00072640);  // (name, entry, flags) -> first light or 0
GUEST_DECLARE(000723B0);  // () -> lights deleted
GUEST_DECLARE(000723E0);  // the four fixed kinds of light: (0, 0) -> a new light
GUEST_DECLARE(00072420);
GUEST_DECLARE(00072480);
GUEST_DECLARE(000724F0);
GUEST_DECLARE(0004F980);  // (object, light, slot, 0) -> result

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCB349, 0xCB3AB, 0xCB3EF, 0xCB43F, 0xCB4AD, 0xCB500,
                                0xCB550, 0xCB59D, 0xCB5D3, 0xCB60C, 0xCB645, 0xCB68A,
                                0xCB6E8, 0xCB732, 0xCB7B4, 0xCB7F5, 0xCB824, 0xCB853,
                                0xCB88E, 0xCB8C9, 0xCB904, 0xCB779, 0xCB93F, 0xCB971};
constexpr guest::JumpTable kCases{"light commands", 0xCB97C, kBodies};
constexpr Family kFamily{"light", 0xCB320, 50, &kCases, 0xCB9DC, 0xCB971};

// The four fixed kinds of light.
constexpr X86Function kLightKinds[] = {sub_000723E0, sub_00072420, sub_00072480, sub_000724F0};

constexpr uint32_t kScale = 0x1419DC;  // float
constexpr uint32_t kFlagsFind = 1;
constexpr uint32_t kPosition = 16, kLight = 56;  // an object record's words

uint32_t Scaled(X86Context& ctx, uint32_t at) {
  return guest::F(
      (x87::Real(ctx, guest::ReadF32(at)) * x87::Real(ctx, guest::ReadF32(kScale))).f32());
}

bool TakesBOnly(uint32_t body) {
  switch (body) {
    case 0xCB349:
    case 0xCB3EF:
    case 0xCB500:
    case 0xCB68A:
    case 0xCB6E8:
    case 0xCB7F5:
    case 0xCB824:
      return true;
  }
  return false;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const Operands o = TakesBOnly(body) ? Operands::B(c) : Operands::AB(c);
  const uint32_t e = o.end;
  auto result = [&](uint32_t v) { SetResult(c.bank, v); };
  switch (body) {
    case 0xCB349:
      result(guest::Call(ctx, sub_0006F2D0, {e, o.B() | kFlagsFind}));
      return SkipString(e);
    case 0xCB3AB:
      result(guest::Call(ctx, sub_0006F2D0, {o.A(), o.B() | kFlagsFind}));
      return e;
    case 0xCB3EF:
      if (o.B() != 0) {
        guest::Call(ctx, sub_0005A940, {o.B()});
        result(0);
      } else {
        result(guest::Call(ctx, sub_0006F240));
      }
      return e;
    case 0xCB43F:
      result(guest::Call(ctx, sub_00072640, {e, o.A(), o.B() | kFlagsFind}));
      return SkipString(e);
    case 0xCB4AD: {
      const uint32_t flags = Pop(c.bank);
      result(guest::Call(ctx, sub_00072640, {o.A(), o.B(), flags | kFlagsFind}));
      return e;
    }
    case 0xCB500:
      if (o.B() != 0) {
        guest::Call(ctx, sub_0005A940, {o.B()});
        result(0);
      } else {
        result(guest::Call(ctx, sub_000723B0));
      }
      return e;
    case 0xCB550:
    case 0xCB59D:
    case 0xCB5D3:
    case 0xCB60C: {
      const uint32_t kind = body == 0xCB550 ? 0 : body == 0xCB59D ? 1 : body == 0xCB5D3 ? 2 : 3;
      const uint32_t light = guest::Call(ctx, kLightKinds[kind], {0, 0});
      result(guest::Call(ctx, sub_0004F980, {o.A(), light, o.B(), 0}));
      return e;
    }
    case 0xCB645:
      result(guest::Call(ctx, sub_0004F980, {o.A(), 0, o.B(), 0}));
      return e;
    case 0xCB68A: {
      // The scaled position lives in the family's own frame.
      ctx.esp -= 12;
      const uint32_t v = ctx.esp;
      for (uint32_t i = 0; i < 3; ++i)
        guest::Write32(v + 4 * i, Scaled(ctx, o.B() + kPosition + 4 * i));
      guest::Call(ctx, sub_00019630, {o.B() + kLight, v});
      ctx.esp += 12;
      return e;
    }
    case 0xCB6E8:
      guest::Call(ctx, sub_000195B0, {o.B() + kLight, Scaled(ctx, e), guest::Read32(e + 4), 3});
      return e + 8;
    case 0xCB732:
      guest::Call(ctx, sub_00075960,
                  {o.A(), o.B(), static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(e))),
                   static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(e + 2)))});
      return e + 4;
    case 0xCB7B4:
      result(guest::Call(ctx, sub_00075860, {o.A(), o.B()}));
      return e;
    case 0xCB7F5:
      guest::Call(ctx, sub_00075740, {o.B()});
      return e;
    case 0xCB824:
      guest::Call(ctx, sub_00075760, {o.B()});
      return e;
    case 0xCB853:
      guest::Call(ctx, sub_00075780, {o.A(), o.B()});
      return e;
    case 0xCB88E:
      guest::Call(ctx, sub_000757B0, {o.A(), o.B()});
      return e;
    case 0xCB8C9:
      guest::Call(ctx, sub_000757E0, {o.A(), o.B()});
      return e;
    case 0xCB904:
      guest::Call(ctx, sub_00075820, {o.A(), o.B()});
      return e;
    case 0xCB779:
    case 0xCB93F:
      guest::Call(ctx, sub_0005A1F0, {o.A(), o.B()});
      return e;
  }
  return e;
}

}  // namespace

GUEST_FUNCTION(000CB320) {
  RunFamily(ctx, kFamily, Body);
}
