/*
 * Picks the newest finished copy that is still fresh, then compares its fence with the last
 * delivered one to tell whether it is new.
 */
#include "runtime/gpu/d3d12/logic/late_copies.h"

namespace gpu::d3d12 {

int ChooseLateSlot(const LateSlot (&slots)[kLateSlots], uint64_t completed, uint64_t presents) {
  int best = -1;
  for (unsigned i = 0; i < kLateSlots; ++i) {
    const LateSlot& s = slots[i];
    // Recorded at present 10, a copy is still fresh at 14 and too old at 15.
    const bool ready = s.fence != 0 && s.fence <= completed && presents - s.presents < kLateMaxAge;
    if (ready && (best < 0 || s.fence > slots[best].fence)) best = static_cast<int>(i);
  }
  return best;
}

LateDelivery DecideLate(const LateSlot (&slots)[kLateSlots], uint64_t completed, uint64_t presents,
                        uint64_t delivered_fence, int& slot) {
  slot = ChooseLateSlot(slots, completed, presents);
  if (slot < 0) return LateDelivery::kNone;
  return slots[slot].fence <= delivered_fence ? LateDelivery::kDelivered : LateDelivery::kDeliver;
}

}  // namespace gpu::d3d12
