// The program runner: starting programs as tasks, the task handler, one
// frame of a program (timers, handler script, per-frame scripts, threads),
// message delivery and the exit handler.
//
// Every instruction goes through Dispatch: the op byte picks the family from
// the game image's family table, read anew for every instruction, and the
// family runs through the indirect-call dispatch as family(env, bank, ip).
// Threads keep their program counter in r22; handler and per-frame scripts
// run to a 0 result from their first instruction every time and keep
// nothing.
#include "game/script/runner.h"

#include "game/resources/resource_cache.h"
#include "game/script/script.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000DC2B0);
GUEST_DECLARE(000DBB50);
GUEST_DECLARE(000DC030);
GUEST_DECLARE(000DC1E0);
GUEST_DECLARE(000DC250);

namespace game::script {

namespace {

constexpr uint32_t kLoadFlags = 16;
constexpr uint32_t kRecordImage = 60;  // the cache record's loaded image
constexpr uint32_t kTimers[3][2] = {{0x400, 8}, {0x800, 9}, {0x1000, 10}};

// A task for a program, its state 0; 0 when no task could be made.
uint32_t NewTask(X86Context& ctx, bool first, uint32_t priority, uint32_t word) {
  const uint32_t data = guest::Call(ctx, first ? sub_0007BCE0 : sub_0007BD30,
                                    {priority, kTaskHandler, task::kDataSize});
  if (data) {
    Word(data, task::kState) = 0;
    Word(data, task::kWord) = word;
  }
  return data;
}

// Sets the program up in its task; a refused program leaves no task.
uint32_t Initialise(X86Context& ctx, uint32_t data, uint32_t image, uint32_t record,
                    uint32_t offset) {
  if (guest::Call(ctx, sub_000DC2B0, {data, image, record, offset}) != 0) return data;
  guest::Call(ctx, sub_000DBB50, {data + task::kEnvironment});
  guest::Call(ctx, sub_0007C010, {data});
  return 0;
}

void StartByName(X86Context& ctx, bool first) {
  const uint32_t name = guest::Arg(ctx, 0);
  uint32_t data = NewTask(ctx, first, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  if (data) {
    const uint32_t record = guest::Call(ctx, sub_00075220, {name, kLoadFlags});
    if (record == 0) {
      guest::Call(ctx, sub_0007C010, {data});
      data = 0;
    } else {
      data = Initialise(ctx, data, guest::Read32(record + kRecordImage), record, 0);
    }
  }
  ctx.eax = data;
  guest::Return(ctx);
}

void StartFromImage(X86Context& ctx, bool first) {
  uint32_t data = NewTask(ctx, first, guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  if (data) data = Initialise(ctx, data, guest::Arg(ctx, 0), 0, guest::Arg(ctx, 1));
  ctx.eax = data;
  guest::Return(ctx);
}

void SetContext(uint32_t bank0, uint32_t context, uint32_t bank_number) {
  R(bank0, kContext) = context << 16 | bank_number;
}

}  // namespace

uint32_t Dispatch(X86Context& ctx, uint32_t environment, uint32_t bank, uint32_t ip) {
  const uint32_t family = guest::Read32(kFamilyTable + 4 * guest::Read8(ip));
  return guest::CallAddress(ctx, family, {environment, bank, ip});
}

void RunToZero(X86Context& ctx, uint32_t environment, uint32_t bank, uint32_t ip) {
  while (ip != 0) ip = Dispatch(ctx, environment, bank, ip);
}

}  // namespace game::script

using namespace game::script;

// (name, priority, word) -> task data or 0: last in its priority.
GUEST_FUNCTION(000DC4C0) {
  StartByName(ctx, false);
}
// (name, priority, word) -> task data or 0: first in its priority.
GUEST_FUNCTION(000DC520) {
  StartByName(ctx, true);
}
// (image, offset, priority, word) -> task data or 0: last in its priority.
GUEST_FUNCTION(000DC420) {
  StartFromImage(ctx, false);
}
// (image, offset, priority, word) -> task data or 0: first in its priority.
GUEST_FUNCTION(000DC470) {
  StartFromImage(ctx, true);
}

// (data, message): the program's task handler. Frames (message 0) run the
// program; a finished program is torn down only here, at its next frame.
GUEST_FUNCTION(000DC380) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  const uint32_t environment = data + task::kEnvironment, word = Word(data, task::kWord);
  if (message != 0) {
    guest::Call(ctx, sub_000DC1E0, {environment, word, message});
    if ((message & 1) != 0) {
      if ((R(Bank0(environment), kOptions) & kKeepOnFinishMessage) == 0)
        Word(data, task::kState) = task::kFinished;
      ctx.eax = 1;
    } else {
      ctx.eax = (message >> 9) & 1;
    }
    guest::Return(ctx);
    return;
  }
  if (Word(data, task::kState) != task::kFinished &&
      guest::Call(ctx, sub_000DC030, {environment, word}) == 0)
    Word(data, task::kState) = task::kFinished;
  if (Word(data, task::kState) == task::kFinished) {
    guest::Call(ctx, sub_000DC250, {environment, word});
    guest::Call(ctx, sub_000DBB50, {environment});
    guest::Call(ctx, sub_0007C010, {data});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// (env, word) -> active threads: one frame of the program.
GUEST_FUNCTION(000DC030) {
  const uint32_t environment = guest::Arg(ctx, 0);
  const uint32_t bank0 = Bank0(environment), bank1 = bank0 + kBankSize;
  if (R(bank0, kEnable) != 0) {
    R(bank0, kReason) = 0;
    for (const auto& [bit, counter] : kTimers) {
      if ((R(bank0, kEnable) & bit) == 0) continue;
      const uint32_t left = R(bank0, counter) - 1;
      R(bank0, counter) = left;
      if (left == 0) R(bank0, kReason) = bit;
    }
    SetContext(bank0, kTimerHandler, 1);
    if (R(bank0, kReason) != 0 && R(bank0, kHandler) != 0) {
      RunToZero(ctx, environment, bank1, R(bank0, kHandler));
      R(bank0, kReason) = 0;
    }
  }
  if (R(bank1, kFrameScript) != 0) {
    SetContext(bank0, kFrameHandler, 1);
    RunToZero(ctx, environment, bank1, R(bank1, kFrameScript));
  }
  uint32_t count = 0;
  const uint32_t banks = Word(environment, env::kBankCount);
  for (uint32_t i = 1; i < banks; ++i) {
    const uint32_t bank = bank0 + kBankSize * i;
    if ((R(bank0, kOptions) & kStopWhilePaused) != 0 && guest::Read16(kPauseWord) != 0) {
      ++count;
    } else if (R(bank, kPc) != 0) {
      ++count;
      bool runs = true;
      if (Signed(bank, kWait) > 0) {
        const int32_t left = Signed(bank, kWait) - Signed(bank0, kTimeStep);
        R(bank, kWait) = static_cast<uint32_t>(left);
        runs = left < 256;
      }
      if (runs) {
        SetContext(bank0, kThreadCode, i);
        for (uint32_t next = Dispatch(ctx, environment, bank, R(bank, kPc)); next != 0;
             next = Dispatch(ctx, environment, bank, next))
          R(bank, kPc) = next;
        if (R(bank, kPc) == 0) --count;
      }
    }
    if (i >= 2 && R(bank, kFrameScript) != 0) {
      SetContext(bank0, kFrameHandler, i);
      RunToZero(ctx, environment, bank, R(bank, kFrameScript));
    }
  }
  R(bank0, kFrames) = R(bank0, kFrames) + 1;
  ctx.eax = count;
  guest::Return(ctx);
}

// (env, word, message) -> 1 when the handler script ran.
GUEST_FUNCTION(000DC1E0) {
  const uint32_t environment = guest::Arg(ctx, 0);
  const uint32_t bank0 = Bank0(environment);
  ctx.eax = 0;
  if ((R(bank0, kOptions) & kNoMessages) == 0) {
    R(bank0, kMessage) = guest::Arg(ctx, 2);
    R(bank0, kReason) = 0;
    if ((R(bank0, kEnable) & kOnMessage) != 0) {
      R(bank0, kReason) = kOnMessage;
      if (const uint32_t handler = R(bank0, kHandler)) {
        const uint32_t context = R(bank0, kContext);
        SetContext(bank0, kMessageHandler, 1);
        RunToZero(ctx, environment, bank0 + kBankSize, handler);
        R(bank0, kContext) = context;
        ctx.eax = 1;
      }
    }
  }
  guest::Return(ctx);
}

// (env, word) -> env when the exit handler is off, else 0.
GUEST_FUNCTION(000DC250) {
  const uint32_t environment = guest::Arg(ctx, 0);
  const uint32_t bank0 = Bank0(environment);
  R(bank0, kReason) = 0;
  ctx.eax = environment;
  if ((R(bank0, kEnable) & kOnExit) != 0) {
    R(bank0, kReason) = kOnExit;
    SetContext(bank0, kExitHandler, 1);
    if (const uint32_t handler = R(bank0, kHandler))
      RunToZero(ctx, environment, bank0 + kBankSize, handler);
    ctx.eax = 0;
  }
  guest::Return(ctx);
}
