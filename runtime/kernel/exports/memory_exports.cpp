// Memory exports: virtual memory, contiguous and system memory, pools,
// kernel stacks and the executable's on-demand sections, all over the guest
// address space of mem::.
#include <algorithm>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"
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

constexpr uint32_t kStatisticsLength = 36;

}  // namespace

KERNEL_EXPORT(184, NtAllocateVirtualMemory) {
  const Args a(ctx);
  uint32_t region = guest::Read32(a[0]);
  uint32_t size = guest::Read32(a[2]);
  const uint32_t status = mem::AllocateVirtual(region, size, a[3], a[4]);
  if (status == kStatusSuccess) {
    guest::Write32(a[0], region);
    guest::Write32(a[2], size);
  } else {
    logx::Write(logx::kWarning, "NtAllocateVirtualMemory %08X+%X type %X failed %08X",
                guest::Read32(a[0]), guest::Read32(a[2]), a[3], status);
  }
  ReturnStdcall(ctx, 5, status);
}

KERNEL_EXPORT(199, NtFreeVirtualMemory) {
  const Args a(ctx);
  uint32_t region = guest::Read32(a[0]);
  uint32_t size = guest::Read32(a[1]);
  const uint32_t status = mem::FreeVirtual(region, size, a[2]);
  if (status == kStatusSuccess) {
    guest::Write32(a[0], region);
    guest::Write32(a[1], size);
  }
  ReturnStdcall(ctx, 3, status);
}

KERNEL_EXPORT(217, NtQueryVirtualMemory) {
  const Args a(ctx);
  mem::RegionInfo info{};
  if (!mem::QueryVirtual(a[0], info)) return ReturnStdcall(ctx, 2, kStatusInvalidParameter);
  const uint32_t words[7] = {info.BaseAddress, info.AllocationBase, info.AllocationProtect,
                             info.RegionSize,  info.State,          info.Protect,
                             info.Type};
  guest::WriteBytes(a[1], words, sizeof words);
  ReturnStdcall(ctx, 2, kStatusSuccess);
}

KERNEL_EXPORT(165, MmAllocateContiguousMemory) {
  ReturnStdcall(ctx, 1, mem::AllocContiguous(Args(ctx)[0], 0, 0xFFFFFFFF, 0));
}

KERNEL_EXPORT(166, MmAllocateContiguousMemoryEx) {
  const Args a(ctx);
  ReturnStdcall(ctx, 5, mem::AllocContiguous(a[0], a[1], a[2], a[3]));
}

KERNEL_EXPORT(171, MmFreeContiguousMemory) {
  mem::FreeContiguous(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(173, MmGetPhysicalAddress) {
  ReturnStdcall(ctx, 1, mem::PhysicalFromVirtual(Args(ctx)[0]));
}

KERNEL_EXPORT(180, MmQueryAllocationSize) {
  ReturnStdcall(ctx, 1, mem::AllocationSize(Args(ctx)[0]));
}

KERNEL_EXPORT(167, MmAllocateSystemMemory) {
  ReturnStdcall(ctx, 2, mem::AllocSystem(Args(ctx)[0], mem::kPageSize));
}

KERNEL_EXPORT(172, MmFreeSystemMemory) {
  const Args a(ctx);
  mem::FreeSystem(a[0]);
  ReturnStdcall(ctx, 2, a[1]);
}

KERNEL_EXPORT(168, MmClaimGpuInstanceMemory) {
  const Args a(ctx);
  if (a[1]) guest::Write32(a[1], 0);
  const uint32_t block = mem::AllocContiguous(a[0], 0, 0xFFFFFFFF, mem::kPageSize);
  // A failed claim must not look like a block ending at `size`.
  ReturnStdcall(ctx, 2, block ? block + a[0] : 0);
}

KERNEL_EXPORT(169, MmCreateKernelStack) {
  ReturnStdcall(ctx, 2, mem::AllocStack(Args(ctx)[0]));
}

KERNEL_EXPORT(170, MmDeleteKernelStack) {
  mem::FreeStack(Args(ctx)[0]);
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(15, ExAllocatePoolWithTag) {
  ReturnStdcall(ctx, 2, mem::AllocSystem(Args(ctx)[0], 16));
}

KERNEL_EXPORT(14, ExAllocatePool) {
  ReturnStdcall(ctx, 1, mem::AllocSystem(Args(ctx)[0], 16));
}

KERNEL_EXPORT(17, ExFreePool) {
  mem::FreeSystem(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(23, ExQueryPoolBlockSize) {
  ReturnStdcall(ctx, 1, mem::AllocationSize(Args(ctx)[0]));
}

KERNEL_EXPORT(174, MmIsAddressValid) {
  ReturnStdcall(ctx, 1, mem::IsCommitted(Args(ctx)[0]) ? 1 : 0);
}

KERNEL_EXPORT(181, MmQueryStatistics) {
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

KERNEL_EXPORT(327, XeLoadSection) {
  const uint32_t header = Args(ctx)[0];
  const uint32_t count = guest::Read32(header + xbe::kSectionRefCountOffset);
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
  guest::Write32(header + xbe::kSectionRefCountOffset, count + 1);
  ReturnStdcall(ctx, 1, kStatusSuccess);
}

KERNEL_EXPORT(328, XeUnloadSection) {
  const uint32_t header = Args(ctx)[0];
  const uint32_t count = guest::Read32(header + xbe::kSectionRefCountOffset);
  if (count == 0) return ReturnStdcall(ctx, 1, kStatusInvalidParameter);
  // The memory and its contents stay; a later load refills them.
  guest::Write32(header + xbe::kSectionRefCountOffset, count - 1);
  ReturnStdcall(ctx, 1, kStatusSuccess);
}

}  // namespace kernel
