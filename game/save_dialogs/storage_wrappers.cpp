// The wrappers through which the dialogs reach the storage units: each runs
// one storage operation, reads the unit's status word afterwards and turns
// the outcome into one message id (0 for success). Also the dialogs' flag
// accessors and the byte sum of save blocks.
#include <span>

#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::save_dialogs;

namespace {

// Results are read as signed because the failure codes tested below are negative, such as -5 and
// -13.
int32_t Unit(X86Context& ctx, X86Function routine, std::initializer_list<uint32_t> args) {
  return static_cast<int32_t>(guest::Call(ctx, routine, args));
}

uint32_t Status(X86Context& ctx, uint32_t u) {
  return static_cast<uint32_t>(Unit(ctx, unit::kStatus, {u}));
}

// Asks the unit to settle in `phase` until it does, at most kSettleTries times.
bool Settled(X86Context& ctx, uint32_t u, uint32_t phase) {
  // Only an answer of 0 counts as settled; the loop has no pause between tries.
  for (int i = 0; i < kSettleTries; ++i)
    if (Unit(ctx, unit::kSettle, {u, phase}) == 0) return true;
  return false;
}

// Phase 1 has to settle before phase 0 is tried; if either runs out of tries, the answer is
// kGeneral.
uint32_t SettleBoth(X86Context& ctx, uint32_t u) {
  if (!Settled(ctx, u, 1)) return message::kGeneral;
  return Settled(ctx, u, 0) ? 0 : message::kGeneral;
}

// For status values that need only phase 0, the second half of SettleBoth.
uint32_t SettleSecond(X86Context& ctx, uint32_t u) {
  return Settled(ctx, u, 0) ? 0 : message::kGeneral;
}

void Answer(X86Context& ctx, uint32_t result) {
  ctx.eax = result;
  guest::Return(ctx);
}

// The position of a body is the case number in the matching switch, so the order here and the case
// labels must stay in step.
constexpr uint32_t kCheckBodies[] = {0xBA54E, 0xBA553, 0xBA55B, 0xBA57A, 0xBA5A4, 0xBA5AC};
constexpr guest::JumpTable kCheckTable{"unit check cases", kCheckCases, kCheckBodies};
constexpr uint32_t kOpenBodies[] = {0xBA65E, 0xBA663, 0xBA687, 0xBA6B4, 0xBA6BC};
constexpr guest::JumpTable kOpenTable{"unit open cases", kOpenCases, kOpenBodies};
constexpr uint32_t kDeleteBodies[] = {0xBA7DE, 0xBA7E8, 0xBA7F2, 0xBA7FC, 0xBA808};
constexpr guest::JumpTable kDeleteTable{"delete result cases", kDeleteCases, kDeleteBodies};

// The unit's flag decides which codes count. With it set, -5 means unformatted and -2 removed;
// with it clear, only -13 is singled out, as a full unit. Thus -5 with the flag clear gives
// kUnitFailed.
uint32_t CheckFailure(X86Context& ctx, uint32_t u, int32_t r) {
  if (Unit(ctx, unit::kFlagBit1, {u}) != 0) {
    if (r == -5) return message::kUnformatted;
    return r == -2 ? message::kRemoved : message::kGeneral;
  }
  return r == -13 ? message::kUnitFull : message::kUnitFailed;
}

}  // namespace

// The argument is the mask of flags to keep, not of those to clear: flags 0x18 with 0xFFFFFFF7
// leave 0x10, which is both stored and answered.
GUEST_FUNCTION(000BA4B0) {
  const uint32_t flags = guest::Read32(kDialogFlags) & guest::Arg(ctx, 0);
  guest::Write32(kDialogFlags, flags);
  Answer(ctx, flags);
}

// Answers the selected bits themselves, not 0 or 1, and leaves the flags unchanged.
GUEST_FUNCTION(000BA4C0) {
  Answer(ctx, guest::Read32(kDialogFlags) & guest::Arg(ctx, 0));
}

// BuildBlock passes the sum's own offset as the length, so the stored sum does not count itself.
GUEST_FUNCTION(000BA4D0) {
  Answer(ctx, ByteSum(guest::Arg(ctx, 0), guest::Arg(ctx, 1)));
}

// Turns the refresh answer round: 1 from the unit gives 0, and anything else gives 1.
GUEST_FUNCTION(000BA4F0) {
  Answer(ctx, Unit(ctx, unit::kRefresh, {guest::Arg(ctx, 0)}) != 1 ? 1 : 0);
}

// An absent unit is answered before the check runs. Otherwise the status word chooses the outcome,
// and the check's own result `r` matters only on the CheckFailure paths. Status values above 12
// lie outside the byte table and must be caught before the lookup.
GUEST_FUNCTION(000BA510) {
  const uint32_t u = guest::Arg(ctx, 0);
  if (Unit(ctx, unit::kAbsent, {u}) == 1) return Answer(ctx, message::kGeneral);
  const int32_t r = Unit(ctx, unit::kCheck, {u});
  const uint32_t status = Status(ctx, u);
  if (status > 12) return Answer(ctx, CheckFailure(ctx, u, r));
  const uint32_t entry = guest::ByteTableEntry(kCheckBytes, status);
  switch (kCheckTable.Case(entry)) {
    case 0:
      return Answer(ctx, 0);
    case 1:
      return Answer(ctx, message::kGeneral);
    case 2:
      return Answer(ctx, SettleBoth(ctx, u));
    case 3:
      return Answer(ctx, SettleSecond(ctx, u));
    case 4:
      return Answer(ctx, message::kDamaged);
    case 5:
      return Answer(ctx, CheckFailure(ctx, u, r));
    default:
      kCheckTable.Trap(ctx, entry);
  }
}

// A unit whose flag is already set is refused before anything is opened. The failure id is worked
// out ahead of the switch because both a status of 16 or more and case 4 use it; -5 is the only
// result that changes it.
GUEST_FUNCTION(000BA620) {
  const uint32_t u = guest::Arg(ctx, 0);
  if (Unit(ctx, unit::kFlagBit1, {u}) != 0) return Answer(ctx, message::kGeneral);
  const int32_t r = Unit(ctx, unit::kOpen, {u});
  const uint32_t status = Status(ctx, u);
  const uint32_t failure = r == -5 ? message::kUnformatted : message::kGeneral;
  if (status >= 16) return Answer(ctx, failure);
  const uint32_t entry = guest::ByteTableEntry(kOpenBytes, status);
  switch (kOpenTable.Case(entry)) {
    case 0:
      return Answer(ctx, 0);
    case 1:
      return Answer(ctx, SettleBoth(ctx, u));
    case 2:
      return Answer(ctx, SettleSecond(ctx, u));
    case 3:
      return Answer(ctx, message::kDamaged);
    case 4:
      return Answer(ctx, failure);
    default:
      kOpenTable.Trap(ctx, entry);
  }
}

// A status of 0 means success whatever `r` holds; the result only tells the failures apart.
GUEST_FUNCTION(000BA700) {
  const uint32_t u = guest::Arg(ctx, 0);
  const int32_t r = Unit(ctx, unit::kFreeSpace, {u});
  if (Status(ctx, u) == 0) return Answer(ctx, 0);
  Answer(ctx, r == -13 ? message::kUnitFull : r == -3 ? message::kGeneral : message::kCreateFailed);
}

// Status 16 and 26 are reported before `r` is looked at. The start-up flow relies on the
// difference: 16 leads it to offer a new save, 26 to the bad-save screen.
GUEST_FUNCTION(000BA740) {
  const uint32_t u = guest::Arg(ctx, 0);
  const int32_t r = Unit(ctx, unit::kPrepare, {u, guest::Arg(ctx, 1), guest::Arg(ctx, 2)});
  switch (Status(ctx, u)) {
    case 0:
      return Answer(ctx, 0);
    case 16:
      return Answer(ctx, message::kNoRoom);
    case 26:
      return Answer(ctx, message::kBadSave);
    default:
      Answer(ctx, r == -13  ? message::kUnitFull
                  : r == -6 ? message::kCreateFailed
                            : message::kGeneral);
  }
}

// Results from -128 to -3 index the byte table as r + 128, so -128 reads entry 0 and -3 entry 125.
// Results outside that range, and those of case 4, are passed on as they are, so callers can
// receive a raw code instead of a message id.
GUEST_FUNCTION(000BA7A0) {
  const uint32_t u = guest::Arg(ctx, 0);
  const int32_t r = Unit(ctx, unit::kCreateSave, {u, guest::Arg(ctx, 1), guest::Arg(ctx, 2)});
  if (Status(ctx, u) == 0) return Answer(ctx, 0);
  if (r < -128 || r > -3) return Answer(ctx, static_cast<uint32_t>(r));
  const uint32_t entry = guest::ByteTableEntry(kDeleteBytes, static_cast<uint32_t>(r + 128));
  switch (kDeleteTable.Case(entry)) {
    case 0:
      return Answer(ctx, message::kGeneral);
    case 1:
      return Answer(ctx, message::kFreeSpaceFailed);
    case 2:
      return Answer(ctx, message::kNoFreeBlock);
    case 3:
      return Answer(ctx, message::kUnformatted);
    case 4:
      return Answer(ctx, static_cast<uint32_t>(r));
    default:
      kDeleteTable.Trap(ctx, entry);
  }
}

// Any status other than 0 after the poll, a busy one included, gives kGeneral.
GUEST_FUNCTION(000BA8B0) {
  const uint32_t u = guest::Arg(ctx, 0);
  Unit(ctx, unit::kPoll, {u});
  Answer(ctx, Status(ctx, u) == 0 ? 0 : message::kGeneral);
}

namespace {

// A read or write of save data: 23 while the unit is still busy with it.
uint32_t Transfer(X86Context& ctx, X86Function routine, uint32_t failure) {
  // The status is read only after the operation has been issued. Status 2 is kept apart from
  // failure so that a caller can tell a running transfer from a broken one, and -5 takes
  // precedence over the caller's own failure id.
  const uint32_t u = guest::Arg(ctx, 0);
  const int32_t r =
      Unit(ctx, routine, {u, guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3), 1});
  switch (Status(ctx, u)) {
    case 0:
      return 0;
    case 2:
      return message::kPending;
    default:
      return r == -5 ? message::kUnformatted : failure;
  }
}

}  // namespace

// Reading and writing share the same status handling and differ in the routine and the failure id.
GUEST_FUNCTION(000BA8D0) {
  Answer(ctx, Transfer(ctx, unit::kRead, message::kReadFailed));
}

// Takes the same four arguments as the read; kPending here means that the write has not finished.
GUEST_FUNCTION(000BA930) {
  Answer(ctx, Transfer(ctx, unit::kWrite, message::kWriteFailed));
}
