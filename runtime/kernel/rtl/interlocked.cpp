// The guest's atomic operations: interlocked exports on guest words and the
// singly linked list exports.
//
// SLIST_HEADER (8 bytes): +0 u32 first entry (0 when empty), +4 u16 depth,
// +6 u16 sequence. Every entry starts with the u32 link to the next one.
#include <mutex>

#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"

namespace kernel {

namespace {

// One lock for every list: the guest's lists are short and rarely contended,
// and a lock keeps depth and sequence consistent with the first entry.
std::mutex g_slist;

void Bump(uint32_t header, int depth_change, int sequence_change) {
  guest::Write16(header + 4, static_cast<uint16_t>(guest::Read16(header + 4) + depth_change));
  guest::Write16(header + 6, static_cast<uint16_t>(guest::Read16(header + 6) + sequence_change));
}

}  // namespace

KERNEL_EXPORT(53, InterlockedIncrement) {
  ReturnStdcall(ctx, 0, __atomic_add_fetch(guest::Word(ctx.ecx), 1u, __ATOMIC_SEQ_CST));
}

KERNEL_EXPORT(52, InterlockedDecrement) {
  ReturnStdcall(ctx, 0, __atomic_sub_fetch(guest::Word(ctx.ecx), 1u, __ATOMIC_SEQ_CST));
}

KERNEL_EXPORT(54, InterlockedExchange) {
  ReturnStdcall(ctx, 0, __atomic_exchange_n(guest::Word(ctx.ecx), ctx.edx, __ATOMIC_SEQ_CST));
}

KERNEL_EXPORT(55, InterlockedExchangeAdd) {
  ReturnStdcall(ctx, 0, __atomic_fetch_add(guest::Word(ctx.ecx), ctx.edx, __ATOMIC_SEQ_CST));
}

// Two register arguments and one stack slot: the comparand.
void InterlockedCompareExchangeEntry(X86Context& ctx, uint8_t*) {
  uint32_t previous = Args(ctx)[0];
  __atomic_compare_exchange_n(guest::Word(ctx.ecx), &previous, ctx.edx, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  ReturnStdcall(ctx, 1, previous);
}
bool kreg_InterlockedCompareExchange =
    RegisterExport(51, "InterlockedCompareExchange", InterlockedCompareExchangeEntry);

KERNEL_EXPORT(58, InterlockedPushEntrySList) {
  std::lock_guard<std::mutex> lock(g_slist);
  const uint32_t header = ctx.ecx, entry = ctx.edx;
  const uint32_t first = guest::Read32(header);
  guest::Write32(entry, first);
  guest::Write32(header, entry);
  Bump(header, 1, 1);
  ReturnStdcall(ctx, 0, first);
}

KERNEL_EXPORT(57, InterlockedPopEntrySList) {
  std::lock_guard<std::mutex> lock(g_slist);
  const uint32_t header = ctx.ecx;
  const uint32_t first = guest::Read32(header);
  if (first) {
    guest::Write32(header, guest::Read32(first));
    Bump(header, -1, 1);
  }
  ReturnStdcall(ctx, 0, first);
}

KERNEL_EXPORT(56, InterlockedFlushSList) {
  std::lock_guard<std::mutex> lock(g_slist);
  const uint32_t header = ctx.ecx;
  const uint32_t first = guest::Read32(header);
  guest::Write32(header, 0);
  guest::Write16(header + 4, 0);
  ReturnStdcall(ctx, 0, first);
}

}  // namespace kernel
