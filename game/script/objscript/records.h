// The object scripts' records and pools. Groups, threads and entries are laid
// out in game/floatcmds/records.h (the float families address the same words);
// this adds what the runner, the animators and group creation need besides.
//
// ObjectScriptGroup (task data, 112 bytes): +0 flags (bit 0: objects are not
// handed back at the end; bit 1: the global end event leaves the group
// alone), +4 state, +8 and +12 copied from the group that made it (+12 is the
// id events are aimed at), +88 and +100 two list heads {1, last, first}.
//
// ObjectScriptEntry (16 bytes): +0 flag word (1 with an instance), +4 the
// instance, +8 the model set it came from, +12 a 64-byte record or 0.
//
// ValueAnimator (72 bytes): +0 i16 kind (0..9), +4 list node {owner = the
// record itself, previous node, next node}, +16.. the kind's parameters and
// its frame counter. A list head's owner word is 1.
//
// Pools: each global holds a FreeListPool whose first word heads a chain of
// free blocks; a block's first word links the next and its record starts 4
// bytes in.
#pragma once

#include <cstdint>

#include "game/floatcmds/records.h"
#include "runtime/cpu/guest_memory.h"

namespace game::script::objscript {

namespace thread = game::floatcmds::thread;
namespace group {
using namespace game::floatcmds::group;
constexpr uint32_t kCopied = 8, kId = 12, kEntries = 52, kEntryCount = 84, kAnimatorsLast = 92,
                   kSecondList = 100;
constexpr uint32_t kSize = 112;
constexpr uint32_t kKeepObjects = 1, kIgnoresEndEvent = 2;
constexpr uint32_t kRunning = 1, kKilled = 241, kLastState = 241;
constexpr uint32_t kMaxThreads = 8;
}  // namespace group

namespace entry {
constexpr uint32_t kFlags = 0, kInstance = 4, kSet = 8, kRecord = 12;
}

namespace animator = game::floatcmds::animator;

// A list node: +0 owner (1 in a head), +4 previous node, +8 next node.
namespace node {
constexpr uint32_t kOwner = 0, kPrevious = 4, kNext = 8;
constexpr uint32_t kHead = 1;
}  // namespace node

// The pools' globals.
constexpr uint32_t kAnimatorPool = animator::kPoolHeader;
constexpr uint32_t kEntryPool = 0x9BF9D0;
constexpr uint32_t kThreadPool = 0x9BF9E0;
constexpr uint32_t kGroupPool = 0x9BF9EC;
constexpr uint32_t kEntryRecordPool = 0x9BF9F8;

constexpr uint32_t kFamilyTable = game::floatcmds::kOpTable;
constexpr uint32_t kEventTarget = 0x9BFB94, kEventCode = 0x9BFB98;
constexpr uint32_t kEndEvent = 1001;
constexpr uint32_t kRunnerHandler = 0x94CC0;

// A record from the pool whose address stands at `global`, or 0.
inline uint32_t Take(uint32_t global) {
  const uint32_t pool = guest::Read32(global);
  const uint32_t head = guest::Read32(pool);
  if (head == 0) return 0;
  guest::Write32(pool, guest::Read32(head));
  return head + 4;
}
inline void Give(uint32_t global, uint32_t record) {
  const uint32_t pool = guest::Read32(global);
  guest::Write32(record - 4, guest::Read32(pool));
  guest::Write32(pool, record - 4);
}

inline uint32_t ThreadAt(uint32_t g, uint32_t k) {
  return guest::Read32(g + group::kThreads + 4 * k);
}
inline uint32_t EntryAt(uint32_t g, uint32_t k) {
  return guest::Read32(g + group::kEntries + 4 * k);
}
inline uint32_t Count(uint32_t g, uint32_t offset) {
  return guest::Read32(g + offset);
}

}  // namespace game::script::objscript
