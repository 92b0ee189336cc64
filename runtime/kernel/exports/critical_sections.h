// The console's critical section over the guest's own 28-byte structure:
// +0 a synchronisation-event header (bound to a host event on the first
// contention), +16 lock count (-1 free), +20 the owner's recursion count,
// +24 the owner's thread block. The lock count changes only through host
// atomic operations on the guest word.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace kernel {

constexpr uint32_t kCsLockCount = 16;
constexpr uint32_t kCsRecursion = 20;
constexpr uint32_t kCsOwner = 24;

void kimpl_RtlInitializeCriticalSection(uint32_t section);
void kimpl_RtlEnterCriticalSection(X86Context& ctx, uint32_t section);
void kimpl_RtlLeaveCriticalSection(X86Context& ctx, uint32_t section);
bool kimpl_RtlTryEnterCriticalSection(X86Context& ctx, uint32_t section);

}  // namespace kernel
