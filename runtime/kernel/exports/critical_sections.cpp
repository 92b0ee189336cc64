#include "runtime/kernel/exports/critical_sections.h"

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace kernel {

namespace {

int32_t* LockCount(uint32_t section) {
  return reinterpret_cast<int32_t*>(guest::Word(section + kCsLockCount));
}

void BecomeOwner(uint32_t section, uint32_t me) {
  guest::Write32(section + kCsOwner, me);
  guest::Write32(section + kCsRecursion, 1);
}

}  // namespace

void kimpl_RtlInitializeCriticalSection(uint32_t section) {
  guest::Write8(section + 0, 1);  // synchronisation event
  guest::Write8(section + 1, 0);
  guest::Write8(section + 2, 4);
  guest::Write8(section + 3, 0);
  guest::Write32(section + 4, 0);
  guest::Write32(section + 8, section + 8);
  guest::Write32(section + 12, section + 8);
  guest::Write32(section + kCsLockCount, 0xFFFFFFFF);
  guest::Write32(section + kCsRecursion, 0);
  guest::Write32(section + kCsOwner, 0);
}

void kimpl_RtlEnterCriticalSection(X86Context& ctx, uint32_t section) {
  const uint32_t me = CallerIdentity();
  if (__atomic_add_fetch(LockCount(section), 1, __ATOMIC_SEQ_CST) == 0) {
    BecomeOwner(section, me);
    return;
  }
  // Only the owner itself ever writes its own identity here.
  if (__atomic_load_n(guest::Word(section + kCsOwner), __ATOMIC_RELAXED) == me) {
    guest::Write32(section + kCsRecursion, guest::Read32(section + kCsRecursion) + 1);
    return;
  }
  // The event's signal outlives a leave that comes before this wait starts.
  Wait({FromPointer(section)}, false, kNoTimeout, false);
  BecomeOwner(section, me);
}

void kimpl_RtlLeaveCriticalSection(X86Context& ctx, uint32_t section) {
  const uint32_t recursion = guest::Read32(section + kCsRecursion) - 1;
  guest::Write32(section + kCsRecursion, recursion);
  if (recursion != 0) {
    __atomic_sub_fetch(LockCount(section), 1, __ATOMIC_SEQ_CST);
    return;
  }
  __atomic_store_n(guest::Word(section + kCsOwner), 0u, __ATOMIC_RELAXED);
  if (__atomic_sub_fetch(LockCount(section), 1, __ATOMIC_SEQ_CST) < 0) return;
  SetEvent(*FromPointer(section));
}

bool kimpl_RtlTryEnterCriticalSection(X86Context& ctx, uint32_t section) {
  const uint32_t me = CallerIdentity();
  int32_t expected = -1;
  if (__atomic_compare_exchange_n(LockCount(section), &expected, 0, false, __ATOMIC_SEQ_CST,
                                  __ATOMIC_SEQ_CST)) {
    BecomeOwner(section, me);
    return true;
  }
  if (__atomic_load_n(guest::Word(section + kCsOwner), __ATOMIC_RELAXED) == me) {
    __atomic_add_fetch(LockCount(section), 1, __ATOMIC_SEQ_CST);
    guest::Write32(section + kCsRecursion, guest::Read32(section + kCsRecursion) + 1);
    return true;
  }
  return false;
}

KERNEL_EXPORT(291, RtlInitializeCriticalSection) {
  kimpl_RtlInitializeCriticalSection(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(277, RtlEnterCriticalSection) {
  kimpl_RtlEnterCriticalSection(ctx, Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

// Critical regions are no-ops, so the region forms are the plain ones.
KERNEL_EXPORT(278, RtlEnterCriticalSectionAndRegion) {
  kimpl_RtlEnterCriticalSection(ctx, Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(294, RtlLeaveCriticalSection) {
  kimpl_RtlLeaveCriticalSection(ctx, Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(295, RtlLeaveCriticalSectionAndRegion) {
  kimpl_RtlLeaveCriticalSection(ctx, Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(306, RtlTryEnterCriticalSection) {
  const bool entered = kimpl_RtlTryEnterCriticalSection(ctx, Args(ctx)[0]);
  ReturnStdcall(ctx, 1, entered ? 1 : 0);
}

}  // namespace kernel
