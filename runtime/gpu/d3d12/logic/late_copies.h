// Choosing which background copy of a surface a late lock receives: each
// surface has three slots filled in turn; a lock takes the newest copy the
// GPU has finished, as long as it is less than 5 presents old, and delivers
// each copy once.
#pragma once

#include <cstdint>

namespace gpu::d3d12 {

constexpr unsigned kLateSlots = 3;
constexpr uint64_t kLateMaxAge = 5;  // presents

struct LateSlot {
  uint64_t fence = 0;     // complete at this fence value; 0 = never written
  uint64_t presents = 0;  // the present count when it was recorded
};

// The ready slot with the highest fence value (the earliest on a tie), or
// -1 when none is finished and fresh.
int ChooseLateSlot(const LateSlot (&slots)[kLateSlots], uint64_t completed, uint64_t presents);

enum class LateDelivery {
  kNone,       // nothing finished: the caller reads back synchronously
  kDelivered,  // guest memory already holds the chosen copy
  kDeliver,    // write the chosen slot's copy, then note it as delivered
};
LateDelivery DecideLate(const LateSlot (&slots)[kLateSlots], uint64_t completed, uint64_t presents,
                        uint64_t delivered_fence, int& slot);

}  // namespace gpu::d3d12
