// The user-interface animation commands (sub_000D17F0): front-end scripts
// create animation tasks and restart them on a track in the program image,
// set and combine flag words of screen records, fill digit and text fields,
// end a task by its state word, and start or reset the two-dimensional
// system. Nothing ends the thread's turn.
#include "game/frontend/ui_anim_element.h"
#include "game/frontend/ui_anim_task.h"
#include "game/overlay/overlay.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xD180F, 0xD1865, 0xD18C1, 0xD18EE, 0xD191A, 0xD1986,
                                0xD1A01, 0xD1A7C, 0xD1AFD, 0xD1B40, 0xD1B96, 0xD1BC7};
constexpr guest::JumpTable kCases{"user-interface animation commands", 0xD1BD8, kBodies};
constexpr Family kFamily{"user-interface animation", 0xD17F0, 12, &kCases};

namespace task = frontend::ui_anim::field;
constexpr uint32_t kTrackStart = task::kTrackStart, kTrackCursor = task::kTrackCursor,
                   kTrackWait = task::kWait;
constexpr uint32_t kTaskEnded = frontend::ui_anim::kStateEnd;
// The three picture bytes (page, texture, palette) and the text address.
constexpr uint32_t kDigits = task::kPage, kText = task::kText;

// The flag word the inline selector names: +4, +72, +8, or none.
uint32_t FlagField(uint32_t record, uint32_t selector) {
  switch (selector) {
    case 0:
      return record + frontend::ui_anim::field::kFlags;
    case 1:
      return record + frontend::ui_anim::field::kDisplayFlags;
    case 2:
      return record + frontend::ui_anim::field::kChannels;
  }
  return 0;
}

uint32_t Flags(uint32_t body, const Operands& o) {
  const uint32_t field = FlagField(o.A(), guest::Read32(o.end));
  if (field == 0) return o.end + 4;
  const uint32_t old = guest::Read32(field), b = o.B();
  switch (body) {
    case 0xD191A:
      guest::Write32(field, b);
      break;
    case 0xD1986:
      guest::Write32(field, old | b);
      break;
    case 0xD1A01:
      guest::Write32(field, old & b);
      break;
    case 0xD1A7C:
      guest::Write32(field, old & ~b);
      break;
  }
  return o.end + 4;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (body == 0xD1BC7) {
    guest::Call(ctx, sub_000B5AF0);
    return c.ip + 4;
  }
  switch (body) {
    case 0xD180F:
    case 0xD1865:
    case 0xD191A:
    case 0xD1986:
    case 0xD1A01:
    case 0xD1A7C:
      break;
    default: {
      const Operands o = Operands::B(c);
      const uint32_t b = o.B();
      switch (body) {
        case 0xD18C1:
          guest::Write32(b + kTrackCursor, 0);
          return o.end;
        case 0xD18EE:
          guest::Write32(b, kTaskEnded);
          return o.end;
        case 0xD1AFD:
          for (uint32_t i = 0; i < 3; ++i)
            guest::Write8(b + kDigits + i, guest::Read8(o.end + 4 * i));
          return o.end + 12;
        case 0xD1B40:
          guest::Write32(b + kText, o.end);
          return SkipString(o.end);
        case 0xD1B96: {
          const int32_t size = static_cast<int16_t>(guest::Read16(o.b));
          guest::Call(ctx, sub_000BA2B0, {static_cast<uint32_t>(size), 0});
          return o.end;
        }
      }
      return NoCommand(kFamily, c);
    }
  }
  const Operands o = Operands::AB(c);
  const uint32_t track = ImageBase(c.env) + guest::Read32(o.end);
  switch (body) {
    case 0xD180F: {
      const uint32_t task = guest::Call(ctx, sub_0008AEB0, {track, c.env, o.a, o.B()});
      o.SetA(task);
      R(c.bank, kResult) = task;
      return o.end + 4;
    }
    case 0xD1865: {
      const uint32_t task = o.A();
      guest::Write32(task + kTrackStart, track);
      guest::Write32(task + kTrackCursor, track);
      guest::Write32(task + kTrackWait, 0);
      if (o.B() != 0) guest::Call(ctx, sub_00089910, {task});
      return o.end + 4;
    }
  }
  return Flags(body, o);
}

}  // namespace

GUEST_FUNCTION(000D17F0) {
  RunFamily(ctx, kFamily, Body);
}
