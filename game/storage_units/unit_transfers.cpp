// The steps that work on an open unit: the open sequence, the open-file step,
// reads and writes, the poll of an operation in progress, the entry step
// and the wait that closes the unit. Which result selects which case of the
// open sequence, the open-file step and the read is the image's switch
// tables' business; the cases are known by their order in each routine.
#include "game/match_setup/neighbours.h"
#include "game/save_storage/save_storage.h"
#include "game/storage_units/storage_units.h"
#include "game/storage_units/unit_steps.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::storage_units;

namespace {

constexpr guest::JumpTable kOpenFileTable =
    guest::JumpTable::Ranked("storage open-file cases", kOpenFileCases, 6, 0xBF440, kOpenFileCases);
// The order matters: each value is the case number CaseOf returns from the table, so moving an
// enumerator would give a result the wrong handling.
enum OpenFileCase { kOpenBusy, kOpen16, kOpenSuccess, kOpen26, kOpenUnitError, kOpenFailed };

constexpr guest::JumpTable kReadTable =
    guest::JumpTable::Ranked("storage read cases", kReadCases, 5, 0xBF7F0, kReadCases);
enum ReadCase { kReadSuccess, kReadBusy, kRead26, kReadUnitError, kReadFailed };

constexpr guest::JumpTable kSequenceTable = guest::JumpTable::Ranked(
    "storage open sequence cases", kSequenceCases, 6, 0xBFB30, kSequenceCases);
enum SequenceCase {
  kSeqSuccess,
  kSeqBusy,
  kSeqAlternativeError,
  kSeqAlternative,
  kSeqFailed,
  kSeqFailedError
};

constexpr int32_t kLowestResult = -15, kLowestSequenceResult = -13;
// The first bit replaces the transfer with a confirmation call. The second keeps trying while the
// module is busy and adds a confirmation pass after a successful transfer.
constexpr uint32_t kSkipTransfer = 0x01, kConfirmAndRetry = 0x02;

void Answer(X86Context& ctx, uint32_t value) {
  ctx.eax = value;
  guest::Return(ctx);
}

// The case a result selects through a byte table indexed from `lowest`;
// results outside [lowest, 0] select `outside`.
int CaseOf(X86Context& ctx, const guest::JumpTable& table, uint32_t bytes, int32_t lowest,
           int32_t r, int outside) {
  if (r < lowest || r > 0) return outside;
  // The lowest result reads byte 0: with -15 as the lowest, -15 gives index 0, -5 gives 10 and 0
  // gives 15.
  return table.CaseOrTrap(ctx, guest::ByteTableEntry(bytes, static_cast<uint32_t>(r - lowest)));
}

// A transfer that starts inside a unit's data buffer must end inside it.
bool RunsPastUnitBuffer(uint32_t start, uint64_t bytes) {
  for (uint32_t buffer : kDataBuffers) {
    if (start >= buffer && start < buffer + kDataBufferBytes) {
      // The buffers lie back to back: 0x9A76C0 + 0xA000 is 0x9B16C0, where the second one starts,
      // and that one ends at 0x9BB6C0, where per-unit words follow. A transfer of 0x100 bytes from
      // 0x9B15C0 just fits; one of 0x101 would reach unit 1's data. The sum is 64-bit, so it
      // cannot wrap.
      return start + bytes > uint64_t{buffer} + kDataBufferBytes;
    }
  }
  return false;
}

// The read's and the write's arguments, sizes in bytes.
struct Transfer {
  uint32_t unit, buffer, bytes, offset, options;
};

Transfer TransferArgs(const X86Context& ctx) {
  const uint32_t u = guest::Arg(ctx, 0);
  // Counts and offsets arrive in blocks, so query B must have filled the block size first; while
  // it is 0, as after the reset, a transfer has 0 bytes. With 0x4000 bytes a block, 2 blocks at
  // offset 1 become 0x8000 bytes at 0x4000.
  const uint32_t block = Word(kBlockSize, u);
  return {u, guest::Arg(ctx, 1), guest::Arg(ctx, 2) * block, guest::Arg(ctx, 3) * block,
          guest::Arg(ctx, 4)};
}

int32_t RunTransfer(X86Context& ctx, const Transfer& t, X86Function routine) {
  if (t.options & kSkipTransfer) {
    return static_cast<int32_t>(guest::Call(ctx, sub_0005A940, {t.unit}));
  }
  return Step(ctx, routine, {OpRecord(t.unit), t.buffer, t.bytes, t.offset, 0});
}

// With the skip option no data moves, so nothing is checked. A refused transfer makes its caller
// answer 0, and status 1 is what marks the refusal.
bool Refused(const Transfer& t, uint64_t start, const char* what) {
  if ((t.options & kSkipTransfer) || !RunsPastUnitBuffer(static_cast<uint32_t>(start), t.bytes)) {
    return false;
  }
  logx::Write(logx::kError, "storage: a %s of %u bytes at %08X would run past unit %u's buffer",
              what, t.bytes, static_cast<uint32_t>(start), t.unit);
  Word(kStatus, t.unit) = status::kFailed;
  return true;
}

}  // namespace

GUEST_FUNCTION(000BF440) {
  const uint32_t u = guest::Arg(ctx, 0), word = guest::Arg(ctx, 1);
  // The loop is written out instead of using Retry because the table decides which results count
  // as busy. A continue starts the next try, while a break only leaves the switch and goes on to
  // the answer below it.
  for (uint32_t left = kTries; left > 0; --left) {
    const int32_t r = Step(ctx, sub_000345D0, {u, word, OpRecord(u)});
    switch (CaseOf(ctx, kOpenFileTable, kOpenFileBytes, kLowestResult, r, kOpenFailed)) {
      case kOpenBusy:
        Word(kStatus, u) = status::kBusy;
        if (left > 1) YieldBetweenTries(ctx);
        continue;
      case kOpen16:
        Word(kStatus, u) = status::kOpenCase16;
        break;
      case kOpenSuccess:
        Word(kOpenHandle, u) = guest::Read32(OpRecord(u) + 4);
        Word(kFlags, u) |= kInProgress;
        Word(kStatus, u) = status::kOk;
        break;
      case kOpen26:
        // The operation counts as in progress, so 000BF6E0 will poll it, but the handle word keeps
        // what it held before.
        Word(kFlags, u) |= kInProgress;
        Word(kStatus, u) = status::kCase26;
        break;
      case kOpenUnitError:
        Word(kFlags, u) |= kInProgress | kUnitError;
        Word(kStatus, u) = status::kFailed;
        break;
      default:
        Word(kStatus, u) = status::kFailed;
        break;
    }
    return Answer(ctx, static_cast<uint32_t>(r));
  }
  Answer(ctx, static_cast<uint32_t>(kStepBusy));
}

GUEST_FUNCTION(000BF6E0) {
  const uint32_t u = guest::Arg(ctx, 0);
  if ((Word(kFlags, u) & kInProgress) == 0) {
    // Status 19 sets this 0 apart from the 0 of a finished poll.
    Word(kStatus, u) = status::kNothingToPoll;
    return Answer(ctx, 0);
  }
  const int32_t r = Retry(ctx, u, [&] { return Step(ctx, sub_00034720, {OpRecord(u)}); });
  if (r == 0) {
    // Only a finished operation gives up its flag and handle; after busy or a failure both stay,
    // and the unit can be polled again.
    Word(kFlags, u) &= ~kInProgress;
    Word(kOpenHandle, u) = 0xFFFFFFFF;
  }
  Settle(u, r);
  Answer(ctx, static_cast<uint32_t>(r));
}

GUEST_FUNCTION(000BF7F0) {
  const Transfer t = TransferArgs(ctx);
  if (t.buffer == 0) {
    Word(kStatus, t.unit) = status::kNoTransferBuffer;
    return Answer(ctx, 0);
  }
  if (Refused(t, t.buffer, "read")) return Answer(ctx, 0);
  for (uint32_t left = kTries; left > 0; --left) {
    const int32_t r = RunTransfer(ctx, t, sub_00034750);
    switch (CaseOf(ctx, kReadTable, kReadBytes, kLowestResult, r, kReadFailed)) {
      case kReadSuccess:
        if ((t.options & kConfirmAndRetry) && !(t.options & kSkipTransfer)) {
          Word(kStatus, t.unit) = status::kOk;
          // The answer stays the transfer's own result even if the confirmation fails; that
          // failure shows only in the status and not in the answer. The write answers with the
          // confirmation's result instead.
          Settle(t.unit, Confirm(ctx, t.unit));
        } else {
          Word(kStatus, t.unit) = status::kOk;
        }
        return Answer(ctx, static_cast<uint32_t>(r));
      case kReadBusy:
        Word(kStatus, t.unit) = status::kBusy;
        // Without the option a busy read is tried once and handed back, leaving the caller to ask
        // again.
        if (!(t.options & kConfirmAndRetry)) return Answer(ctx, static_cast<uint32_t>(r));
        if (left > 1) YieldBetweenTries(ctx);
        continue;
      case kRead26:
        Word(kStatus, t.unit) = status::kCase26;
        return Answer(ctx, status::kCase26);
      case kReadUnitError:
        Word(kFlags, t.unit) |= kUnitError;
        Word(kStatus, t.unit) = status::kFailed;
        return Answer(ctx, static_cast<uint32_t>(r));
      default:
        Word(kStatus, t.unit) = status::kFailed;
        return Answer(ctx, static_cast<uint32_t>(r));
    }
  }
  Answer(ctx, static_cast<uint32_t>(kStepBusy));
}

GUEST_FUNCTION(000BF930) {
  const Transfer t = TransferArgs(ctx);
  if (t.buffer == 0) {
    Word(kStatus, t.unit) = status::kNoTransferBuffer;
    return Answer(ctx, 0);
  }
  // The storage module writes from the buffer at the offset.
  if (Refused(t, uint64_t{t.buffer} + t.offset, "write")) return Answer(ctx, 0);
  int32_t r = kStepBusy;
  for (uint32_t left = kTries; left > 0; --left) {
    r = RunTransfer(ctx, t, sub_00034810);
    if (r != kStepBusy) break;
    Word(kStatus, t.unit) = status::kBusy;
    if (!(t.options & kConfirmAndRetry)) return Answer(ctx, static_cast<uint32_t>(r));
    if (left > 1) YieldBetweenTries(ctx);
  }
  if (r == 0 && (t.options & kConfirmAndRetry) && !(t.options & kSkipTransfer)) {
    Word(kStatus, t.unit) = status::kOk;
    r = Confirm(ctx, t.unit);
  }
  // Transfer and confirmation share r, so a -5 from either sets the error flag.
  if (r == -5) Word(kFlags, t.unit) |= kUnitError;
  Settle(t.unit, r);
  Answer(ctx, static_cast<uint32_t>(r));
}

GUEST_FUNCTION(000BFA30) {
  const uint32_t u = guest::Arg(ctx, 0);
  if ((Word(kFlags, u) & kInProgress) == 0) {
    Word(kStatus, u) = status::kNoEntryOperation;
    return Answer(ctx, 0);
  }
  const int32_t r = Retry(ctx, u, [&] {
    return Step(ctx, sub_000345B0, {u, Word(kOpenHandle, u), EntryRecord(u)});
  });
  Settle(u, r);
  Answer(ctx, static_cast<uint32_t>(r));
}

namespace {

// The alternative path of the open sequence: open, but with status 1 (11 or
// 12 when the block size cannot be read).
void OpenAlternative(X86Context& ctx, uint32_t u) {
  Word(kFlags, u) |= kOpen;
  Query(ctx, u, 0);
  const uint32_t s = Word(kStatus, u);
  // A block size that was read still ends in status 1. A query that failed with 4 becomes 11, and
  // one that stayed busy to the end, status 2, becomes 12.
  Word(kStatus, u) = s == status::kQueryBFailed ? status::kAltQueryB4
                     : s != status::kOk         ? status::kAltQueryB
                                                : status::kFailed;
}

void OpenFully(X86Context& ctx, uint32_t u) {
  Word(kFlags, u) |= kOpen;
  // A failed 16-bit read does not stop the opening: the next query overwrites its status 6, and
  // only the 0xFFFF in the unit's word remains.
  guest::Call(ctx, sub_000BF230, {u});
  Query(ctx, u, 1);
  if (Word(kStatus, u) != status::kOk) {
    // The unit stays flagged open though the query failed, and query B is not asked, so the block
    // size is not refreshed.
    Word(kStatus, u) = status::kOpenQueryA;
    return;
  }
  Query(ctx, u, 0);
  const uint32_t s = Word(kStatus, u);
  if (s == status::kQueryBFailed) {
    Word(kStatus, u) = status::kOpenQueryB4;
  } else if (s != status::kOk) {
    Word(kStatus, u) = status::kOpenQueryB;
  }
}

}  // namespace

GUEST_FUNCTION(000BFB30) {
  const uint32_t u = guest::Arg(ctx, 0);
  const uint32_t buffer = Word(kBuffer, u);
  if (buffer == 0) {
    Word(kFlags, u) &= ~kOpen;
    Word(kStatus, u) = status::kNoBuffer;
    return Answer(ctx, 0);
  }
  bool second = false;
  int32_t r = kStepBusy;
  for (uint32_t left = kTries; left > 0; --left) {
    r = static_cast<int32_t>(
        second ? guest::Call(ctx, sub_0005A940, {u})
               : guest::Call(ctx, sub_0005A940, {u, buffer, Word(kOpenParameters, u), 0}));
    switch (CaseOf(ctx, kSequenceTable, kSequenceBytes, kLowestSequenceResult, r, kSeqFailed)) {
      case kSeqSuccess:
        if (!second) {
          second = true;
          // The continue runs the loop's decrement, so one more than kTries gives the confirmation
          // pass a full kTries; 0x80000000 still fits the unsigned counter.
          left = kTries + 1;
          continue;
        }
        OpenFully(ctx, u);
        break;
      case kSeqBusy:
        Word(kStatus, u) = status::kBusy;
        if (left > 1) YieldBetweenTries(ctx);
        continue;
      case kSeqAlternativeError:
        Word(kFlags, u) |= kUnitError;
        OpenAlternative(ctx, u);
        break;
      case kSeqAlternative:
        OpenAlternative(ctx, u);
        break;
      case kSeqFailedError:
        Word(kFlags, u) |= kUnitError;
        [[fallthrough]];
      default:
        Word(kFlags, u) &= ~kOpen;
        Word(kStatus, u) = status::kFailed;
        break;
    }
    // A break inside the switch leaves only the switch; this one ends the loop for results other
    // than busy or a first-pass success.
    break;
  }
  Answer(ctx, static_cast<uint32_t>(r));
}

GUEST_FUNCTION(000BFD10) {
  const uint32_t u = guest::Arg(ctx, 0);
  // An operation in progress is polled before the unit is closed; the poll's result is ignored and
  // the confirmation follows in any case.
  if (Word(kFlags, u) & kInProgress) guest::Call(ctx, sub_000BF6E0, {u});
  const int32_t r = Confirm(ctx, u);
  // A result of -3 counts as closed just like 0. Other results keep the open flag, with status 1,
  // or 2 when the tries ran out.
  if (r == 0 || r == -3) {
    Word(kFlags, u) &= ~kOpen;
    Word(kStatus, u) = status::kOk;
  } else {
    Settle(u, r);
  }
  guest::Return(ctx);
}
