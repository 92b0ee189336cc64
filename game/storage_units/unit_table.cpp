// The table's reset, its accessors and the presence refreshes.
#include "game/save_storage/save_storage.h"
#include "game/sound/sound_layer.h"
#include "game/storage_units/storage_units.h"
#include "game/storage_units/unit_steps.h"
#include "runtime/cpu/guest_call.h"

using namespace game::storage_units;

namespace {

void Answer(X86Context& ctx, uint32_t value) {
  ctx.eax = value;
  guest::Return(ctx);
}

uint32_t Unit(const X86Context& ctx) {
  return guest::Arg(ctx, 0);
}

// The presence probe; the sound layer's placeholder, which answers 1.
uint32_t Probe(X86Context& ctx, uint32_t unit) {
  return guest::Call(ctx, sub_000C20E0, {unit});
}

}  // namespace

GUEST_FUNCTION(000BF010) {
  if (guest::Arg(ctx, 0) != 0 && guest::Read32(kSearchHandle) != 0) {
    guest::Call(ctx, sub_00034350);
    // Clearing the handle keeps a second reset from making the call above again for the same
    // search.
    guest::Write32(kSearchHandle, 0);
  }
  for (uint32_t u = 0; u < 2; ++u) {
    Word(kBlockSize, u) = 0;
    Word(kQueryA, u) = 0;
    Word(kStatus, u) = status::kOk;
    Word(kFlags, u) = 0;
    // A failed 16-bit read leaves this same value, so a reader cannot tell it from a unit not read
    // yet.
    guest::Write16(kValue16 + 2 * u, 0xFFFF);
    Word(kResetOnly, u) = 0;
    Word(kOpenHandle, u) = 0xFFFFFFFF;
    // The open sequence gives up with status 7 while this word is 0.
    Word(kBuffer, u) = kDataBuffers[u];
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000BF0B0) {
  const uint32_t u = Unit(ctx);
  const bool present = Probe(ctx, u) == 1;
  // The flags are replaced as a whole, so the open, in-progress and error bits go too; 000BFD90
  // keeps them while the unit is present.
  Word(kFlags, u) = present ? kPresent : 0;
  Word(kStatus, u) = present ? status::kOk : status::kFailed;
  guest::Return(ctx);
}

GUEST_FUNCTION(000BF0F0) {
  Answer(ctx, (Word(kFlags, Unit(ctx)) & kPresent) == 0 ? 1 : 0);
}

GUEST_FUNCTION(000BF110) {
  Answer(ctx, (Word(kFlags, Unit(ctx)) & kOpen) == 0 ? 1 : 0);
}

GUEST_FUNCTION(000BF130) {
  Answer(ctx, (Word(kFlags, Unit(ctx)) & kUnitError) != 0 ? 1 : 0);
}

GUEST_FUNCTION(000BF150) {
  Answer(ctx, Word(kStatus, Unit(ctx)));
}

GUEST_FUNCTION(000BF160) {
  const uint32_t code = guest::Arg(ctx, 1);
  Word(kStatus, Unit(ctx)) = code;
  Answer(ctx, code);
}

GUEST_FUNCTION(000BF170) {
  Answer(ctx, Word(kBlockSize, Unit(ctx)));
}

GUEST_FUNCTION(000BF180) {
  Answer(ctx, EntryRecord(Unit(ctx)));
}

GUEST_FUNCTION(000BFD90) {
  const uint32_t u = Unit(ctx);
  const uint32_t probe = Probe(ctx, u);
  if (probe == 1) {
    Word(kFlags, u) |= kPresent;
    Word(kStatus, u) = status::kOk;
  } else {
    // The close has to come before the flags are cleared, because 000BFD10 reads the in-progress
    // bit to decide whether to poll first. The status it leaves is then overwritten with 1.
    if (Word(kFlags, u) & kOpen) guest::Call(ctx, sub_000BFD10, {u});
    Word(kFlags, u) = 0;
    Word(kStatus, u) = status::kFailed;
  }
  Answer(ctx, probe);
}

// The dialogs store codes 23 and 24 for a unit they are waiting to close.
GUEST_FUNCTION(000BFDF0) {
  const uint32_t u = Unit(ctx);
  const uint32_t s = Word(kStatus, u);
  if ((Word(kFlags, u) & kPresent) == 0 && (s == 23 || s == 24)) {
    // The wait leaves status 0, 1 or 2, so a stored 23 or 24 leads to one close and later calls
    // skip it.
    guest::Call(ctx, sub_000BFD10, {u});
  }
  Answer(ctx, (Word(kFlags, u) & kPresent) == 0 ? 1 : 0);
}
