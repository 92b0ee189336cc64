// The set-up task and the game-flow control around it. One task at priority 2
// runs a match: its first frame resets the set-up block, every later frame
// does the bookkeeping, steps the four port machines, merges the pads of the
// ports in play and runs the pause step. Other code steers it with a request
// word and task message 2; the end of set-up hands the main loop back.
#include <atomic>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "runtime/app/log.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

// The task's states pick one of its five blocks, known by their order in the
// handler's code.
constexpr uint32_t kStateBytes = 0x41A30;
constexpr guest::JumpTable kStateBlocks =
    guest::JumpTable::Ranked("set-up task states", 0x41A1C, 5, 0x418B0, 0x41A1C);
enum { kReset, kFrame, kSet241, kDelete, kIdle };
constexpr uint32_t kLastState = 241;

enum Request : uint32_t { kRequestRestart, kRequestOne, kRequestTwo, kRequestPhase, kRequestEnd };

std::atomic<uint32_t> s_no_task_logged{0};

void Frame(X86Context& ctx) {
  if (Word(kMainMode) == kModeSkipsAll) return;
  guest::Call(ctx, sub_00041860);
  for (int32_t p = 0; p < PortCount(); ++p)
    guest::Call(ctx, sub_00059670, {PortRecord(static_cast<uint32_t>(p))});
  guest::Call(ctx, sub_00040A90, {0});
  guest::Call(ctx, sub_00040E40);
  if (Word(kPhase) == 0 && Word(kIdleWord) == 0) guest::Call(ctx, sub_0007AD70, {0});
  if (Word(kMainMode) == kModeNine) return;
  guest::Call(ctx, sub_00041440);
  if (Word(kMode) != 0 && Word(kFollowUp) != 7) {
    for (int32_t p = 0; p < PortCount(); ++p)
      guest::Call(ctx, sub_00059610, {PortRecord(static_cast<uint32_t>(p))});
  }
}

}  // namespace

// Game-flow control (action): 0 creates the set-up task and runs it once,
// 1 clears the mode, 2 posts request 0 (the task resets the block on its next
// frame) and clears the mode.
GUEST_FUNCTION(00041B30) {
  switch (guest::Arg(ctx, 0)) {
    case 0: {
      const uint32_t data =
          guest::Call(ctx, sub_0007BD30, {kSetupTaskPriority, kSetupTaskHandler, kSetupTaskData});
      if (data == 0) {
        // Without a task no match can run; the game goes on without one.
        if (logx::FirstFew(s_no_task_logged, 1))
          logx::Write(logx::kError, "match set-up: no memory for the set-up task");
        break;
      }
      guest::Write32(data, 0);
      guest::Call(ctx, sub_0007BED0, {data});
      break;
    }
    case 1:
      SetWord(kMode, 0);
      break;
    case 2:
      SetWord(kRequest, kRequestRestart);
      guest::Call(ctx, sub_0007BF50, {kMessageRequest});
      SetWord(kMode, 0);
      break;
    default:
      break;
  }
  guest::Return(ctx);
}

// (request) -> the broadcast's eax: the argument slot becomes the message and
// the broadcast runs on the caller's stack.
GUEST_FUNCTION(00040E20) {
  guest::Write32(kRequest, guest::Arg(ctx, 0));
  guest::Write32(ctx.esp + 4, kMessageRequest);
  sub_0007BF50(ctx, base);
}

// (data, message) -> 1 when a request was handled, else 0.
GUEST_FUNCTION(000418B0) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    if ((message & kMessageRequest) == 0) return guest::Return(ctx);
    switch (guest::Read32(kRequest)) {
      case kRequestRestart:
        guest::Write32(data, 0);
        break;
      case kRequestOne:
      case kRequestTwo:
        break;
      case kRequestPhase:
        guest::Write32(kFlags, guest::Read32(kFlags) | flag::kPhaseRequest);
        break;
      case kRequestEnd:
        guest::Call(ctx, sub_000413E0);
        break;
      default:
        return guest::Return(ctx);
    }
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(data);
  if (state > kLastState) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kStateBytes, state);
  switch (kStateBlocks.Case(entry)) {
    case kReset:
      guest::Call(ctx, sub_0003FC80, {0});
      guest::Write32(data, guest::Read32(data) + 1);
      Frame(ctx);
      break;
    case kFrame:
      Frame(ctx);
      break;
    case kSet241:
      guest::Write32(data, kLastState);
      break;
    case kDelete:
      guest::Call(ctx, sub_0007C010, {data});
      break;
    case kIdle:
      break;
    default:
      return kStateBlocks.Jump(ctx, entry);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// Per-frame bookkeeping: the phase machine on request, the save image's
// frame counters and the set-up's own frame counts.
GUEST_FUNCTION(00041860) {
  if ((guest::Read32(kFlags) & flag::kPhaseRequest) != 0) guest::Call(ctx, sub_00041620);
  guest::Call(ctx, sub_0003BB00, {guest::Read32(kPhase)});
  SetWord(kFramesInPhase, Word(kFramesInPhase) + 1);
  if (guest::Read32(kPhase) <= 7) SetWord(kFramesInMatch, Word(kFramesInMatch) + 1);
  guest::Return(ctx);
}

// End of set-up: the ports leave (kind 2 after an ending), the match words
// clear and the main loop returns to its mode 3.
GUEST_FUNCTION(000413E0) {
  const uint32_t phase = guest::Read32(kPhase);
  if (phase <= 6) {
    guest::Call(ctx, sub_000409C0, {0});
  } else if (phase == 7) {
    guest::Call(ctx, sub_000409C0, {2});
  }
  SetWord(kFlags, 0);
  SetWord(kPhase, 0);
  SetWord(kFramesInPhase, 0);
  SetWord(kMode, 0);
  SetWord(kSlotDataWord, 0);
  SetWord(kLeaveWord, -1);
  SetWord(kMainMode, kModeAfterMatch);
  guest::Return(ctx);
}

// (kind): every active port leaves with that kind.
GUEST_FUNCTION(000409C0) {
  const uint32_t kind = guest::Arg(ctx, 0);
  for (int32_t p = 0; p < PortCount(); ++p) {
    const uint32_t record = PortRecord(static_cast<uint32_t>(p));
    if (Active(record)) guest::Call(ctx, sub_000595B0, {record, kind});
  }
  guest::Return(ctx);
}
