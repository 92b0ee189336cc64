// Device set-up with the present parameters, and the display-buffer records
// that the two device-callback steps move through their states: a finished
// buffer is queued, shown, and freed when the next one is shown. Records are
// always searched in index order and the first match wins.
#include "game/debug/debug_print.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

using namespace game::render_device;
using namespace game::render_device::display;

GUEST_DECLARE(00036300);  // both device callback slots to the empty routine
GUEST_DECLARE(000362E0);  // (routine) -> previous first slot
GUEST_DECLARE(000362F0);  // (routine) -> previous second slot

namespace {

constexpr uint32_t kRatePerPeriod = 60;
constexpr uint32_t kAssertFile = 0x140CB4, kAssertText = 0x140CE4, kAssertLine = 553;
constexpr uint32_t kKinds = 3;

uint32_t StateWord(uint32_t k) {
  return Record(k) + 4;
}

// The first record in `state`, or kNoRecord.
uint32_t Find(uint32_t state) {
  for (uint32_t k = 0; k < kRecordCount; ++k) {
    if (guest::Read32(StateWord(k)) == state) return k;
  }
  return kNoRecord;
}

void SetState(uint32_t k, uint32_t state) {
  guest::Write32(StateWord(k), state);
}

void CopyUnit(uint32_t to) {
  uint8_t unit[kUnitBytes];
  guest::ReadBytes(kParams, unit, sizeof unit);
  guest::WriteBytes(to, unit, sizeof unit);
}

void ApplyBlock(X86Context& ctx, uint32_t block, uint32_t surface) {
  guest::Call(ctx, sub_000267D0, {block, surface, 0});
}

void Increment(uint32_t at) {
  guest::Write32(at, guest::Read32(at) + 1);
}

// Continues into a chained callback with the stack as this routine received
// it, or returns.
void Chain(X86Context& ctx, uint32_t slot) {
  if (const uint32_t next = guest::Read32(slot)) return x86_icall(ctx, kernel::g_base, next);
  guest::Return(ctx);
}

}  // namespace

// GfxDeviceInit(block, surface 0, surface 1, surface 2).
GUEST_FUNCTION(00026C70) {
  guest::Call(ctx, sub_00036300);
  uint8_t block[kParamsBytes];
  guest::ReadBytes(guest::Arg(ctx, 0), block, sizeof block);
  guest::WriteBytes(kParams, block, sizeof block);
  for (uint32_t k = 0; k < kRecordCount; ++k) guest::Write32(Record(k), guest::Arg(ctx, 1 + k));
  guest::Write8(kChangeFlag, 0);
  uint32_t count = 0;
  for (uint32_t k = 0; k < kRecordCount; ++k) {
    CopyUnit(Record(k) + 8);
    const bool present = guest::Read32(Record(k)) != 0;
    SetState(k, present ? kFree : kNone);
    count += present ? 1 : 0;
  }
  guest::Write32(kBufferCount, count);
  guest::Write32(kReshow, 0);
  CopyUnit(kPending);
  guest::Call(ctx, sub_000362F0, {0x26A20});
  guest::Call(ctx, sub_000362E0, {0x26B70});
  for (uint32_t at : {kCountChain, kAdvanceChain, kExtraCleared, kExtraArg, kExtraCallback}) {
    guest::Write32(at, 0);
  }
  guest::Write32(kRate, kRatePerPeriod);
  guest::Write32(kFramesShown, 0);
  // With no free record the search names the pending unit's first word.
  const uint32_t first = Find(kFree);
  ApplyBlock(ctx, kParams, guest::Read32(first == kNoRecord ? kPending - 4 : Record(first)));
  guest::Return(ctx);
}

// (60-byte block): the replaceable part of the present parameters.
GUEST_FUNCTION(000269E0) {
  uint8_t part[60];
  guest::ReadBytes(guest::Arg(ctx, 0), part, sizeof part);
  guest::WriteBytes(kParams, part, sizeof part);
  guest::Write8(kChangeFlag, 1);
  guest::Return(ctx);
}

// (option) -> option.
GUEST_FUNCTION(00026A00) {
  ctx.eax = guest::Arg(ctx, 0);
  guest::Write32(kOptionWord, ctx.eax);
  guest::Write8(kChangeFlag, 1);
  guest::Return(ctx);
}

GUEST_FUNCTION(00026790) {
  ctx.eax = guest::Read32(kCountChain);
  guest::Write32(kCountChain, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000267A0) {
  ctx.eax = guest::Read32(kAdvanceChain);
  guest::Write32(kAdvanceChain, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000267B0) {
  guest::Write32(kExtraCleared, 0);
  if (const uint32_t callback = guest::Read32(kExtraCallback)) {
    guest::CallAddress(ctx, callback, {guest::Read32(kExtraArg)});
  }
  guest::Return(ctx);
}

// (block, surface, kind): the block's colour-write, alpha-write and depth
// bytes through the render-state cache.
GUEST_FUNCTION(000267D0) {
  const uint32_t block = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 2);
  guest::Call(ctx, sub_0001F760, {guest::Read8(block + 80)});
  guest::Call(ctx, sub_0001F790, {guest::Read8(block + 81)});
  guest::Call(ctx, sub_0001F630, {guest::Read8(block + 82), 0x203, 1});
  if (kind >= kKinds) guest::Call(ctx, sub_000147D0, {kAssertFile, kAssertLine, kAssertText});
  guest::Return(ctx);
}

// edx state -> eax the first record in it or -1, ecx its state word (the
// pending unit when none).
GUEST_FUNCTION(00026770) {
  const uint32_t k = Find(ctx.edx);
  ctx.eax = k;
  ctx.ecx = k == kNoRecord ? kPending : StateWord(k);
  guest::Return(ctx);
}

// The frame-count step: counts the frames on which a buffer was queued for
// display, per period of 60 steps.
GUEST_FUNCTION(00026A20) {
  if (Find(kQueued) != kNoRecord) {
    Increment(kShownSteps);
  } else if (guest::Read32(kBufferCount) == 1 && guest::Read32(kReshow) == 1) {
    uint32_t k = Find(kShown);
    if (k == kNoRecord) k = Find(kFree);
    // With no record to show again nothing changes.
    if (k != kNoRecord) {
      SetState(k, kReshowing);
      Increment(kShownSteps);
    }
  }
  Increment(kSteps);
  if (guest::Read32(kSteps) == guest::Read32(kRate)) {
    guest::Write32(kFramesShown, guest::Read32(kShownSteps));
    guest::Write32(kShownSteps, 0);
    guest::Write32(kSteps, 0);
  }
  Chain(ctx, kCountChain);
}

// The advance step: a queued buffer becomes shown, the shown one free, and a
// finished one queued; or a re-show request is served.
GUEST_FUNCTION(00026B70) {
  if (const uint32_t queued = Find(kQueued); queued != kNoRecord) {
    if (const uint32_t shown = Find(kShown); shown != kNoRecord) SetState(shown, kFree);
    SetState(queued, kShown);
    if (const uint32_t finished = Find(kFinished); finished != kNoRecord)
      SetState(finished, kQueued);
  } else if (const uint32_t again = Find(kReshowing); again != kNoRecord) {
    ApplyBlock(ctx, kPending, guest::Read32(Record(again)));
    SetState(again, kShown);
    guest::Write32(kReshow, 0);
  }
  Chain(ctx, kAdvanceChain);
}
