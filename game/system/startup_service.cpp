/*
 * Sets the texture-stage and blend state, then starts a thread paced by the vertical blank. Blend
 * settings go to the device through Method and are also written to the library's words in guest
 * memory, with bits raised in kStateFlags. The event handle in kServiceEvent joins the two later
 * routines: the blank callback signals it and the thread waits on it, so it is created before
 * either can run.
 */
#include "game/system/startup_service.h"

#include "game/sound/music.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/d3d8/vertical_blank_callback.h"
#include "runtime/hle/xapi/sync_objects.h"

using namespace game::system;

namespace {

constexpr auto kStd = guest::Convention::kStdcall;
constexpr uint32_t kForever = 0xFFFFFFFF;

constexpr uint32_t kBlendEnable = 0x40304;
constexpr uint32_t kBlendSource = 0x40344;
constexpr uint32_t kBlendDestination = 0x40348;
constexpr uint32_t kSourceAlpha = 0x302;
constexpr uint32_t kOneMinusSourceAlpha = 0x303;

void Method(X86Context& ctx, uint32_t word, uint32_t value) {
  guest::CallAddress(ctx, kWriteMethod, {}, {.ecx = word, .edx = value});
}

void Or(uint32_t address, uint32_t bits) {
  guest::Write32(address, guest::Read32(address) | bits);
}

}  // namespace

// eax = the current texture-stage pair (0xFA490 from the start-up).
GUEST_FUNCTION(000DC7C9) {
  // From 0xFA490 in steps of 128 this covers 0xFA490 and 0xFA510 and stops at 0xFA590. The caller
  // has already done the pair at 0xFA410.
  for (uint32_t pair = ctx.eax; pair < kStagePairsEnd; pair += kStagePairStride) {
    guest::Write32(pair - 16, 1);
    guest::Write32(pair, 1);
    Or(kStateFlags, 0x800);
  }
  const uint32_t words[][2] = {{0xFA380, 4}, {0xFA388, 2}, {0xFA38C, 0},
                               {0xFA390, 4}, {0xFA398, 2}, {0xFA39C, 0}};
  for (const auto& w : words) guest::Write32(w[0], w[1]);
  Method(ctx, kBlendEnable, 1);
  guest::Write32(0xFA43C, 1);
  Method(ctx, kBlendSource, kSourceAlpha);
  guest::Write32(0xFA448, kSourceAlpha);
  Method(ctx, kBlendDestination, kOneMinusSourceAlpha);
  guest::Write32(0xFA35C, 2);
  guest::Write32(0xFA360, 2);
  guest::Write32(0xFA44C, kOneMinusSourceAlpha);
  Or(kStateFlags, 1);

  guest::Write32(kBlankCount, 0);
  for (uint32_t word : kClearedWords) guest::Write32(word, 0);
  // The handle is stored before the thread is created, because the thread's first act is to read
  // this word.
  guest::Write32(kServiceEvent, guest::Call(ctx, sub_000DF6BA, {0, 0, 0, 0}, {}, kStd));
  const uint32_t thread =
      guest::Call(ctx, sub_000DFA92, {0, 0, kServiceRoutine, kServiceParameter, 0, 0}, {}, kStd);
  guest::Write32(kServiceThread, thread);
  guest::Call(ctx, sub_000DF867, {thread, kServicePriority}, {}, kStd);
  guest::Call(ctx, sub_000DF8B9, {thread}, {}, kStd);
  // Registered last, so the count is already cleared and the event exists when the first blank
  // arrives.
  ctx.eax = guest::Call(ctx, sub_000EB020, {kBlankCallback}, {}, kStd);
  guest::Return(ctx);
}

// Runs on the runtime's vertical-blank thread: counts and pulses.
GUEST_FUNCTION(000DC890) {
  // Atomic because the count is shared between threads; relaxed is enough, as no other data is
  // published through it.
  __atomic_fetch_add(guest::Word(kBlankCount), 1u, __ATOMIC_RELAXED);
  ctx.eax = guest::Call(ctx, sub_000DF759, {guest::Read32(kServiceEvent)}, {}, kStd);
  guest::Return(ctx);
}

GUEST_FUNCTION(000DC8B0) {
  for (;;) {
    // Waits without a time limit, so a pass runs only after a signal.
    guest::Call(ctx, sub_000DF80F, {guest::Read32(kServiceEvent), kForever}, {}, kStd);
    guest::Call(ctx, sub_000DD550);
  }
}
