// Memory exports: virtual memory, contiguous and system memory, pools,
// kernel stacks and the executable's on-demand sections, all over the guest
// address space of mem::.
#include <algorithm>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/running_image.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {

// Section header fields (guest, part of the loaded executable headers).
constexpr uint32_t kSectionAddress = 4;
constexpr uint32_t kSectionSize = 8;
constexpr uint32_t kSectionFileOffset = 12;
constexpr uint32_t kSectionFileSize = 16;
constexpr uint32_t kSectionName = 20;
constexpr uint32_t kSectionRefCount = 24;

constexpr uint32_t kStatisticsLength = 36;

}  // namespace

void kentry_NtAllocateVirtualMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  uint32_t base = guest::Read32(a[0]);
  uint32_t size = guest::Read32(a[2]);
  const uint32_t status = mem::AllocateVirtual(base, size, a[3], a[4]);
  if (status == kStatusSuccess) {
    guest::Write32(a[0], base);
    guest::Write32(a[2], size);
  } else {
    logx::Write(logx::kWarning, "NtAllocateVirtualMemory %08X+%X type %X failed %08X",
                guest::Read32(a[0]), guest::Read32(a[2]), a[3], status);
  }
  ReturnStdcall(ctx, 5, status);
}
bool kreg_NtAllocateVirtualMemory =
    RegisterExport(184, "NtAllocateVirtualMemory", kentry_NtAllocateVirtualMemory);

void kentry_NtFreeVirtualMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  uint32_t base = guest::Read32(a[0]);
  uint32_t size = guest::Read32(a[1]);
  const uint32_t status = mem::FreeVirtual(base, size, a[2]);
  if (status == kStatusSuccess) {
    guest::Write32(a[0], base);
    guest::Write32(a[1], size);
  }
  ReturnStdcall(ctx, 3, status);
}
bool kreg_NtFreeVirtualMemory =
    RegisterExport(199, "NtFreeVirtualMemory", kentry_NtFreeVirtualMemory);

void kentry_NtQueryVirtualMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  mem::RegionInfo info{};
  if (!mem::QueryVirtual(a[0], info)) return ReturnStdcall(ctx, 2, kStatusInvalidParameter);
  const uint32_t words[7] = {info.BaseAddress, info.AllocationBase, info.AllocationProtect,
                             info.RegionSize,  info.State,          info.Protect,
                             info.Type};
  guest::WriteBytes(a[1], words, sizeof words);
  ReturnStdcall(ctx, 2, kStatusSuccess);
}
bool kreg_NtQueryVirtualMemory =
    RegisterExport(217, "NtQueryVirtualMemory", kentry_NtQueryVirtualMemory);

void kentry_MmAllocateContiguousMemory(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 1, mem::AllocContiguous(Args(ctx)[0], 0, 0xFFFFFFFF, 0));
}
bool kreg_MmAllocateContiguousMemory =
    RegisterExport(165, "MmAllocateContiguousMemory", kentry_MmAllocateContiguousMemory);

void kentry_MmAllocateContiguousMemoryEx(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  ReturnStdcall(ctx, 5, mem::AllocContiguous(a[0], a[1], a[2], a[3]));
}
bool kreg_MmAllocateContiguousMemoryEx =
    RegisterExport(166, "MmAllocateContiguousMemoryEx", kentry_MmAllocateContiguousMemoryEx);

void kentry_MmFreeContiguousMemory(X86Context& ctx, uint8_t*) {
  mem::FreeContiguous(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}
bool kreg_MmFreeContiguousMemory =
    RegisterExport(171, "MmFreeContiguousMemory", kentry_MmFreeContiguousMemory);

void kentry_MmGetPhysicalAddress(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 1, mem::PhysicalFromVirtual(Args(ctx)[0]));
}
bool kreg_MmGetPhysicalAddress =
    RegisterExport(173, "MmGetPhysicalAddress", kentry_MmGetPhysicalAddress);

void kentry_MmQueryAllocationSize(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 1, mem::AllocationSize(Args(ctx)[0]));
}
bool kreg_MmQueryAllocationSize =
    RegisterExport(180, "MmQueryAllocationSize", kentry_MmQueryAllocationSize);

void kentry_MmAllocateSystemMemory(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 2, mem::AllocSystem(Args(ctx)[0], mem::kPageSize));
}
bool kreg_MmAllocateSystemMemory =
    RegisterExport(167, "MmAllocateSystemMemory", kentry_MmAllocateSystemMemory);

void kentry_MmFreeSystemMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  mem::FreeSystem(a[0]);
  ReturnStdcall(ctx, 2, a[1]);
}
bool kreg_MmFreeSystemMemory = RegisterExport(172, "MmFreeSystemMemory", kentry_MmFreeSystemMemory);

void kentry_MmClaimGpuInstanceMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  if (a[1]) guest::Write32(a[1], 0);
  const uint32_t block = mem::AllocContiguous(a[0], 0, 0xFFFFFFFF, mem::kPageSize);
  // A failed claim must not look like a block ending at `size`.
  ReturnStdcall(ctx, 2, block ? block + a[0] : 0);
}
bool kreg_MmClaimGpuInstanceMemory =
    RegisterExport(168, "MmClaimGpuInstanceMemory", kentry_MmClaimGpuInstanceMemory);

void kentry_MmCreateKernelStack(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 2, mem::AllocStack(Args(ctx)[0]));
}
bool kreg_MmCreateKernelStack =
    RegisterExport(169, "MmCreateKernelStack", kentry_MmCreateKernelStack);

void kentry_MmDeleteKernelStack(X86Context& ctx, uint8_t*) {
  mem::FreeStack(Args(ctx)[0]);
  ReturnStdcall(ctx, 2, 0);
}
bool kreg_MmDeleteKernelStack =
    RegisterExport(170, "MmDeleteKernelStack", kentry_MmDeleteKernelStack);

void kentry_ExAllocatePoolWithTag(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 2, mem::AllocSystem(Args(ctx)[0], 16));
}
bool kreg_ExAllocatePoolWithTag =
    RegisterExport(15, "ExAllocatePoolWithTag", kentry_ExAllocatePoolWithTag);

void kentry_ExAllocatePool(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 1, mem::AllocSystem(Args(ctx)[0], 16));
}
bool kreg_ExAllocatePool = RegisterExport(14, "ExAllocatePool", kentry_ExAllocatePool);

void kentry_ExFreePool(X86Context& ctx, uint8_t*) {
  mem::FreeSystem(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}
bool kreg_ExFreePool = RegisterExport(17, "ExFreePool", kentry_ExFreePool);

void kentry_ExQueryPoolBlockSize(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 1, mem::AllocationSize(Args(ctx)[0]));
}
bool kreg_ExQueryPoolBlockSize =
    RegisterExport(23, "ExQueryPoolBlockSize", kentry_ExQueryPoolBlockSize);

void kentry_MmIsAddressValid(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 1, mem::IsCommitted(Args(ctx)[0]) ? 1 : 0);
}
bool kreg_MmIsAddressValid = RegisterExport(174, "MmIsAddressValid", kentry_MmIsAddressValid);

void kentry_MmQueryStatistics(X86Context& ctx, uint8_t*) {
  const uint32_t record = Args(ctx)[0];
  if (guest::Read32(record) != kStatisticsLength) {
    return ReturnStdcall(ctx, 1, kStatusInvalidParameter);
  }
  const mem::Usage usage = mem::Query();
  const uint32_t committed = usage.virtual_pages * mem::kPageSize;
  const uint32_t words[8] = {usage.total, usage.available,    committed, committed,
                             0,           usage.system_pages, 0,         0};
  guest::WriteBytes(record + 4, words, sizeof words);
  ReturnStdcall(ctx, 1, kStatusSuccess);
}
bool kreg_MmQueryStatistics = RegisterExport(181, "MmQueryStatistics", kentry_MmQueryStatistics);

void kentry_XeLoadSection(X86Context& ctx, uint8_t*) {
  const uint32_t header = Args(ctx)[0];
  const uint32_t count = guest::Read32(header + kSectionRefCount);
  if (count == 0) {
    const uint32_t address = guest::Read32(header + kSectionAddress);
    const uint32_t size = guest::Read32(header + kSectionSize);
    const uint32_t offset = guest::Read32(header + kSectionFileOffset);
    const uint32_t raw_size = guest::Read32(header + kSectionFileSize);
    if (!mem::Commit(address, size)) {  // mem:: has logged it
      return ReturnStdcall(ctx, 1, kStatusNoMemory);
    }
    guest::Fill(address, 0, size);
    // Computed in 64 bits: a damaged header must not wrap around to a small
    // end and read outside the file.
    const uint64_t end = uint64_t{offset} + raw_size;
    if (g_image && end <= g_image->bytes.size()) {
      guest::WriteBytes(address, g_image->bytes.data() + offset, std::min(size, raw_size));
    }
    logx::Write(logx::kTrace, "XeLoadSection %s at %08X",
                ReadCString(guest::Read32(header + kSectionName), 4096).c_str(), address);
  }
  guest::Write32(header + kSectionRefCount, count + 1);
  ReturnStdcall(ctx, 1, kStatusSuccess);
}
bool kreg_XeLoadSection = RegisterExport(327, "XeLoadSection", kentry_XeLoadSection);

void kentry_XeUnloadSection(X86Context& ctx, uint8_t*) {
  const uint32_t header = Args(ctx)[0];
  const uint32_t count = guest::Read32(header + kSectionRefCount);
  if (count == 0) return ReturnStdcall(ctx, 1, kStatusInvalidParameter);
  // The memory and its contents stay; a later load refills them.
  guest::Write32(header + kSectionRefCount, count - 1);
  ReturnStdcall(ctx, 1, kStatusSuccess);
}
bool kreg_XeUnloadSection = RegisterExport(328, "XeUnloadSection", kentry_XeUnloadSection);

}  // namespace kernel
