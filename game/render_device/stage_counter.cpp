// The combiner stage counter with its slot table, the pending records and
// the three render pools that start-up registers.
#include "game/pools/fixed_pool.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::render_device;

namespace {

constexpr uint32_t kSlots = 16;
constexpr uint32_t kSlotCases = 0x20480;
const guest::JumpTable kSlotTable =
    guest::JumpTable::Ranked("stage slots", kSlotCases, kSlots, 0x20410, kSlotCases);

// Pending records {first, second, pending word}; the codes their four bodies
// give, in code order.
constexpr uint32_t kPending = 0x9A20E8, kPendingEnd = 0x9A2120, kPendingBytes = 12;
constexpr uint32_t kPendingWord = 8;
constexpr uint32_t kPendingCount = 4;
constexpr uint32_t kPendingCases = 0x20524;
const guest::JumpTable kPendingTable =
    guest::JumpTable::Ranked("pending codes", kPendingCases, kPendingCount, 0x204C0, kPendingCases);
constexpr uint32_t kPendingCodes[kPendingCount] = {2, 3, 0, 1};
constexpr uint32_t kClearedWord = 0x9A20E4;

struct Pool {
  uint32_t at, element;
};
constexpr Pool kPools[] = {{0x9A20B8, 28}, {0x9A2050, 20}, {0x9A207C, 48}};
constexpr uint32_t kPoolAlignment = 4;

uint32_t Slot(X86Context& ctx, uint32_t position) {
  if (position >= kSlots) return kSlots - 1;
  const int slot = kSlotTable.Case(position);
  if (slot == guest::JumpTable::kUnknown) kSlotTable.Trap(ctx, position);
  return static_cast<uint32_t>(slot);
}

// Returns the address the loop stops at.
uint32_t ClearPending(uint32_t from) {
  uint32_t at = from;
  for (; at < kPendingEnd; at += kPendingBytes) guest::Write32(at, 0);
  return at;
}

}  // namespace

GUEST_FUNCTION(00020400) {
  ctx.eax = guest::Read32(cache::kStageCounter);
  guest::Return(ctx);
}

GUEST_FUNCTION(000203F0) {
  guest::Write32(cache::kStageCounter, 0);
  guest::Return(ctx);
}

// () -> the slot of the counter; the counter moves on.
GUEST_FUNCTION(000205B0) {
  const uint32_t position = guest::Read32(cache::kStageCounter);
  const uint32_t slot = Slot(ctx, position);
  guest::Write32(cache::kStageCounter, position + 1);
  ctx.eax = slot;
  guest::Return(ctx);
}

// (position) -> its stage slot; 15 from position 16 on (unsigned).
GUEST_FUNCTION(00020410) {
  ctx.eax = Slot(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000204C0) {
  for (uint32_t k = 0; k < kPendingCount; ++k) {
    const uint32_t record = kPending + kPendingBytes * k;
    if (guest::Read32(record + kPendingWord) == 0) continue;
    const int body = kPendingTable.Case(k);
    if (body == guest::JumpTable::kUnknown) kPendingTable.Trap(ctx, k);
    guest::Call(ctx, sub_0005A1F0,
                {kPendingCodes[body], guest::Read32(record), guest::Read32(record + 4)});
    guest::Write32(record + kPendingWord, 0);
  }
  guest::Return(ctx);
}

// Leaves eax at the end of the records, as its loop does.
GUEST_FUNCTION(00020580) {
  ctx.eax = ClearPending(kPending + kPendingWord);
  guest::Return(ctx);
}

// The loop of 00020580 from the address in eax.
GUEST_FUNCTION(00020587) {
  ctx.eax = ClearPending(ctx.eax);
  guest::Return(ctx);
}

GUEST_FUNCTION(000203E0) {
  guest::Write32(kClearedWord, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0001FFA0) {
  for (const Pool& p : kPools) guest::Call(ctx, sub_0001C520, {p.at, p.element, kPoolAlignment});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001FFD0) {
  ctx.eax = kPools[0].at;
  guest::Return(ctx);
}
GUEST_FUNCTION(0001FFE0) {
  ctx.eax = kPools[1].at;
  guest::Return(ctx);
}
GUEST_FUNCTION(0001FFF0) {
  ctx.eax = kPools[2].at;
  guest::Return(ctx);
}
