// The element's task handler: messages request its end or its restart; each
// frame it plays its track (not while the game is paused, unless the element
// asks to) and draws itself when shown and of some size.
#include "game/frontend/neighbours.h"
#include "game/frontend/ui_anim_element.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend;
using namespace frontend::ui_anim;

namespace {

constexpr uint32_t kStateBytes = 0x8ADBC;
constexpr uint32_t kLastState = 241;
constexpr uint32_t kBodies[] = {0x8ACEB, 0x8ACF5, 0x8AD85, 0x8AD8B, 0x8ADA3};
constexpr guest::JumpTable kStates{"element states", 0x8ADA8, kBodies};
enum { kStart, kRun, kEnd, kEndAlt, kNothing };

bool Shown(uint32_t flags) {
  const uint8_t options = guest::Read8(kOptionBits);
  if ((flags & flag::kNeedsOption04) && !(flags & flag::kIgnoreOption04)) {
    if (!(options & 0x04)) return false;
  } else if (flags & flag::kNeedsOption10) {
    if (!(options & 0x10)) return false;
  }
  return !(flags & flag::kHidden);
}

bool HasSize(uint32_t task) {
  if (Get(task, field::kWidth) != 0 && Get(task, field::kHeight) != 0) return true;
  const double unset = UnsetConstant();
  return guest::ReadF32(task + field::kSpin) != unset &&
         guest::ReadF32(task + field::kSpin2) != unset;
}

void RunFrame(X86Context& ctx, uint32_t task) {
  if (Get(task, field::kTrackCursor) == 0) return;
  const uint32_t flags = Get(task, field::kFlags);
  if (guest::Read16(kPauseWord) == 0 || (flags & flag::kPlaysWhilePaused))
    guest::Call(ctx, sub_00089910, {task});
  // The track may have changed the flags.
  if (Shown(Get(task, field::kFlags)) && HasSize(task))
    guest::Call(ctx, sub_00089680, {}, {.esi = task});
}

void End(X86Context& ctx, uint32_t task) {
  // A slot of 0 means the creator kept no word to clear.
  if (const uint32_t slot = Get(task, field::kSlot)) guest::Write32(slot, 0);
  Set(task, field::kState, kStateDeleted);
  guest::Call(ctx, sub_0007C010, {task});
}

}  // namespace

GUEST_FUNCTION(0008AC80) {
  const uint32_t task = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    uint32_t state = 0;
    if (message & 1) {
      state = kStateEnd;
    } else if (message & 0x40000000) {
      state = kStateEndAlt;
    } else if (message & 0x80000000) {
      state = kStateRunning;
    } else {
      return guest::Return(ctx);
    }
    Set(task, field::kState, state);
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  const uint32_t state = Get(task, field::kState);
  if (state > kLastState) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kStateBytes, state);
  switch (kStates.Case(entry)) {
    case kStart:
      Set(task, field::kState, kStateRunning);
      break;
    case kRun:
      RunFrame(ctx, task);
      break;
    case kEnd:
    case kEndAlt:
      End(ctx, task);
      break;
    case kNothing:
      break;
    default:
      return kStates.Jump(ctx, entry);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
