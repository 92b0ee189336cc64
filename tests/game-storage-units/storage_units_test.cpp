// The storage-unit table: reset, presence, the retry and two-pass rules, the
// queries, the open sequence, reads and writes, over a storage module whose
// every step answers from a script.
#include <deque>
#include <map>
#include <vector>

#include "game/storage_units/storage_units.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

// Routine 0x5A940 is replaced at run time through harness::StandIn, while the other storage steps
// are defined outright by FAKE_STEP. Both kinds end in Scripted, so one script and one call log
// cover the whole module: a test queues answers, calls a unit-table routine, then checks status,
// flags and arguments.
STAND_IN_ROUTINE(0005A940)

namespace {

using namespace game::storage_units;

// One scripted storage module: each routine answers its queued results in
// turn, then 0; out words are filled from `outs` by argument position.
struct Module {
  // Keyed by routine address. Answers are used up from the front; those left over stay queued
  // until Script replaces them, so clearing `calls` does not clear a script.
  std::map<uint32_t, std::deque<int32_t>> results;
  std::map<uint32_t, std::vector<std::vector<uint32_t>>> calls;
  // Not used up: the value is written on every call, a failing or busy one included. The argument
  // number must be below the count the routine's fake records, because it indexes that call's
  // vector.
  std::map<uint32_t, std::map<int, uint32_t>> outs;  // routine -> argument -> value written
  std::vector<uint32_t> statuses_seen;               // unit 0's status at each call
  uint32_t probe = 1;
};
Module g_module;

void Scripted(X86Context& ctx, uint32_t routine, int arg_count) {
  std::vector<uint32_t> args;
  for (int i = 0; i < arg_count; ++i) args.push_back(guest::Arg(ctx, i));
  g_module.calls[routine].push_back(args);
  // Taken before the answer goes back, so it shows the status the code under test had set when it
  // made the call, not the one that follows from the result.
  g_module.statuses_seen.push_back(Word(kStatus, 0));
  for (auto [arg, value] : g_module.outs[routine]) guest::Write32(args[arg], value);
  int32_t r = 0;
  auto& queue = g_module.results[routine];
  // An empty queue means 0, the success answer, so a test scripts only the steps that should fail
  // or be busy.
  if (!queue.empty()) {
    r = queue.front();
    queue.pop_front();
  }
  ctx.eax = static_cast<uint32_t>(r);
  guest::Return(ctx);
}

int Calls(uint32_t routine) {
  return static_cast<int>(g_module.calls[routine].size());
}

}  // namespace

// ADDR is pasted into both the function name and the key: FAKE_STEP(00034720, 1) defines
// sub_00034720 and logs under 0x34720. ARGS is the number of stack words to record.
#define FAKE_STEP(ADDR, ARGS)                             \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Scripted(ctx, 0x##ADDR, ARGS);                        \
  }
FAKE_STEP(00034350, 0)
FAKE_STEP(000343D0, 3)
FAKE_STEP(00034480, 2)
FAKE_STEP(000344A0, 3)
FAKE_STEP(00034530, 2)
FAKE_STEP(00034540, 2)
FAKE_STEP(00034590, 2)
FAKE_STEP(000345B0, 3)
FAKE_STEP(000345D0, 3)
FAKE_STEP(000346C0, 4)
FAKE_STEP(00034720, 1)
FAKE_STEP(00034750, 5)
FAKE_STEP(00034810, 5)
FAKE_STEP(00034880, 4)

extern "C" void sub_000C20E0(X86Context& ctx, uint8_t*) {
  g_module.calls[0xC20E0].push_back({guest::Arg(ctx, 0)});
  ctx.eax = g_module.probe;
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kConfirmRoutine = 0x5A940;

// Writes a switch of the image: `cases` jump-table entries at ascending
// addresses inside the routine's code, and a byte table that maps each
// result from `lowest` to 0 onto the case `pick` names.
void WriteSwitch(uint32_t cases, uint32_t bytes, uint32_t code, int count, int32_t lowest,
                 int (*pick)(int32_t)) {
  for (int i = 0; i < count; ++i) guest::Write32(cases + 4 * i, code + 0x10 * (i + 1));
  // The byte index is the result minus `lowest`: with -15, result -5 is byte 10 and result 0 is
  // byte 15. Results outside that range have no byte.
  for (int32_t r = lowest; r <= 0; ++r) guest::Write8(bytes + (r - lowest), pick(r));
}

class StorageUnits : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_module = Module{};
    harness::StandIn(kConfirmRoutine,
                     [](X86Context& ctx, uint8_t*) { Scripted(ctx, kConfirmRoutine, 4); });
    // Open-file cases: busy, 16, success, 26, unit error, failure.
    WriteSwitch(kOpenFileCases, kOpenFileBytes, 0xBF440, 6, -15, [](int32_t r) {
      return r == -1 ? 0 : r == -2 ? 1 : r == 0 ? 2 : r == -3 ? 3 : r == -5 ? 4 : 5;
    });
    // Read cases: success, busy, 26, unit error, failure.
    WriteSwitch(kReadCases, kReadBytes, 0xBF7F0, 5, -15, [](int32_t r) {
      return r == 0 ? 0 : r == -1 ? 1 : r == -2 ? 2 : r == -5 ? 3 : 4;
    });
    // Open sequence: success, busy, alternative with error, alternative,
    // failure, failure with error.
    WriteSwitch(kSequenceCases, kSequenceBytes, 0xBFB30, 6, -13, [](int32_t r) {
      return r == 0 ? 0 : r == -1 ? 1 : r == -6 ? 2 : r == -7 ? 3 : r == -5 ? 5 : 4;
    });
    CallCdecl(sub_000BF010, {0});
  }

  uint32_t Status(uint32_t u = 0) { return Word(kStatus, u); }
  uint32_t Flags(uint32_t u = 0) { return Word(kFlags, u); }
  // Replaces the queue, so answers an earlier case did not use cannot reach the next one.
  void Script(uint32_t routine, std::initializer_list<int32_t> results) {
    g_module.results[routine] = results;
  }
};

TEST_F(StorageUnits, ResetSetsEveryUnitBackAndClosesAnOpenSearchOnlyWhenAsked) {
  for (uint32_t u = 0; u < 2; ++u) {
    Word(kFlags, u) = 0x1F;
    Word(kStatus, u) = 9;
    Word(kOpenHandle, u) = 5;
    Word(kBuffer, u) = 0;
  }
  guest::Write32(kSearchHandle, 0x1234);
  CallCdecl(sub_000BF010, {0});
  EXPECT_EQ(Calls(0x34350), 0);
  EXPECT_EQ(guest::Read32(kSearchHandle), 0x1234u);
  CallCdecl(sub_000BF010, {1});
  EXPECT_EQ(Calls(0x34350), 1);
  EXPECT_EQ(guest::Read32(kSearchHandle), 0u);
  for (uint32_t u = 0; u < 2; ++u) {
    EXPECT_EQ(Flags(u), 0u);
    EXPECT_EQ(Status(u), 0u);
    EXPECT_EQ(CallCdecl(sub_000BF170, {u}), 0u);
    EXPECT_EQ(guest::Read16(kValue16 + 2 * u), 0xFFFF);
    EXPECT_EQ(Word(kOpenHandle, u), 0xFFFFFFFFu);
    EXPECT_EQ(Word(kBuffer, u), kDataBuffers[u]);
  }
}

TEST_F(StorageUnits, PresenceRefreshes) {
  CallCdecl(sub_000BF0B0, {1});
  EXPECT_EQ(CallCdecl(sub_000BF0F0, {1}), 0u);  // present
  EXPECT_EQ(CallCdecl(sub_000BF110, {1}), 1u);  // not open
  EXPECT_EQ(Status(1), 0u);

  g_module.probe = 0;
  CallCdecl(sub_000BF0B0, {1});
  EXPECT_EQ(Flags(1), 0u);
  EXPECT_EQ(Status(1), 1u);

  // A unit that went away while open is closed first.
  Word(kFlags, 0) = kPresent | kOpen | kInProgress;
  EXPECT_EQ(CallCdecl(sub_000BFD90, {0}), 0u);
  EXPECT_EQ(Calls(0x34720), 1);  // the operation in progress was polled
  EXPECT_EQ(Calls(kConfirmRoutine), 1);
  EXPECT_EQ(Flags(), 0u);
  EXPECT_EQ(Status(), 1u);
}

// The wait needs both conditions: kPresent clear and status 23. Status 23 with kPresent set
// returns 0 at once, and status 22 on the absent unit adds no confirmation, so the count stays at
// 1.
TEST_F(StorageUnits, ThePresenceTestWaitsOnlyForAnAbsentUnitTheDialogsAreClosing) {
  Word(kFlags, 0) = kPresent;
  Word(kStatus, 0) = 23;
  EXPECT_EQ(CallCdecl(sub_000BFDF0, {0}), 0u);
  EXPECT_EQ(Calls(kConfirmRoutine), 0);
  Word(kFlags, 0) = kOpen;
  EXPECT_EQ(CallCdecl(sub_000BFDF0, {0}), 1u);
  EXPECT_EQ(Calls(kConfirmRoutine), 1);
  EXPECT_EQ(Flags(), 0u);  // the wait closed it
  Word(kStatus, 0) = 22;
  CallCdecl(sub_000BFDF0, {0});
  EXPECT_EQ(Calls(kConfirmRoutine), 1);
}

TEST_F(StorageUnits, ABusyStepIsRetriedWithStatusTwoUntilItAnswers) {
  Script(0x34530, {-1, -1, -1, 0});
  g_module.outs[0x34530] = {{1, 0x42}};
  EXPECT_EQ(CallCdecl(sub_000BF230, {0}), 0x42u);
  EXPECT_EQ(Calls(0x34530), 4);
  // The first call sees the old status 0; status 2 appears only after the first busy answer and is
  // back to 0 at the end.
  EXPECT_EQ(g_module.statuses_seen, (std::vector<uint32_t>{0, 2, 2, 2}));
  EXPECT_EQ(Status(), 0u);

  Script(0x34530, {-7});
  // The fake still wrote 0x42 here, but on failure the routine drops it and both stores and
  // returns 0xFFFF.
  EXPECT_EQ(CallCdecl(sub_000BF230, {0}), 0xFFFFu);
  EXPECT_EQ(guest::Read16(kValue16), 0xFFFF);
  EXPECT_EQ(Status(), 6u);
}

TEST_F(StorageUnits, FreeSpaceCheck) {
  struct Case {
    int32_t result;
    uint32_t unit_flag, free_blocks, needed, status, flags;
  };
  // Equal is enough: 10 free for 10 needed passes and 9 gives status 18. A zero unit flag gives 17
  // even with 50 free. Result -6 also sets kUnitError, -9 does not.
  const Case cases[] = {
      {0, 1, 9, 10, 18, kNoSpace},    {0, 1, 10, 10, 0, 0},  {0, 0, 50, 10, 17, kNoSpace},
      {-6, 1, 50, 10, 1, kUnitError}, {-9, 1, 50, 10, 1, 0},
  };
  for (const Case& c : cases) {
    Word(kFlags, 0) = 0;
    Script(0x344A0, {c.result});
    g_module.outs[0x344A0] = {{1, c.free_blocks}, {2, c.unit_flag}};
    CallCdecl(sub_000BF540, {0, c.needed});
    EXPECT_EQ(Status(), c.status) << c.free_blocks << " free, " << c.needed << " needed";
    EXPECT_EQ(Flags(), c.flags);
  }
}

// Without kInProgress neither step reaches the storage module; each leaves its own status, 19 for
// the poll and 21 for the entry.
TEST_F(StorageUnits, PollAndEntryStepsNeedAnOperationInProgress) {
  EXPECT_EQ(CallCdecl(sub_000BF6E0, {0}), 0u);
  EXPECT_EQ(Status(), 19u);
  CallCdecl(sub_000BFA30, {0});
  EXPECT_EQ(Status(), 21u);
  EXPECT_EQ(Calls(0x34720) + Calls(0x345B0), 0);

  // An operation started: its handle is the open handle until the poll.
  Word(kBlockSize, 0) = 0x4000;
  // The second word of the operation record is the handle; the start step copies it to
  // kOpenHandle, and the entry step later passes it on.
  guest::Write32(OpRecord(0) + 4, 0x77);
  CallCdecl(sub_000BF610, {0, 0x300, 3});
  EXPECT_EQ(g_module.calls[0x34880][0], (std::vector<uint32_t>{0, 0x300, OpRecord(0), 0}));
  EXPECT_EQ(Word(kOpenHandle, 0), 0x77u);
  EXPECT_EQ(Flags(), kInProgress);
  CallCdecl(sub_000BFA30, {0});
  EXPECT_EQ(g_module.calls[0x345B0][0], (std::vector<uint32_t>{0, 0x77, EntryRecord(0)}));
  EXPECT_EQ(CallCdecl(sub_000BF6E0, {0}), 0u);
  EXPECT_EQ(Flags(), 0u);
  EXPECT_EQ(Word(kOpenHandle, 0), 0xFFFFFFFFu);
}

TEST_F(StorageUnits, ReadCases) {
  const uint32_t buffer = kDataBuffers[1];
  Word(kBlockSize, 1) = 0x200;
  // The null buffer is turned down with status 20 before any transfer.
  EXPECT_EQ(CallCdecl(sub_000BF7F0, {1, 0, 1, 0, 2}), 0u);
  EXPECT_EQ(Status(1), 20u);

  // Option 1 runs no transfer, only the confirmation.
  CallCdecl(sub_000BF7F0, {1, buffer, 1, 0, 1});
  EXPECT_EQ(Calls(0x34750), 0);
  EXPECT_EQ(Calls(kConfirmRoutine), 1);
  EXPECT_EQ(Status(1), 0u);

  struct Case {
    std::initializer_list<int32_t> results;
    uint32_t options, result, status, flags;
    int transfers, confirms;
  };
  // With options 2, {-1, -1, 0} runs three transfers and one confirmation; with 0, a single -1
  // returns at once and leaves status 2. Result -2 is returned as 26, while the other failures
  // come back unchanged. -128 lies below the table's -15 and must still end as a plain failure.
  const Case cases[] = {
      {{0}, 0, 0, 0, 0, 1, 0},           {{0}, 2, 0, 0, 0, 1, 1},  // confirmed after the transfer
      {{-1}, 0, 0xFFFFFFFF, 2, 0, 1, 0},                           // busy without option 2: one try
      {{-1, -1, 0}, 2, 0, 0, 0, 3, 1},                             // with it, retried
      {{-2}, 0, 26, 26, 0, 1, 0},        {{-5}, 0, 0xFFFFFFFB, 1, kUnitError, 1, 0},
      {{-9}, 0, 0xFFFFFFF7, 1, 0, 1, 0}, {{-128}, 0, 0xFFFFFF80, 1, 0, 1, 0},  // outside the table
  };
  for (const Case& c : cases) {
    g_module.calls.clear();
    Word(kFlags, 1) = 0;
    Script(0x34750, c.results);
    EXPECT_EQ(CallCdecl(sub_000BF7F0, {1, buffer, 4, 2, c.options}), c.result);
    EXPECT_EQ(Status(1), c.status);
    EXPECT_EQ(Flags(1), c.flags);
    EXPECT_EQ(Calls(0x34750), c.transfers);
    EXPECT_EQ(Calls(kConfirmRoutine), c.confirms);
  }
  // `calls` was cleared for each case, so this is the last case's transfer: 4 blocks of 0x200
  // become 0x800 bytes, and start block 2 becomes offset 0x400.
  EXPECT_EQ(g_module.calls[0x34750][0],
            (std::vector<uint32_t>{OpRecord(1), buffer, 4 * 0x200, 2 * 0x200, 0}));
}

TEST_F(StorageUnits, WriteResults) {
  Word(kBlockSize, 0) = 0x200;
  Script(0x34810, {-5});
  CallCdecl(sub_000BF930, {0, kDataBuffers[0], 1, 0, 0});
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Flags(), kUnitError);
  Script(0x34810, {-1, 0});
  Script(kConfirmRoutine, {-1, -4});
  CallCdecl(sub_000BF930, {0, kDataBuffers[0], 1, 0, 2});
  // One transfer from the first write plus two from this one, since the log is not cleared between
  // them. The confirmation is retried on -1 as well, and its -4 overrides the good transfer.
  EXPECT_EQ(Calls(0x34810), 3);
  EXPECT_EQ(Calls(kConfirmRoutine), 2);
  EXPECT_EQ(Status(), 1u);  // the confirmation failed
}

// The bound is 0xA000 bytes from the buffer start. The read of 2 blocks of 0x1000 at 0x9000 would
// end at 0xB000 and is refused, while at 0x8000 it ends exactly at 0xA000. For the write the start
// block counts too: 9 blocks plus 2 again make 0xB000.
TEST_F(StorageUnits, ATransferPastAUnitsBufferIsRefused) {
  Word(kBlockSize, 0) = 0x1000;
  CallCdecl(sub_000BF7F0, {0, kDataBuffers[0] + 0x9000, 2, 0, 0});
  EXPECT_EQ(Status(), 1u);
  CallCdecl(sub_000BF930, {0, kDataBuffers[0], 2, 9, 0});
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Calls(0x34750) + Calls(0x34810), 0);
  EXPECT_NE(harness::LogText().find("would run past unit 0's buffer"), std::string::npos);
  // Exactly to the end is fine.
  CallCdecl(sub_000BF7F0, {0, kDataBuffers[0] + 0x8000, 2, 0, 0});
  EXPECT_EQ(Calls(0x34750), 1);
  EXPECT_EQ(Status(), 0u);
}

TEST_F(StorageUnits, OpenFileStep) {
  struct Case {
    std::initializer_list<int32_t> results;
    uint32_t status, flags, handle;
  };
  guest::Write32(OpRecord(0) + 4, 0x99);
  // Only result 0 copies the handle from the operation record. -3 and -5 still set kInProgress
  // without one, and 3 lies above the table's top entry and ends as a failure.
  const Case cases[] = {
      {{-1, 0}, 0, kInProgress, 0x99},
      {{-2}, 16, 0, 0xFFFFFFFF},
      {{-3}, 26, kInProgress, 0xFFFFFFFF},
      {{-5}, 1, kInProgress | kUnitError, 0xFFFFFFFF},
      {{-4}, 1, 0, 0xFFFFFFFF},
      {{3}, 1, 0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    Word(kFlags, 0) = 0;
    Word(kOpenHandle, 0) = 0xFFFFFFFF;
    Script(0x345D0, c.results);
    CallCdecl(sub_000BF440, {0, 0x1234});
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Flags(), c.flags);
    EXPECT_EQ(Word(kOpenHandle, 0), c.handle);
  }
}

TEST_F(StorageUnits, OpenSequence) {
  Word(kBuffer, 1) = 0;
  EXPECT_EQ(CallCdecl(sub_000BFB30, {1}), 0u);
  EXPECT_EQ(Status(1), 7u);

  struct Case {
    std::initializer_list<int32_t> confirms, query_a, query_b;
    uint32_t status, flags;
  };
  // kOpen is set before each case, so the last three also show that a failed open clears it,
  // whereas a failing query keeps the unit open. After -7, a failure of query B gives 11 rather
  // than 9.
  const Case cases[] = {
      {{0, -1, 0}, {0}, {0}, 0, kOpen},
      {{0, 0}, {-9}, {0}, 8, kOpen},
      {{0, 0}, {0}, {-9}, 9, kOpen},  // query B failing leaves status 4
      {{-6}, {}, {0}, 1, kOpen | kUnitError},
      {{-7}, {}, {-9}, 11, kOpen},
      {{-5}, {}, {}, 1, kUnitError},
      {{-12}, {}, {}, 1, 0},
      {{-100}, {}, {}, 1, 0},
  };
  for (const Case& c : cases) {
    g_module.calls.clear();
    Word(kFlags, 0) = kOpen;
    Script(kConfirmRoutine, c.confirms);
    Script(0x34540, c.query_a);
    Script(0x34590, c.query_b);
    CallCdecl(sub_000BFB30, {0});
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Flags(), c.flags);
  }
  guest::Write32(kOpenParameters, 0x55);
  g_module.calls.clear();
  // The loop's scripts are used up by now, so every step answers 0 and this is a complete open.
  CallCdecl(sub_000BFB30, {0});
  EXPECT_EQ(g_module.calls[kConfirmRoutine][0],
            (std::vector<uint32_t>{0, kDataBuffers[0], 0x55, 0}));
  EXPECT_EQ(g_module.calls[kConfirmRoutine][1][0], 0u);
  EXPECT_EQ(Calls(0x34530), 1);  // the 16-bit read of a full open
}

TEST_F(StorageUnits, PrepareStep) {
  Word(kFlags, 0) = kUnitError;
  Script(0x34540, {-9});
  // The steps report separately: a failure of 0x34540 gives status 13 and one of 0x34590 gives 14;
  // with nothing scripted the status ends at 0.
  CallCdecl(sub_000BF2A0, {0});
  EXPECT_EQ(Status(), 13u);
  EXPECT_EQ(Flags(), 0u);  // a successful first pass clears the error bit
  Script(0x34590, {-9});
  CallCdecl(sub_000BF2A0, {0});
  EXPECT_EQ(Status(), 14u);
  CallCdecl(sub_000BF2A0, {0});
  EXPECT_EQ(Status(), 0u);
  Script(0x34480, {-5});
  CallCdecl(sub_000BF2A0, {0});
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Flags(), kUnitError);
  // The two-pass step marks -6, not -5.
  Word(kFlags, 0) = 0;
  Script(0x34480, {0});
  Script(kConfirmRoutine, {-6});
  CallCdecl(sub_000BF3B0, {0});
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Flags(), kUnitError);
}

}  // namespace
