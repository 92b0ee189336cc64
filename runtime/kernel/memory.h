// The guest's 4 GB address space inside one host reservation, and the
// allocation maps of its regions (user virtual memory, contiguous physical
// memory, system blocks, thread stacks).
//
// Guest map: 0x00010000..0x7FFDFFFF user; 0x80000000..0x83FFFFFF physical
// (first view; kernel data below 0x80100000, contiguous blocks above);
// 0xB0000000..0xBFFFFFFF system; 0xD0000000..0xDFFFFFFF stacks;
// 0xF0000000..0xF3FFFFFF physical (second view of the same 64 MB).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "runtime/kernel/status.h"

namespace mem {

constexpr uint32_t kPhysicalSize = 0x4000000;
constexpr uint32_t kPhysicalView1 = 0x80000000;
constexpr uint32_t kPhysicalView2 = 0xF0000000;
constexpr uint32_t kPageSize = 0x1000;
constexpr uint32_t kUnit = 0x10000;  // reservation granularity
constexpr uint32_t kUserTop = 0x7FFE0000;
constexpr uint32_t kTotalPages = 0x4000;

// Allocation types, states, types and protections, as the console numbers them.
constexpr uint32_t MEM_COMMIT = 0x1000;
constexpr uint32_t MEM_RESERVE = 0x2000;
constexpr uint32_t MEM_DECOMMIT = 0x4000;
constexpr uint32_t MEM_RELEASE = 0x8000;
constexpr uint32_t MEM_FREE = 0x10000;
constexpr uint32_t MEM_PRIVATE = 0x20000;
constexpr uint32_t MEM_TOP_DOWN = 0x100000;
constexpr uint32_t PAGE_NOACCESS = 1;
constexpr uint32_t PAGE_READWRITE = 4;

// The statuses the virtual-memory calls answer with.
using kernel::kStatusConflictingAddresses;
using kernel::kStatusFreeVmNotAtBase;
using kernel::kStatusInvalidPageProtection;
using kernel::kStatusInvalidParameter;
using kernel::kStatusNoMemory;

// Free and handed-out ranges of one region, start → size.
class Ranges {
 public:
  uint32_t Alloc(uint32_t size, uint32_t alignment, uint32_t lowest, uint32_t highest,
                 bool top_down);
  void Remove(uint32_t start, uint32_t size);
  void Release(uint32_t start, uint32_t size);

  std::map<uint32_t, uint32_t> free;
  std::map<uint32_t, uint32_t> used;
};

struct Reservation {
  uint32_t size = 0;
  uint32_t protect = 0;
  std::vector<uint8_t> pages;  // one byte per 4 KB page, 1 = committed
};

// The console's 32-bit memory-information layout.
struct RegionInfo {
  uint32_t BaseAddress;
  uint32_t AllocationBase;
  uint32_t AllocationProtect;
  uint32_t RegionSize;
  uint32_t State;
  uint32_t Protect;
  uint32_t Type;
};

// Counts of 4 KB pages.
struct Usage {
  uint32_t total;
  uint32_t available;
  uint32_t virtual_pages;
  uint32_t contiguous_pages;
  uint32_t system_pages;
};

extern uint8_t* g_base;
extern std::recursive_mutex g_lock;
extern std::vector<uint8_t> g_committed;
extern bool g_ranges_ready;
extern Ranges g_user, g_contig, g_system, g_stacks;
extern std::map<uint32_t, Reservation> g_reserved;
extern std::map<uint32_t, uint32_t> g_stack_tops;

bool Init();
uint8_t* Base();

bool Commit(uint32_t address, uint32_t size);
void Decommit(uint32_t address, uint32_t size);
bool IsCommitted(uint32_t address);
// Every page of [address, address + size) is committed (an empty range is;
// one that runs past 4 GB is not).
bool IsRangeCommitted(uint32_t address, uint32_t size);
bool InPhysicalWindow(uint32_t address);

// Reserves and commits the executable image's range; false when the host
// could not commit it.
bool ReserveImage(uint32_t address, uint32_t size);

uint32_t AllocateVirtual(uint32_t& base, uint32_t& size, uint32_t type, uint32_t protect);
uint32_t FreeVirtual(uint32_t& base, uint32_t& size, uint32_t type);
bool QueryVirtual(uint32_t address, RegionInfo& info);

uint32_t AllocContiguous(uint32_t size, uint32_t lowest, uint32_t highest, uint32_t alignment);
void FreeContiguous(uint32_t address);
uint32_t AllocSystem(uint32_t size, uint32_t alignment);
void FreeSystem(uint32_t address);
uint32_t AllocStack(uint32_t size);
void FreeStack(uint32_t top);
uint32_t AllocationSize(uint32_t address);

uint32_t PhysicalFromVirtual(uint32_t address);
uint32_t VirtualFromPhysical(uint32_t address);

Usage Query();

}  // namespace mem
