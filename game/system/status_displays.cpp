// The memory diagnostics: the bar record of the engine's memory use that the
// layer's first panel draws, the status report the main modes make when they
// start (a heap integrity check whatever the debug level) and the pool
// report. Their printing is compiled out of the game, so what remains are
// the checks and the queries.
#include "game/classes/class_registry.h"
#include "game/engine/engine_start.h"
#include "game/files/file_cache.h"
#include "game/files/files.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_heap.h"
#include "game/lights/lights.h"
#include "game/pools/fixed_pool.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_values.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_controllers.h"
#include "game/scene/texture_views.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"

using namespace game::system;
using game::render_device::Locals;

namespace {

// Addresses of the colour words, not colours. They are listed one by one because their spacing is
// uneven, and the first also colours the record itself.
constexpr uint32_t kBarColours[4] = {0x9550CC, 0x9550D4, 0x9550D8, 0x9550DC};
constexpr uint32_t kBarScale = 0x144FCC;  // float
constexpr uint32_t kBarLimit = 0x13FD18;  // float
// A shift count: 2 to the power 20 bytes.
constexpr uint32_t kMiB = 20;
constexpr uint32_t kBeforeEngineExtra = 0x80000;

// (pool getter, name text) pairs of the pool report, in order.
constexpr X86Function kPoolGetters[] = {sub_00011020, sub_00015830, sub_00016720, sub_000190B0,
                                        sub_000190C0, sub_0001BE50, sub_0001BE80, sub_0001D980,
                                        sub_0001D990, sub_0001EAC0, sub_0001FFD0, sub_0001FFF0,
                                        sub_0001FFE0};

// Signed, so a stored 0xFFFF reads as -1: it fails the "above 1" tests but still counts as
// non-zero in the status report.
int16_t Level() {
  return static_cast<int16_t>(guest::Read16(kDebugLevel));
}

uint32_t MainArena() {
  return guest::Read32(game::engine_heap::kMainArena);
}

}  // namespace

// Returns the bar record, or 0 when there is nothing to draw. The record and its list sit at fixed
// addresses, so each call overwrites the last result.
GUEST_FUNCTION(000795E0) {
  ctx.eax = 0;
  if (Level() < 2) return guest::Return(ctx);
  const uint32_t record = guest::Call(ctx, sub_00016A40);
  uint32_t region = 0;
  {
    Locals locals(ctx, 16);
    // Cleared first, so region is 0 if the query writes nothing.
    guest::Write32(locals.at(0), 0);
    guest::Call(ctx, sub_0001C2B0, {locals.at(0), 0});
    region = guest::Read32(locals.at(0));
  }
  // Rounds up to whole MiB: 0x3F80000 bytes give 64. The sum is 64-bit so that a size near 4 GiB
  // cannot wrap, and the zero test below protects the division by mib.
  const uint32_t mib = static_cast<uint32_t>((uint64_t{guest::Read32(record)} + 0xFFFFF) >> kMiB);
  if (mib == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  guest::Write32(kBarRecord, kBarList);
  guest::Write32(kBarRecord + 4, 1);
  guest::Write32(kBarRecord + 8, mib);
  guest::Write32(kBarRecord + 12, guest::Read32(kBarColours[0]));
  guest::Write32(kBarRecord + 16, 0xFFFFFFFF);
  guest::Write32(kBarList + 4, 2);
  const uint32_t values[4] = {guest::Read32(game::engine::kTakenBefore) + kBeforeEngineExtra,
                              guest::Read32(game::engine::kTakenAdjustA),
                              guest::Read32(game::engine::kTakenAdjustB),
                              guest::Read32(game::engine::kMainArenaSize) - region};
  const x87::Real scale(ctx, guest::ReadF32(kBarScale));
  const x87::Real limit(ctx, guest::ReadF32(kBarLimit));
  for (uint32_t i = 0; i < 4; ++i) {
    // Each length is its share of the total, scaled and then capped at the limit before it is
    // stored. Keep the multiplication ahead of the division, since the order affects rounding.
    x87::Real length = x87::Real(ctx, values[i]) * scale / x87::Real(ctx, mib);
    if (length > limit) length = limit;
    guest::WriteF32(kBarList + 8 + 8 * i, length.f32());
    guest::Write32(kBarList + 12 + 8 * i, guest::Read32(kBarColours[i]));
  }
  guest::WriteF32(kBarList, 0.0f);
  // Entries are 8 bytes from +8, so the fourth ends at +0x27 and this -1.0 takes the place of a
  // fifth length.
  guest::WriteF32(kBarList + 0x28, -1.0f);
  ctx.eax = kBarRecord;
  guest::Return(ctx);
}

// A non-zero argument runs the report even at debug level 0. The count of tasks is returned in
// either case.
GUEST_FUNCTION(000798B0) {
  const int32_t force = static_cast<int32_t>(guest::Arg(ctx, 0));
  const int32_t level = Level();
  if (force != 0 || level != 0) {
    guest::Call(ctx, sub_00012ED0, {0, 1, 1});
    {
      Locals locals(ctx, 16);
      // The two local words only give the query somewhere to write; they are not read here.
      guest::Call(ctx, sub_0001C2B0, {locals.at(0), locals.at(4)});
    }
    guest::Call(ctx, sub_0001C2E0);
    guest::Call(ctx, sub_0001C310);
    guest::Call(ctx, sub_0001C330);
    guest::Call(ctx, sub_0001C360);
    guest::Call(ctx, sub_00016D00);
    // Tests the debug level alone, so a forced report at level 0 leaves these calls out.
    if (level > 1) {
      guest::Call(ctx, sub_00016A40);
      guest::Call(ctx, sub_00033D40, {MainArena()});
      guest::Call(ctx, sub_00076F60);
    }
    // A non-zero force replaces the level rather than adding to it: force 3 at level 0 makes this
    // call, while force 1 at level 3 does not.
    if ((force != 0 ? force : level) > 2) guest::Call(ctx, sub_0007A170, {game::heap::kGameHeap});
    guest::Call(ctx, sub_00078790, {0});
    game::files::Diagnostic(ctx, {0});
  }
  // Outside the condition above, so it runs at every level. The result is compared as signed, and
  // zero or a negative value skips the two GameHeap calls.
  if (static_cast<int32_t>(guest::Call(ctx, sub_00033D40, {MainArena()})) > 0) {
    guest::Call(ctx, sub_0007A200, {game::heap::kGameHeap});
    guest::Call(ctx, sub_0007A1D0, {game::heap::kGameHeap});
  }
  ctx.eax = guest::Call(ctx, sub_0007C080);
  guest::Return(ctx);
}

GUEST_FUNCTION(00016D00) {
  // Calls each of the 13 getters three times in table order, 39 calls in all, and uses none of the
  // results.
  for (X86Function getter : kPoolGetters)
    for (int i = 0; i < 3; ++i) guest::Call(ctx, getter);
  guest::Return(ctx);
}
