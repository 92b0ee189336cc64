// A storage unit that stands in for the storage-unit table's routines: each
// operation answers a scripted result and leaves a scripted status word, and
// every call is counted by routine. The stand-ins are strong definitions in
// stand_ins.cpp that run what StorageStandIns() holds for their routine, or
// the real routine when it holds nothing.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/guest_test.h"

namespace save_dialogs_test {

using namespace game::save_dialogs;

// What stands in for each SaveImage routine and for the free-space query
// (unit, &blocks, &other) in this test; null runs the real one. The stand-ins
// themselves are strong definitions in stand_ins.cpp, linked into the
// binaries that set these.
struct SaveImageStandIns {
  X86Function snapshot = nullptr, restore = nullptr, saved = nullptr;
};
inline SaveImageStandIns& SaveImageRoutines() {
  static SaveImageStandIns s_routines;
  return s_routines;
}
inline X86Function& FreeBlocksRoutine() {
  static X86Function s_routine = nullptr;
  return s_routine;
}
// The storage-unit table's stand-ins, by routine.
inline std::map<X86Function, X86Function>& StorageStandIns() {
  static std::map<X86Function, X86Function> s_stand_ins;
  return s_stand_ins;
}

struct StorageFake {
  uint32_t status = 0;   // status word after any operation
  int32_t result = 0;    // what an operation returns
  uint32_t present = 1;  // presence (flag bit 0)
  uint32_t flag_bit1 = 0;
  std::vector<int32_t> settles;  // answers of the settle calls in turn; then 1
  std::map<X86Function, int> calls;
  std::vector<uint32_t> statuses;  // status words read in turn; then `status`
  std::vector<uint8_t> stored = std::vector<uint8_t>(kUnitBytes, 0);  // the unit's block
  uint32_t save_size = kUnitBytes;
  uint32_t unit_record = 0;  // guest address of the unit's record
  uint32_t missing = 0;
  uint32_t save_image_snapshots = 0;
  uint32_t error_flag = 0;  // the unit's flag 0x10
  // The missing-unit check answers "missing" from its call with this number
  // (from 1) on; 0 never.
  int missing_from = 0;
  // A status word that one call of a routine leaves, read by the next
  // status query.
  struct Failure {
    X86Function routine = nullptr;
    int call = 1;  // from 1
    uint32_t status = 0;
  };
  std::vector<Failure> fails;
  bool failed_status_pending = false;
  uint32_t failed_status = 0;

  static constexpr uint32_t kUnitBytes = 16384;

  static StorageFake& Get() {
    static StorageFake s;
    return s;
  }
  int Calls(X86Function routine) const {
    auto it = calls.find(routine);
    return it == calls.end() ? 0 : it->second;
  }

  static void Answer(X86Context& ctx, X86Function routine, uint32_t value) {
    auto& s = Get();
    ++s.calls[routine];
    for (const Failure& f : s.fails) {
      if (routine != f.routine || s.calls[routine] != f.call) continue;
      s.failed_status_pending = true;
      s.failed_status = f.status;
    }
    ctx.eax = value;
    guest::Return(ctx);
  }

  template <X86Function kRoutine>
  static void Op(X86Context& ctx, uint8_t*) {
    Answer(ctx, kRoutine, static_cast<uint32_t>(Get().result));
  }
};

// Tests of the dialogs start from this: a guest space with the image range
// mapped and the scripted unit registered.
class SaveDialogsTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    RegisterStorage();
    SaveImageRoutines() = {};
    FreeBlocksRoutine() = nullptr;
  }
  StorageFake& unit() { return StorageFake::Get(); }

  // The wrappers' switches as the game image has them: each status to its
  // own case where there is one.
  static void WriteWrapperTables() {
    for (uint32_t s = 0; s < 13; ++s) guest::Write8(kCheckBytes + s, s < 6 ? s : 5);
    WriteTable(kCheckCases, {0xBA54E, 0xBA553, 0xBA55B, 0xBA57A, 0xBA5A4, 0xBA5AC});
    for (uint32_t s = 0; s < 16; ++s) guest::Write8(kOpenBytes + s, s < 5 ? s : 4);
    WriteTable(kOpenCases, {0xBA65E, 0xBA663, 0xBA687, 0xBA6B4, 0xBA6BC});
    // The delete switch: -128..-124 to the five cases, the rest to the first.
    for (uint32_t i = 0; i < 126; ++i) guest::Write8(kDeleteBytes + i, i < 5 ? i : 0);
    WriteTable(kDeleteCases, {0xBA7DE, 0xBA7E8, 0xBA7F2, 0xBA7FC, 0xBA808});
  }

  // The step groups' tables: load and save steps 0..3 and 8 to their
  // bodies, 4..7 to the idle one; the fallback's steps 0..3, 8 and 9; the
  // new-save steps 0..10 in order, then 11 idle, 12 the report, 13 the
  // delete.
  static void WriteGroupTables() {
    WriteTable(0xBBBD0,
               {0xBB89C, 0xBB8F6, 0xBB903, 0xBB9DC, 0xBBBC7, 0xBBBC7, 0xBBBC7, 0xBBBC7, 0xBBB9A});
    WriteTable(0xBBF18,
               {0xBBC19, 0xBBD0D, 0xBBD1A, 0xBBDD3, 0xBBF11, 0xBBF11, 0xBBF11, 0xBBF11, 0xBBEE4});
    WriteTable(0xBC438, {0xBBF5C, 0xBC00F, 0xBC1BE, 0xBC2D1, 0, 0, 0, 0, 0xBC3CD, 0xBC402});
    WriteTable(0xBCABC, {0xBC47A, 0xBC554, 0xBC5E6, 0xBC621, 0xBC62E, 0xBC6AD, 0xBC6FD, 0xBC791,
                         0xBC8D3, 0xBC9BA, 0xBCA48, 0xBCAB5, 0xBCA77, 0xBCA7F});
  }

  static void StandIn(X86Function routine, X86Function stand_in) {
    StorageStandIns()[routine] = stand_in;
  }

  void RegisterStorage() {
    StorageFake::Get() = StorageFake{};
    StorageStandIns().clear();
    StandIn(unit::kStatus, [](X86Context& ctx, uint8_t*) {
      auto& s = StorageFake::Get();
      uint32_t v = s.status;
      if (s.failed_status_pending) {
        s.failed_status_pending = false;
        v = s.failed_status;
      } else if (!s.statuses.empty()) {
        v = s.statuses.front();
        s.statuses.erase(s.statuses.begin());
      }
      StorageFake::Answer(ctx, unit::kStatus, v);
    });
    StandIn(unit::kValue, [](X86Context& ctx, uint8_t*) {
      StorageFake::Answer(ctx, unit::kValue, StorageFake::Get().save_size);
    });
    StandIn(unit::kRecord, [](X86Context& ctx, uint8_t*) {
      StorageFake::Answer(ctx, unit::kRecord, StorageFake::Get().unit_record);
    });
    StandIn(unit::kMissing, [](X86Context& ctx, uint8_t*) {
      auto& s = StorageFake::Get();
      const int call = s.Calls(unit::kMissing) + 1;
      const bool gone = s.missing_from != 0 && call >= s.missing_from;
      StorageFake::Answer(ctx, unit::kMissing, gone ? 1 : s.missing);
    });
    StandIn(unit::kReset, StorageFake::Op<unit::kReset>);
    StandIn(unit::kErrorFlag, [](X86Context& ctx, uint8_t*) {
      StorageFake::Answer(ctx, unit::kErrorFlag, StorageFake::Get().error_flag);
    });
    StandIn(unit::kSetStatus, [](X86Context& ctx, uint8_t*) {
      StorageFake::Get().status = guest::Arg(ctx, 1);
      StorageFake::Answer(ctx, unit::kSetStatus, guest::Arg(ctx, 1));
    });
    StandIn(unit::kWaitPending, StorageFake::Op<unit::kWaitPending>);
    StandIn(unit::kClose, StorageFake::Op<unit::kClose>);
    StandIn(unit::kRefreshSpace, StorageFake::Op<unit::kRefreshSpace>);
    StandIn(unit::kDeleteSave, StorageFake::Op<unit::kDeleteSave>);
    StandIn(unit::kFinish, StorageFake::Op<unit::kFinish>);
    StandIn(unit::kAbsent, [](X86Context& ctx, uint8_t*) {
      StorageFake::Answer(ctx, unit::kAbsent, StorageFake::Get().present ? 0 : 1);
    });
    StandIn(unit::kPresent, [](X86Context& ctx, uint8_t*) {
      StorageFake::Answer(ctx, unit::kPresent, StorageFake::Get().present);
    });
    StandIn(unit::kRefresh, [](X86Context& ctx, uint8_t*) {
      StorageFake::Answer(ctx, unit::kRefresh, StorageFake::Get().present);
    });
    StandIn(unit::kFlagBit1, [](X86Context& ctx, uint8_t*) {
      StorageFake::Answer(ctx, unit::kFlagBit1, StorageFake::Get().flag_bit1);
    });
    StandIn(unit::kSettle, [](X86Context& ctx, uint8_t*) {
      auto& s = StorageFake::Get();
      int32_t v = 1;
      if (!s.settles.empty()) {
        v = s.settles.front();
        s.settles.erase(s.settles.begin());
      }
      StorageFake::Answer(ctx, unit::kSettle, static_cast<uint32_t>(v));
    });
    StandIn(unit::kCheck, StorageFake::Op<unit::kCheck>);
    StandIn(unit::kOpen, StorageFake::Op<unit::kOpen>);
    StandIn(unit::kFreeSpace, StorageFake::Op<unit::kFreeSpace>);
    StandIn(unit::kPrepare, StorageFake::Op<unit::kPrepare>);
    StandIn(unit::kCreateSave, StorageFake::Op<unit::kCreateSave>);
    StandIn(unit::kPoll, StorageFake::Op<unit::kPoll>);
    // Reads and writes move the unit's block while its status is 0.
    StandIn(unit::kRead, [](X86Context& ctx, uint8_t*) {
      auto& s = StorageFake::Get();
      guest::WriteBytes(guest::Arg(ctx, 1), s.stored.data(), s.save_size);
      StorageFake::Answer(ctx, unit::kRead, static_cast<uint32_t>(s.result));
    });
    StandIn(unit::kWrite, [](X86Context& ctx, uint8_t*) {
      auto& s = StorageFake::Get();
      guest::ReadBytes(guest::Arg(ctx, 1), s.stored.data(), s.save_size);
      StorageFake::Answer(ctx, unit::kWrite, static_cast<uint32_t>(s.result));
    });
  }

  // The SaveImage routines: snapshots are counted, a restore copies the
  // block's image bytes, the dirty flag is left alone.
  static void RegisterSaveImage() {
    SaveImageRoutines().snapshot = [](X86Context& ctx, uint8_t*) {
      ++StorageFake::Get().save_image_snapshots;
      guest::Return(ctx);
    };
    SaveImageRoutines().restore = [](X86Context& ctx, uint8_t*) {
      std::vector<uint8_t> b(kSaveImageBytes);
      guest::ReadBytes(guest::Arg(ctx, 0), b.data(), b.size());
      guest::WriteBytes(kSaveImage, b.data(), b.size());
      ctx.eax = 1;
      guest::Return(ctx);
    };
    SaveImageRoutines().saved = [](X86Context& ctx, uint8_t*) { guest::Return(ctx); };
  }
};

}  // namespace save_dialogs_test
