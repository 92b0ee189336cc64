// The per-frame loader step: the oldest unfinished request advances by one
// phase per frame, with at most one file operation; a read status the game
// data maps to an error holds the game on the disc-error screen.
#include <atomic>
#include <string>

#include "game/display_record/display_record.h"
#include "game/files/file_cache.h"
#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "game/files/node_list.h"
#include "game/heap/game_heap.h"
#include "game/pads/pad_words.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "runtime/app/find_game/game_file_stop.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::files;
using namespace game::files::queue;
namespace list = game::files::node_list;

namespace {

constexpr uint32_t kSectorSize = 2048;
constexpr int32_t kFirstStatus = -1;
constexpr int32_t kLastStatus = 11;

// The outcomes, in the order of their bodies in LoaderStatus's code.
enum Outcome { kBusyOutcome, kNone, kKind0, kKind1, kKind2, kKind3, kFatal, kOutcomeCount };
constexpr guest::JumpTable kOutcomeTable =
    guest::JumpTable::Ranked("disc status outcomes", kOutcomes, kOutcomeCount, 0x76CC0, kOutcomes);

// The error screen is shown this many passes before a disc error that can
// never clear ends the game: long enough for the player to see it.
constexpr int kPassesBeforeStop = 120;

// The file behind the last disc error, and what went wrong with it.
struct DiscErrorCause {
  std::string file;
  std::string problem;
};
DiscErrorCause& Cause() {
  static DiscErrorCause s_cause;
  return s_cause;
}

// The game has cleared its disc error, or acted on it.
void ClearCause() {
  Cause() = {};
  app::ClearGameFileProblem();
}

uint8_t Flags() {
  return guest::Read8(kLoaderFlags);
}
void SetFlags(uint8_t flags) {
  guest::Write8(kLoaderFlags, flags);
}

uint32_t FirstUnfinished() {
  uint32_t found = 0;
  if (guest::Read32(kPool) != 0) {
    list::ForEach(kMarker, [&](uint32_t r) {
      if ((guest::Read32(r + kBits) & kDone) == 0) found = r;
      return found == 0;
    });
  }
  return found;
}

void Finish(uint32_t state, uint32_t r) {
  guest::Write32(r + kBits, guest::Read32(r + kBits) | kDone);
  guest::Write32(state + 16, 0);
}

uint32_t AllocateData(X86Context& ctx, uint32_t bits, uint32_t bytes) {
  if (bits & (kIntoGame | kIntoCache))
    return guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, bytes});
  if (bits & kIntoTop) return guest::Call(ctx, sub_0007A060, {game::heap::kGameHeap, bytes});
  if (bits & kIntoEngine) return guest::Call(ctx, sub_00076F70, {bytes});
  return 0;
}

void Step(X86Context& ctx, uint32_t state) {
  guest::Call(ctx, sub_000795B0);
  if (guest::Read32(kPool) == 0) return;
  uint32_t r = guest::Read32(state + 16);
  if (r == 0) {
    r = FirstUnfinished();
    if (r == 0) return;
    guest::Write32(state + 16, r);
  }
  const uint32_t record = r + kRecord;
  guest::Write32(r + kBits, guest::Read32(r + kBits) & ~kPollError);
  if (guest::Read32(r + kPhase) == 0) {
    guest::Write32(r + kPhase, 1);
  } else {
    const uint32_t status = guest::Call(ctx, sub_00034CB0, {record});
    if (guest::Call(ctx, sub_00076CC0, {status}) != 0) {
      NoteDiscError(ReadName(r + kName), "cannot be read from the disc");
      guest::Write32(r + kBits, guest::Read32(r + kBits) | kPollError);
      return;
    }
  }
  if (const uint32_t wait = guest::Read32(r + kWait); wait != 0) {
    guest::Write32(r + kWait, wait - 1);
    return;
  }
  const uint32_t bits = guest::Read32(r + kBits);
  const uint32_t phase = guest::Read32(r + kPhase);
  if (bits & kSizeQuery) {
    if (phase == 1 && guest::Call(ctx, sub_00034AA0, {r + kName, record}) != 0) {
      guest::Write32(r + kSize, RoundUp(guest::Read32(record + file_record::kFileSize), 32));
      guest::Write32(r + kPhase, 2);
    } else if (phase == 2) {
      guest::Call(ctx, sub_00034BC0, {record});
      Finish(state, r);
    }
  }
  if ((bits & kKinds) == 0 || phase > 5) return;
  switch (phase) {
    case 1: {
      if (guest::Call(ctx, sub_00034B30, {r + kName, record}) == 0) {
        guest::Write32(r + kSize, 0);
        guest::Write32(r + kData, 0);
        Finish(state, r);
        return;
      }
      if (guest::Read32(r + kSize) == 0)
        guest::Write32(r + kSize,
                       RoundUp(guest::Read32(record + file_record::kFileSize), kSectorSize));
      const uint32_t data = AllocateData(ctx, bits, guest::Read32(r + kSize));
      guest::Write32(r + kData, data);
      // Without room for the data the request goes on to its close and ends
      // without any.
      if (data == 0) guest::Write32(r + kSize, 0);
      guest::Write32(r + kPhase, data == 0 ? 4 : 2);
      return;
    }
    case 2:
      if (guest::Call(ctx, sub_00034C40,
                      {record, guest::Read32(r + kData), guest::Read32(r + kSize),
                       guest::Read32(r + kOffset)}) == 0)
        guest::Write32(r + kPhase, 3);
      return;
    case 3:
      if (guest::Call(ctx, sub_00034CB0, {record}) == 0) guest::Write32(r + kPhase, 4);
      return;
    case 4:
      guest::Call(ctx, sub_00034BC0, {record});
      guest::Write32(r + kPhase, 5);
      [[fallthrough]];
    case 5:
      if ((bits & kIntoCache) && guest::Read32(r + kData) != 0) {
        guest::Call(ctx, sub_00078910,
                    {r + kName, guest::Read32(r + kData), guest::Read32(r + kSize),
                     guest::Read32(r + kGroup)});
        guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, guest::Read32(r + kData)});
        guest::Write32(r + kData, 0);
      }
      Finish(state, r);
      return;
    default:
      return;
  }
}

// A retry clears the error only through the poll of a request: with the
// fatal outcome, or with no request current or waiting, the error screen
// would stay for good. On a disc image nothing can change that, so the
// game ends, naming the file.
bool ErrorCanClear() {
  if (Flags() & kFatalError) return false;
  return guest::Read32(kCurrent) != 0 || FirstUnfinished() != 0;
}

}  // namespace

void game::files::NoteDiscError(const std::string& file, const char* problem) {
  Cause() = {file, problem};
  app::NoteGameFileProblem(file, problem);
}

GUEST_FUNCTION(00078A20) {
  const uint32_t state = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) == 0) Step(ctx, state);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00076CC0) {
  const int32_t status = static_cast<int32_t>(guest::Arg(ctx, 0));
  SetFlags(Flags() & ~(kDiscError | kBusyBits));
  ClearCause();
  ctx.eax = 0;
  if (status >= kFirstStatus && status <= kLastStatus) {
    const uint32_t entry = guest::ByteTableEntry(kStatusBytes, static_cast<uint32_t>(status));
    const int outcome = kOutcomeTable.Case(entry);
    switch (outcome) {
      case kBusyOutcome:
        SetFlags(Flags() | kBusy);
        break;
      case kNone:
        break;
      case kKind0:
      case kKind1:
      case kKind2:
      case kKind3:
        SetFlags(Flags() | kDiscError);
        guest::Write32(kErrorKind, static_cast<uint32_t>(outcome - kKind0));
        ctx.eax = 1;
        break;
      case kFatal:
        SetFlags(Flags() | kDiscError | kFatalError);
        guest::Write32(kErrorKind, 4);
        ctx.eax = 1;
        break;
      default:  // code of someone else's: it runs in place of the rest
        return kOutcomeTable.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00078D70) {
  guest::Call(ctx, sub_00078A20, {kWorker, 0});
  Diagnostic(ctx, {});
  Diagnostic(ctx, {});
  ctx.eax = 0;
  if ((Flags() & kDiscError) == 0) return guest::Return(ctx);
  guest::Call(ctx, sub_00076DC0);
  int passes = 0;
  do {
    if (++passes > kPassesBeforeStop && !ErrorCanClear()) {
      const DiscErrorCause& cause = Cause();
      app::StopForGameFile(cause.file.empty() ? "(unknown)" : cause.file,
                           cause.problem.empty() ? "cannot be read from the disc" : cause.problem);
    }
    guest::Write32(game::system::kSuppressDisplayList, 0);
    guest::Call(ctx, sub_00076DD0, {guest::Read32(kErrorKind), 0});
    guest::Call(ctx, sub_00079220);
    guest::Call(ctx, sub_000C20E0);
    guest::Call(ctx, sub_0007B7E0);
    if (Flags() & kFatalError) continue;
    SetFlags(Flags() | kRetrying);
    guest::Call(ctx, sub_00078A20, {kWorker, 0});
    guest::Call(ctx, sub_000C2900);
    Diagnostic(ctx, {});
    Diagnostic(ctx, {});
  } while (Flags() & (kDiscError | kFatalError | kBusyBits));
  guest::Call(ctx, sub_00076EC0);
  SetFlags(Flags() & ~kRetrying);
  ClearCause();
  ctx.eax = 1;
  guest::Return(ctx);
}
