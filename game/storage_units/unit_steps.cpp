// The retry and two-pass rules, the queries and the steps built on them
// alone: the 16-bit read, the prepare step, the free-space check, the start
// of an operation and the plain two-pass steps.
#include "game/storage_units/unit_steps.h"
#include "game/match_setup/neighbours.h"

#include "game/render_device/locals.h"
#include "game/save_storage/save_storage.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/xapi/kernel_call.h"

namespace game::storage_units {

namespace {
constexpr uint32_t kNtYieldExecution = 238;
}  // namespace

void YieldBetweenTries(X86Context& ctx) {
  xapi::CallKernel(ctx, kNtYieldExecution, {});
}

int32_t Step(X86Context& ctx, X86Function routine, std::initializer_list<uint32_t> args) {
  return static_cast<int32_t>(guest::Call(ctx, routine, args));
}

// The status is written only for busy answers. Any other final result leaves it as it was,
// possibly at 2 from an earlier try, so the caller has to store the outcome itself.
int32_t Retry(X86Context& ctx, uint32_t unit, const std::function<int32_t()>& step) {
  int32_t r = kStepBusy;
  for (uint32_t left = kTries; left > 0; --left) {
    r = step();
    if (r != kStepBusy) return r;
    Word(kStatus, unit) = status::kBusy;
    if (left > 1) YieldBetweenTries(ctx);
  }
  return r;
}

int32_t Confirm(X86Context& ctx, uint32_t unit) {
  return Retry(ctx, unit,
               [&] { return static_cast<int32_t>(guest::Call(ctx, sub_0005A940, {unit})); });
}

// A first pass that fails skips the confirmation and leaves the status untouched. The result does
// not tell which pass ended the step, so callers treat both alike and finish with Settle.
int32_t TwoPass(X86Context& ctx, uint32_t unit, const std::function<int32_t()>& first) {
  const int32_t r = Retry(ctx, unit, first);
  if (r != 0) return r;
  Word(kStatus, unit) = status::kOk;
  return Confirm(ctx, unit);
}

// Busy writes nothing and counts on a retry loop having stored 2 already, so this must follow such
// a loop.
void Settle(uint32_t unit, int32_t result) {
  if (result == 0) {
    Word(kStatus, unit) = status::kOk;
  } else if (result != kStepBusy) {
    Word(kStatus, unit) = status::kFailed;
  }
}

// Callers judge the query by the status, which separates the endings: 0 for success, 3 or 4 for a
// failure of query A or B, 2 when the tries ran out on busy.
int32_t Query(X86Context& ctx, uint32_t unit, uint32_t selector) {
  const uint32_t word = QueryWord(unit, selector);
  const int32_t r = Retry(ctx, unit, [&] {
    return Step(ctx, selector != 0 ? sub_00034540 : sub_00034590, {unit, word});
  });
  if (r == 0) {
    Word(kStatus, unit) = status::kOk;
  } else if (r != kStepBusy) {
    Word(kStatus, unit) = selector != 0 ? status::kQueryAFailed : status::kQueryBFailed;
  }
  return r;
}

}  // namespace game::storage_units

using namespace game::storage_units;
using game::render_device::Locals;

namespace {

void Answer(X86Context& ctx, uint32_t value) {
  ctx.eax = value;
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(000BF190) {
  const uint32_t u = guest::Arg(ctx, 0), selector = guest::Arg(ctx, 1);
  Query(ctx, u, selector);
  // The word is read back whatever the query's outcome, so a caller must check the status before
  // using the value.
  Answer(ctx, guest::Read32(QueryWord(u, selector)));
}

// The retry loop of the query with a non-zero selector; the game enters it
// with the routine's own arguments on the stack.
GUEST_FUNCTION(000BF1AD) {
  const uint32_t u = guest::Arg(ctx, 0);
  Query(ctx, u, 1);
  Answer(ctx, guest::Read32(QueryWord(u, 1)));
}

GUEST_FUNCTION(000BF230) {
  const uint32_t u = guest::Arg(ctx, 0);
  const uint32_t word = kValue16 + 2 * u;
  const int32_t r = Retry(ctx, u, [&] { return Step(ctx, sub_00034530, {u, word}); });
  if (r == 0) {
    Word(kStatus, u) = status::kOk;
    return Answer(ctx, guest::Read16(word));
  }
  // Anything but 0 ends here, busy after the last try included, so status 6 replaces the 2 that
  // Retry stored.
  guest::Write16(word, 0xFFFF);
  Word(kStatus, u) = status::kReadFailed;
  Answer(ctx, 0xFFFF);
}

// Runs the module step, its confirmation, query A and query B in that order and stops at the first
// failure. The status tells where: 1 or 2 for the first two, 13 for query A, 14 or 15 for query B.
GUEST_FUNCTION(000BF2A0) {
  const uint32_t u = guest::Arg(ctx, 0);
  int32_t r = Retry(ctx, u, [&] { return Step(ctx, sub_00034480, {u, 0}); });
  if (r == 0) {
    Word(kFlags, u) &= ~kUnitError;
    Word(kStatus, u) = status::kOk;
    r = Confirm(ctx, u);
  }
  if (r != 0) {
    if (r == -5) Word(kFlags, u) |= kUnitError;
    Settle(u, r);
    return Answer(ctx, static_cast<uint32_t>(r));
  }
  r = Query(ctx, u, 1);
  if (Word(kStatus, u) != status::kOk) {
    Word(kStatus, u) = status::kPrepareQueryA;
    return Answer(ctx, static_cast<uint32_t>(r));
  }
  r = Query(ctx, u, 0);
  const uint32_t s = Word(kStatus, u);
  if (s != status::kOk) {
    // Query leaves 4 for a definite failure, which becomes 14; the other value possible here is 2,
    // busy to the end, which becomes 15.
    Word(kStatus, u) =
        s == status::kQueryBFailed ? status::kPrepareQueryB4 : status::kPrepareQueryB;
    return Answer(ctx, static_cast<uint32_t>(r));
  }
  Word(kFlags, u) &= ~kUnitError;
  Answer(ctx, 0);
}

GUEST_FUNCTION(000BF3B0) {
  const uint32_t u = guest::Arg(ctx, 0);
  const int32_t r = TwoPass(ctx, u, [&] { return Step(ctx, sub_00034480, {u, 0}); });
  if (r == -6) Word(kFlags, u) |= kUnitError;
  Settle(u, r);
  Answer(ctx, static_cast<uint32_t>(r));
}

// The answer is the module step's result, so it is 0 even when room is lacking. Whether the blocks
// suffice shows only in the status, 17 or 18, and in the no-space flag.
GUEST_FUNCTION(000BF540) {
  const uint32_t u = guest::Arg(ctx, 0), needed = guest::Arg(ctx, 1);
  Locals locals(ctx, 8);
  const uint32_t free_blocks = locals.at(0), unit_flag = locals.at(4);
  guest::Write32(free_blocks, 0);
  guest::Write32(unit_flag, 0);
  const int32_t r = Retry(ctx, u, [&] {
    return Step(ctx, sub_000344A0, {u, free_blocks, unit_flag});
  });
  if (r != 0) {
    if (r == -6) Word(kFlags, u) |= kUnitError;
    Settle(u, r);
  } else if (static_cast<int32_t>(guest::Read32(unit_flag)) <= 0) {
    Word(kFlags, u) |= kNoSpace;
    Word(kStatus, u) = status::kNoRoom;
  } else if (guest::Read32(free_blocks) >= needed) {
    // An exact fit passes: 5 free blocks satisfy a need of 5, while a need of 6 gives 18.
    Word(kStatus, u) = status::kOk;
  } else {
    Word(kFlags, u) |= kNoSpace;
    Word(kStatus, u) = status::kTooFewBlocks;
  }
  Answer(ctx, static_cast<uint32_t>(r));
}

GUEST_FUNCTION(000BF610) {
  // The block count (argument 2) sizes nothing here: the storage's create
  // takes (unit, name, record, callback) and the file grows by the writes
  // that follow. Handing it the byte count as well would put the count
  // where the record goes and make the record the completion callback.
  const uint32_t u = guest::Arg(ctx, 0), word = guest::Arg(ctx, 1);
  const int32_t r = TwoPass(ctx, u, [&] {
    return Step(ctx, sub_00034880, {u, word, OpRecord(u), 0});
  });
  if (r == 0) {
    // The handle is taken only after both passes succeed, and the flag then lets 000BF6E0 poll the
    // record and 000BFA30 step through entries.
    Word(kOpenHandle, u) = guest::Read32(OpRecord(u) + 4);
    Word(kFlags, u) |= kInProgress;
  } else if (r == -5) {
    Word(kFlags, u) |= kUnitError;
  }
  Settle(u, r);
  Answer(ctx, static_cast<uint32_t>(r));
}

GUEST_FUNCTION(000BF770) {
  const uint32_t u = guest::Arg(ctx, 0), word = guest::Arg(ctx, 1);
  const int32_t r = TwoPass(ctx, u, [&] { return Step(ctx, sub_000343D0, {u, word, 0}); });
  Settle(u, r);
  Answer(ctx, static_cast<uint32_t>(r));
}

GUEST_FUNCTION(000BFAA0) {
  const uint32_t u = guest::Arg(ctx, 0);
  const int32_t r = TwoPass(ctx, u, [&] {
    // The handle is the one 000BF440 or 000BF610 stored; after a reset or a finished poll it is
    // 0xFFFFFFFF.
    return Step(ctx, sub_000346C0, {u, Word(kOpenHandle, u), EntryRecord(u), 0});
  });
  Settle(u, r);
  Answer(ctx, static_cast<uint32_t>(r));
}
