// Script programs: byte-code programs of the game, loaded by name (or found
// inside a loaded image) and run as tasks, one ScriptBank of 24 registers per
// thread plus bank 0 for the program's globals. Every record here is guest
// memory that the scripts address by register number and offset, so the
// layouts are fixed.
//
// Image header (at image + offset): +0 n threads, +4 e shared dwords, +8 d
// stack dwords per thread, +12 unused, +16 the first instruction of thread 1.
// Code targets inside instructions are offsets from the image base (bank-0
// r23), not from the header.
//
// ScriptInstruction: byte 0 op (picks the family through the family table),
// byte 1 sub-op, byte 2 operand A code, byte 3 operand B code, then the
// operands' extension words, then the command's inline words.
//
// ScriptEnvironment (nine words; a program's is its task data + 8): +0 block
// size in dwords, +4 bank count n + 1, +8 e, +12 d, +16 bank 0, +20 shared
// area, +24 stack area, +28 resource record or 0, +32 image base.
//
// The bank block: banks 0..n (cleared), the shared area, then the stacks;
// thread 1 owns the highest d dwords of the stack area, thread n the lowest.
//
// Register roles: see the Reg enum. Every family reads and writes banks only
// through this header, so the roles are written down once.
#pragma once

#include <cstdint>

#include "game/pads/pause.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_memory.h"

namespace game::script {

// Guest addresses of the machine's own routines and tables.
constexpr uint32_t kFamilyTable = 0x994360;  // 256 family entries, by op byte
constexpr uint32_t kSpecialTable = 0xDBC7C;  // 16 special-operand forms, codes 48..63
constexpr uint32_t kTaskHandler = 0xDC380;
constexpr uint32_t kPauseWord = pads::pause::kWord;  // 16-bit, not 0 while the game is paused

// ScriptEnvironment words.
namespace env {
constexpr uint32_t kTotal = 0, kBankCount = 4, kShared = 8, kStackDwords = 12, kBanks = 16,
                   kSharedArea = 20, kStackArea = 24, kRecord = 28, kImage = 32;
constexpr uint32_t kSize = 36;
}  // namespace env

// ScriptProgramTask: the task data.
namespace task {
constexpr uint32_t kState = 0, kWord = 4, kEnvironment = 8;
constexpr uint32_t kDataSize = 44;
constexpr uint32_t kFinished = 240;
}  // namespace task

constexpr uint32_t kBankSize = 96;
constexpr uint32_t kRegisters = 24;
constexpr uint32_t kHeaderSize = 16;

// Register numbers and their roles: thread banks (1..n) and bank 0.
enum Reg : uint32_t {
  kWait = 0,         // thread: wait counter, frames in 8.8; held while >= 256
  kFrameScript = 1,  // thread: per-frame script address, 0 = none
  kContext = 1,      // bank 0: bank number (low half) and context (high half)
  kOptions = 2,      // bank 0: option bits below
  kReason = 3,       // bank 0: why the handler script runs (0x100 ... 0x1000)
  kEnable = 4,       // bank 0: handler enable bits, values as kReason
  kHandler = 5,      // bank 0: handler script address
  kMessage = 6,      // bank 0: last message
  kFrames = 7,       // bank 0: frame counter
  kTimer = 8,        // bank 0: r8, r9, r10 timer counters
  kTimeStep = 11,    // bank 0: 8.8 frames per run, 256 at start
  kDebugLevel = 12,  // bank 0: debug text shown while <= 0
  kTask = 13,        // bank 0: the ScriptProgramTask data
  kEnvCopy = 15,     // bank 0: r15..r22 copies of environment words +0..+28
  kResult = 19,      // any bank: a command's result
  kLoop = 20,        // any bank: loop counter
  kCompare = 21,     // any bank: compare result the branches test
  kPc = 22,          // thread: next instruction, 0 = not running
  kStack = 23,       // thread: stack pointer (grows down)
  kImageBase = 23,   // bank 0: the image base
};

// Bank-0 option bits (r2).
constexpr uint32_t kStopWhilePaused = 0x1, kDebugText = 0x4, kKeepOnFinishMessage = 0x8,
                   kNoMessages = 0x10;
// Handler reasons and enable bits (r3, r4).
constexpr uint32_t kOnMessage = 0x100, kOnExit = 0x200, kOnTimer0 = 0x400;
// Run contexts: the high half of bank-0 r1.
constexpr uint32_t kThreadCode = 0x0000, kTimerHandler = 0xFFFF, kFrameHandler = 0xFFFE,
                   kMessageHandler = 0xFFFD, kExitHandler = 0xFFFC;

inline guest::Ref<uint32_t> Word(uint32_t record, uint32_t offset) {
  return guest::At<uint32_t>(record + offset);
}
inline guest::Ref<uint32_t> R(uint32_t bank, uint32_t k) {
  return guest::At<uint32_t>(bank + 4 * k);
}
inline int32_t Signed(uint32_t bank, uint32_t k) {
  return static_cast<int32_t>(guest::Read32(bank + 4 * k));
}
inline uint32_t Bank0(uint32_t environment) {
  return guest::Read32(environment + env::kBanks);
}
// Bank x of the program (x is not checked against the bank count).
inline uint32_t BankOf(uint32_t environment, uint32_t x) {
  return Bank0(environment) + kBankSize * x;
}
inline uint32_t ImageBase(uint32_t environment) {
  return guest::Read32(Bank0(environment) + 4 * kImageBase);
}
// The absolute address of a code target word (an offset from the image base).
inline uint32_t Target(uint32_t environment, uint32_t offset) {
  return ImageBase(environment) + offset;
}

// A command's result, for the script to keep (r19) and test (r21).
inline void SetResult(uint32_t bank, uint32_t value) {
  R(bank, kResult) = value;
  R(bank, kCompare) = value;
}

// The script stack of a bank: a push stores at r23 - 4.
inline void Push(uint32_t bank, uint32_t value) {
  const uint32_t sp = R(bank, kStack) - 4;
  R(bank, kStack) = sp;
  guest::Write32(sp, value);
}
inline uint32_t Pop(uint32_t bank) {
  const uint32_t sp = R(bank, kStack);
  R(bank, kStack) = sp + 4;
  return guest::Read32(sp);
}
inline uint32_t Top(uint32_t bank) {
  return guest::Read32(R(bank, kStack));
}

// True while a handler or per-frame script runs rather than a thread's code.
inline bool SideContext(uint32_t environment) {
  return (R(Bank0(environment), kContext) >> 16) != 0;
}
// The bank number of the code that runs now.
inline uint32_t RunningBank(uint32_t environment) {
  return R(Bank0(environment), kContext) & 0xFFFF;
}

// An inline string occupies whole words and ends in the first word with a
// zero byte; the result is the word after it.
inline uint32_t SkipString(uint32_t at) {
  for (;; at += 4) {
    const uint32_t w = guest::Read32(at);
    if ((w & 0xFF) == 0 || (w & 0xFF00) == 0 || (w & 0xFF0000) == 0 || (w & 0xFF000000) == 0)
      return at + 4;
  }
}

}  // namespace game::script

GUEST_DECLARE(000DBBA0);  // (env, text): the program's debug text
