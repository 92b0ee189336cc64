// The object-script records the float command families work on. The runner
// hands every family (group, thread, instruction); the layouts are fixed
// because the scripts address the thread's words as operand slots.
//
// ObjectScriptThread (the `bank` of a family call): slots 0..23 are its
// registers (+0..+95), slots 24..27 the four words after them.
//   +64 repeat origin (the repeat instruction last started, 0 after a jump)
//   +68 repeats left, +72 loop counter of the counted jump
//   +76 event restart address, +80 program counter, +84 owning group
//   +88 register 22: the scalar result the conditional jumps test
//   +92 register 23: the handle of a record a command made
//   +96 wait counter (frames), +100 per-frame script, +104 event code,
//   +108 late script
//
// ObjectScriptGroup (the `env` of a family call):
//   +0 flags, +4 state (240 ended), +8 default actor record, +16 thread
//   pointers, +48 thread count, +52..+80 eight ObjectAttachment pointers,
//   +84 attachment count, +88 animator list sentinel {value 1, previous,
//   next}, +100 item-override list sentinel.
//
// ObjectAttachment: +0 flag word, +4 the attached ModelInstance, +8 the
// source ModelInstance.
#pragma once

#include <cstdint>

namespace game::floatcmds {

// The runner's op table: one family address per op byte.
constexpr uint32_t kOpTable = 0x9606E8;

namespace thread {
constexpr uint32_t kRepeatOrigin = 64, kRepeatsLeft = 68, kLoopCounter = 72, kEventRestart = 76,
                   kPc = 80, kGroup = 84, kResult = 88, kRegister23 = 92, kWait = 96,
                   kFrameScript = 100, kEventCode = 104, kLateScript = 108;
constexpr uint32_t kSlots = 28;
}  // namespace thread

namespace group {
constexpr uint32_t kFlags = 0, kState = 4, kActor = 8, kThreads = 16, kThreadCount = 48,
                   kAttachments = 52, kAttachmentCount = 84, kAnimators = 88, kAnimatorsNext = 96,
                   kOverrides = 100;
constexpr uint32_t kEnded = 240;
constexpr uint32_t kMaxAttachments = 8;
}  // namespace group

// ValueAnimator (72 bytes, one pool for all groups): +0 i16 kind 0..9, +4 its
// list node {the animator, previous, next}; the fields by kind are in
// animators.h. The word at kPoolHeader holds the pool's header address.
namespace animator {
constexpr uint32_t kPoolHeader = 0x9BF9C4;
constexpr uint32_t kKind = 0, kNode = 4, kPrevious = 8, kNext = 12;
constexpr uint32_t kSentinelValue = 1;
constexpr uint32_t kKinds = 10;
}  // namespace animator

namespace attachment {
constexpr uint32_t kFlags = 0, kInstance = 4, kSource = 8;
}

}  // namespace game::floatcmds
