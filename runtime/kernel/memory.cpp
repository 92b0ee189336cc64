/*
 * Hands out guest addresses inside one 4 GB host window and tracks which pages are usable. Four
 * separate areas keep maps of free ranges; virtual, system and stack allocations take a range
 * first, then commit host pages, and give the range back if that fails. Virtual memory is also
 * tracked page by page in reservations. Physical memory is one section mapped at two addresses, so
 * it needs no commit. Init must succeed before memory is committed or cleared, and the lock is
 * recursive because the allocators call Commit and Decommit while holding it.
 */
#include "runtime/kernel/memory.h"

#include <algorithm>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/platform/virtual_memory.h"

namespace mem {

uint8_t* g_base = nullptr;
std::recursive_mutex g_lock;
// One byte for each 4 KB page of the window: 0x100000 pages make 4 GB.
std::vector<uint8_t> g_committed(0x100000, 0);
bool g_ranges_ready = false;
Ranges g_user, g_contig, g_system, g_stacks;
std::map<uint32_t, Reservation> g_reserved;
// Maps the top of a stack, the one address its owner is given, to the start of its range.
std::map<uint32_t, uint32_t> g_stack_tops;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr uint64_t kWindow = 0x100000000ull;
// Inaccessible bytes after the window, so that a guest address plus a length
// never reaches other host memory.
constexpr uint64_t kGuard = 0x10000;

// `unit` must be a power of two. In 64 bits a sum near 4 GB does not wrap: 0xFFFFF001 in units of
// 0x1000 gives 0x100000000.
uint64_t RoundUp(uint64_t v, uint64_t unit) {
  return (v + unit - 1) & ~(unit - 1);
}

// Runs under the caller's lock. The flag matters: filling the maps again would offer addresses
// that are already in use. No area contains address 0, so the allocators can return 0 for failure.
void EnsureRanges() {
  if (g_ranges_ready) return;
  g_user.free[0x10000] = 0x7FFD0000;
  g_contig.free[0x80100000] = 0x3F00000;
  g_system.free[0xB0000000] = 0x10000000;
  g_stacks.free[0xD0000000] = 0x10000000;
  g_ranges_ready = true;
}

// The reservation whose start is the greatest not above `address`, when
// `address` lies inside it.
std::map<uint32_t, Reservation>::iterator FindReservation(uint32_t address) {
  auto it = g_reserved.upper_bound(address);
  if (it == g_reserved.begin()) return g_reserved.end();
  --it;
  if (static_cast<uint64_t>(address) >= static_cast<uint64_t>(it->first) + it->second.size)
    return g_reserved.end();
  return it;
}

// `start` and `end` are guest addresses. Pages outside the reservation are skipped, including
// those below it, whose unsigned index wraps to a huge number.
void MarkPages(Reservation& r, uint32_t res_start, uint64_t start, uint64_t end, uint8_t value) {
  for (uint64_t a = start; a < end; a += kPageSize) {
    uint64_t index = (a - res_start) / kPageSize;
    if (index < r.pages.size()) r.pages[index] = value;
  }
}

uint64_t SumSizes(const std::map<uint32_t, uint32_t>& m) {
  uint64_t sum = 0;
  for (auto& [start, size] : m) sum += size;
  return sum;
}

}  // namespace

// Takes the first range that fits, from the bottom or from the top, and returns 0 if none does.
// `size` must not be 0; `alignment` is 0 or a power of two; `highest` is the last byte the block
// may use.
uint32_t Ranges::Alloc(uint32_t size, uint32_t alignment, uint32_t lowest, uint32_t highest,
                       bool top_down) {
  const uint64_t mask = alignment == 0 ? ~0ull : ~static_cast<uint64_t>(alignment - 1);
  uint64_t found = 0;
  bool ok = false;
  if (!top_down) {
    for (auto& [start, length] : free) {
      uint64_t end = static_cast<uint64_t>(start) + length;
      // With alignment 0x10000, a range starting at 0x12000 gives 0x21FFF before masking and
      // 0x20000 after it.
      uint64_t candidate =
          (std::max<uint64_t>(lowest, start) + alignment - (alignment ? 1 : 0)) & mask;
      if (candidate + size - 1 <= highest && candidate + size <= end) {
        found = candidate;
        ok = true;
        break;
      }
    }
  } else {
    for (auto it = free.rbegin(); it != free.rend(); ++it) {
      uint64_t end = static_cast<uint64_t>(it->first) + it->second;
      uint64_t limit = std::min<uint64_t>(end, static_cast<uint64_t>(highest) + 1);
      // Without this test the subtraction below would wrap to a huge candidate that passes both
      // lower-bound checks.
      if (limit < size) continue;
      // Masking moves the block down: a limit of 0x84000000, size 0x3000 and alignment 0x10000
      // give 0x83FF0000. The bytes left above it stay free.
      uint64_t candidate = (limit - size) & mask;
      if (candidate >= lowest && candidate >= it->first) {
        found = candidate;
        ok = true;
        break;
      }
    }
  }
  if (!ok) return 0;
  Remove(static_cast<uint32_t>(found), size);
  used[static_cast<uint32_t>(found)] = size;
  return static_cast<uint32_t>(found);
}

// Cuts a span out of the one free range that holds it whole; if there is none, nothing changes.
// Taking 0x20000..0x30000 from 0x10000..0x50000 leaves 0x10000..0x20000 and 0x30000..0x50000.
void Ranges::Remove(uint32_t start, uint32_t size) {
  const uint64_t span_end = static_cast<uint64_t>(start) + size;
  for (auto it = free.begin(); it != free.end(); ++it) {
    const uint64_t end = static_cast<uint64_t>(it->first) + it->second;
    if (it->first <= start && span_end <= end) {
      const uint32_t range_start = it->first;
      // Erased before the pieces are added, because the front piece uses the same key. The
      // iterator is invalid from here on, so the loop has to return.
      free.erase(it);
      if (start > range_start) free[range_start] = start - range_start;
      if (end > span_end)
        free[static_cast<uint32_t>(span_end)] = static_cast<uint32_t>(end - span_end);
      return;
    }
  }
}

// Puts a range back and joins it to free neighbours, so that large blocks can be found again. The
// following range is merged first; the preceding one then absorbs the result. `used` is not
// touched: callers erase their own entry.
void Ranges::Release(uint32_t start, uint32_t size) {
  auto it = free.emplace(start, size).first;
  auto next = std::next(it);
  if (next != free.end() && static_cast<uint64_t>(it->first) + it->second == next->first) {
    it->second += next->second;
    free.erase(next);
  }
  if (it != free.begin()) {
    auto prev = std::prev(it);
    if (static_cast<uint64_t>(prev->first) + prev->second == it->first) {
      prev->second += it->second;
      free.erase(it);
    }
  }
}

bool Init() {
  Lock lock(g_lock);
  // A repeated call keeps the existing space.
  if (g_base) {
    logx::Write(logx::kTrace, "memory: guest space at %p", static_cast<void*>(g_base));
    return true;
  }
  // Created once and used for both views, so a write through one physical address shows at the
  // other. Later attempts and calls use the same section.
  static const platform::Descriptor s_section = platform::CreateSection(kPhysicalSize);
  if (s_section == platform::kNoDescriptor) {
    logx::Write(logx::kError, "memory: could not reserve the 4 GB guest space");
    return false;
  }
  // The first three places are the usual ones. On Windows the program's own
  // image sits at 0x140000000 and the system's libraries near it, so those
  // can all be taken; the space is then looked for at every further 4 GB up
  // to 512 GB, and only then wherever the system chooses, which under wine
  // does not always find room for a window this large.
  std::vector<uint64_t> candidates = {0x100000000ull, 0x200000000ull, 0x300000000ull};
  // Adds 124 places, which makes 128 with the three above and the system's choice below, tried in
  // up to four rounds.
  for (uint64_t at = 0x400000000ull; at < 0x8000000000ull; at += kWindow) candidates.push_back(at);
  candidates.push_back(0);
  // On Windows a view cannot be mapped inside a reservation: the platform
  // layer frees that part of it for a moment, and an allocation on another
  // thread (the input and sound libraries start threads first) may take the
  // gap. The space is then released and built again, elsewhere if need be.
  constexpr int kAttempts = 4;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    for (uint64_t candidate : candidates) {
      void* p = platform::Reserve(reinterpret_cast<void*>(candidate), kWindow + kGuard);
      if (!p) continue;
      auto* b = static_cast<uint8_t*>(p);
      if (platform::MapSection(s_section, b + kPhysicalView1, kPhysicalSize) &&
          platform::MapSection(s_section, b + kPhysicalView2, kPhysicalSize)) {
        // Set only when both views are mapped, so a non-null base means that the space is
        // complete.
        g_base = b;
        logx::Write(logx::kTrace, "memory: guest space at %p", p);
        return true;
      }
      logx::Write(logx::kWarning,
                  "memory: the physical memory views could not be mapped in the guest space at "
                  "%p; trying again",
                  p);
      platform::Release(p, kWindow + kGuard);
    }
  }
  logx::Write(logx::kError, "memory: could not reserve the 4 GB guest space");
  return false;
}

uint8_t* Base() {
  return g_base;
}

bool InPhysicalWindow(uint32_t address) {
  return (address >= kPhysicalView1 && address < kPhysicalView1 + kPhysicalSize) ||
         (address >= kPhysicalView2 && address < kPhysicalView2 + kPhysicalSize);
}

bool Commit(uint32_t address, uint32_t size) {
  // Init has already mapped the physical views, so there is nothing to commit.
  if (size == 0 || InPhysicalWindow(address)) return true;
  Lock lock(g_lock);
  const uint64_t start = address & ~static_cast<uint64_t>(kPageSize - 1);
  // Rounding goes outwards to whole pages: two bytes at 0x10FFF commit 0x10000..0x12000.
  const uint64_t end = RoundUp(static_cast<uint64_t>(address) + size, kPageSize);
  // A range past the top of the window would open the guard beyond it.
  if (end > kWindow || !platform::Commit(g_base + start, end - start)) {
    logx::Write(logx::kError, "memory: commit %08X+%X failed", static_cast<uint32_t>(start),
                static_cast<uint32_t>(end - start));
    return false;
  }
  // Marked only after the host commit succeeded, so the table never promises pages that were
  // refused.
  std::fill(g_committed.begin() + start / kPageSize, g_committed.begin() + end / kPageSize, 1);
  return true;
}

void Decommit(uint32_t address, uint32_t size) {
  if (size == 0 || InPhysicalWindow(address)) return;
  Lock lock(g_lock);
  // This also rounds outwards, so a page that is only partly covered is lost whole.
  const uint64_t start = address & ~static_cast<uint64_t>(kPageSize - 1);
  const uint64_t end = std::min(RoundUp(static_cast<uint64_t>(address) + size, kPageSize), kWindow);
  platform::Decommit(g_base + start, end - start);
  std::fill(g_committed.begin() + start / kPageSize, g_committed.begin() + end / kPageSize, 0);
}

bool IsCommitted(uint32_t address) {
  if (InPhysicalWindow(address)) return true;
  return g_committed[address >> 12] != 0;
}

bool IsRangeCommitted(uint32_t address, uint32_t size) {
  if (size == 0) return true;
  const uint64_t last = static_cast<uint64_t>(address) + size - 1;
  // The last byte may be 0xFFFFFFFF but not beyond, so 0x1000 bytes at 0xFFFFF000 are still
  // accepted.
  if (last > 0xFFFFFFFFu) return false;
  for (uint64_t page = address & ~static_cast<uint64_t>(kPageSize - 1); page <= last;
       page += kPageSize) {
    if (!IsCommitted(static_cast<uint32_t>(page))) return false;
  }
  return true;
}

// Claims a fixed place for the program image and records it as a fully committed reservation. It
// must run before that place can be handed out, because Remove does nothing when the range is no
// longer free.
bool ReserveImage(uint32_t address, uint32_t size) {
  Lock lock(g_lock);
  EnsureRanges();
  const uint32_t start = address & ~(kUnit - 1);
  const uint64_t end = RoundUp(static_cast<uint64_t>(address) + size, kUnit);
  const uint32_t length = static_cast<uint32_t>(end - start);
  g_user.Remove(start, length);
  Reservation& r = g_reserved[start];
  r.size = length;
  r.protect = PAGE_READWRITE;
  r.pages.assign(length / kPageSize, 1);
  return Commit(start, length);
}

// `base` and `size` go in as the request and come back rounded to what was really reserved or
// committed. A commit without a base reserves its own range first. Returns 0 on success.
uint32_t AllocateVirtual(uint32_t& base, uint32_t& size, uint32_t type, uint32_t protect) {
  Lock lock(g_lock);
  EnsureRanges();
  if (size == 0) return kStatusInvalidParameter;

  bool reserved_here = false;
  if ((type & MEM_RESERVE) || ((type & MEM_COMMIT) && base == 0)) {
    uint32_t start;
    uint64_t length;
    if (base != 0) {
      start = base & ~(kUnit - 1);
      auto it = g_user.free.upper_bound(start);
      if (it == g_user.free.begin()) return kStatusConflictingAddresses;
      --it;
      // The end is rounded from the unrounded base, so moving the start down does not cut off the
      // tail.
      length = RoundUp(static_cast<uint64_t>(base) + size, kUnit) - start;
      if (static_cast<uint64_t>(start) + length > static_cast<uint64_t>(it->first) + it->second)
        return kStatusConflictingAddresses;
      g_user.Remove(start, static_cast<uint32_t>(length));
    } else {
      length = RoundUp(size, kUnit);
      if (length > 0xFFFFFFFFull) return kStatusNoMemory;
      start = g_user.Alloc(static_cast<uint32_t>(length), kUnit, 0x10000, 0x7FFDFFFF,
                           (type & MEM_TOP_DOWN) != 0);
      if (start == 0) return kStatusNoMemory;
      // Virtual ranges live in g_reserved; FreeVirtual never clears `used`, so an entry left there
      // would go stale.
      g_user.used.erase(start);
    }
    Reservation& r = g_reserved[start];
    r.size = static_cast<uint32_t>(length);
    r.protect = protect;
    r.pages.assign(length / kPageSize, 0);
    // The commit step below works from these rounded values, so a combined reserve and commit
    // covers the whole reservation.
    base = start;
    size = static_cast<uint32_t>(length);
    reserved_here = true;
  }
  if (!(type & MEM_COMMIT)) return 0;

  auto it = FindReservation(base);
  if (it == g_reserved.end()) return kStatusInvalidPageProtection;
  const uint64_t res_end = static_cast<uint64_t>(it->first) + it->second.size;
  const uint64_t end = RoundUp(static_cast<uint64_t>(base) + size, kPageSize);
  // A commit may not run on into the next reservation, even when the two touch.
  if (end > res_end) return kStatusConflictingAddresses;
  const uint32_t start = base & ~(kPageSize - 1);
  if (!Commit(start, static_cast<uint32_t>(end - start))) {
    // Only a reservation made by this call is undone; one that existed before stays as it was.
    if (reserved_here) {
      g_user.Release(it->first, it->second.size);
      g_reserved.erase(it);
    }
    return kStatusNoMemory;
  }
  // Commit updated the window-wide table; this updates the reservation's own map, which
  // QueryVirtual and Query read.
  MarkPages(it->second, it->first, start, end, 1);
  base = start;
  size = static_cast<uint32_t>(end - start);
  return 0;
}

uint32_t FreeVirtual(uint32_t& base, uint32_t& size, uint32_t type) {
  Lock lock(g_lock);
  EnsureRanges();
  auto it = FindReservation(base);
  if (it == g_reserved.end()) return kStatusFreeVmNotAtBase;
  const uint32_t res_start = it->first;
  const uint64_t res_end = static_cast<uint64_t>(res_start) + it->second.size;

  // A release ignores `size` and accepts an address anywhere in the reservation; the whole of it
  // goes, and the caller gets its real start and size.
  if (type & MEM_RELEASE) {
    const uint32_t res_size = it->second.size;
    Decommit(res_start, res_size);
    g_reserved.erase(it);
    g_user.Release(res_start, res_size);
    base = res_start;
    size = res_size;
    return 0;
  }
  const uint32_t start = base & ~(kPageSize - 1);
  // Size 0 means from the page of `base` to the end of the reservation. The addresses stay
  // reserved and can be committed again.
  uint64_t end = size == 0 ? res_end : RoundUp(static_cast<uint64_t>(base) + size, kPageSize);
  end = std::min(end, res_end);  // the page map covers the reservation only
  Decommit(start, static_cast<uint32_t>(end - start));
  MarkPages(it->second, res_start, start, end, 0);
  base = start;
  size = static_cast<uint32_t>(end - start);
  return 0;
}

// Describes the run of pages in one state that starts at the page asked about. In a reservation
// whose page map is 1, 1, 0, the first page reports two committed pages and the third one reserved
// page.
bool QueryVirtual(uint32_t address, RegionInfo& info) {
  Lock lock(g_lock);
  const uint32_t page = address & ~(kPageSize - 1);
  auto it = FindReservation(address);
  if (it != g_reserved.end()) {
    const Reservation& r = it->second;
    const size_t first = (page - it->first) / kPageSize;
    const uint8_t state = r.pages[first];
    size_t n = 0;
    while (first + n < r.pages.size() && r.pages[first + n] == state) ++n;
    info.BaseAddress = page;
    info.AllocationBase = it->first;
    info.AllocationProtect = r.protect;
    info.RegionSize = static_cast<uint32_t>(n * kPageSize);
    info.State = state ? MEM_COMMIT : MEM_RESERVE;
    info.Protect = state ? r.protect : 0;
    info.Type = MEM_PRIVATE;
    return true;
  }
  auto next = g_reserved.upper_bound(address);
  const uint32_t limit = next == g_reserved.end() ? kUserTop : next->first;
  info.BaseAddress = page;
  info.AllocationBase = 0;
  info.AllocationProtect = 0;
  // The free gap ends at the next reservation or at kUserTop. From kUserTop up one page is
  // reported and the result is false.
  info.RegionSize = limit > page ? limit - page : kPageSize;
  info.State = MEM_FREE;
  info.Protect = PAGE_NOACCESS;
  info.Type = 0;
  return address < kUserTop;
}

uint32_t AllocContiguous(uint32_t size, uint32_t lowest, uint32_t highest, uint32_t alignment) {
  Lock lock(g_lock);
  EnsureRanges();
  uint64_t length = RoundUp(size, kPageSize);
  if (length == 0) length = kPageSize;
  const uint32_t align = alignment > kPageSize ? alignment : kPageSize;
  const uint32_t lower = (lowest & 0x3FFFFFF) | kPhysicalView1;
  // The caller's limits are physical addresses and are moved into the first view; a `highest` of
  // 0xFFFFFFFF becomes the last byte of physical memory.
  const uint32_t upper = std::min<uint32_t>(highest, 0x3FFFFFF) | kPhysicalView1;
  uint32_t address = 0;
  // Checked before the cast to 32 bits, where a rounded length of 0x100000000 would turn into 0.
  if (length <= kPhysicalSize)
    address = g_contig.Alloc(static_cast<uint32_t>(length), align, lower, upper, true);
  if (address == 0) {
    logx::Write(
        logx::kError,
        "memory: contiguous allocation of %X bytes failed (%X..%X align %X), %llu KB in use",
        static_cast<uint32_t>(length), lowest, highest, align,
        static_cast<unsigned long long>(SumSizes(g_contig.used) / 1024));
    return 0;
  }
  // Freed blocks stay mapped with their old contents, so each new one is cleared here.
  std::memset(g_base + address, 0, length);
  return address;
}

void FreeContiguous(uint32_t address) {
  Lock lock(g_lock);
  auto it = g_contig.used.find(address);
  // Only the exact start of a block is accepted; other addresses are ignored.
  if (it == g_contig.used.end()) return;
  const uint32_t size = it->second;
  g_contig.used.erase(it);
  g_contig.Release(address, size);
}

// Blocks come in multiples of 16 bytes, so several can share a page.
uint32_t AllocSystem(uint32_t size, uint32_t alignment) {
  Lock lock(g_lock);
  EnsureRanges();
  uint64_t length = RoundUp(size, 16);
  if (length == 0) length = 16;
  if (length > 0x10000000) return 0;
  const uint32_t align = alignment > 16 ? alignment : 16;
  const uint32_t address =
      g_system.Alloc(static_cast<uint32_t>(length), align, 0xB0000000, 0xBFFFFFFF, false);
  if (address == 0) return 0;
  if (!Commit(address, static_cast<uint32_t>(length))) {
    g_system.used.erase(address);
    g_system.Release(address, static_cast<uint32_t>(length));
    return 0;
  }
  std::memset(g_base + address, 0, length);
  return address;
}

void FreeSystem(uint32_t address) {
  Lock lock(g_lock);
  auto it = g_system.used.find(address);
  if (it == g_system.used.end()) return;
  const uint32_t size = it->second;
  g_system.used.erase(it);
  // The pages stay committed, since neighbouring blocks may share them; AllocSystem clears the
  // memory when it is handed out again.
  g_system.Release(address, size);
}

// The range is one unit larger than the stack, and that lowest unit is left uncommitted, so an
// overflow hits inaccessible memory. The top is returned because x86 stacks grow downwards.
uint32_t AllocStack(uint32_t size) {
  Lock lock(g_lock);
  EnsureRanges();
  const uint64_t length = RoundUp(size, kUnit);
  if (length + kUnit > 0x10000000) return 0;
  const uint32_t base =
      g_stacks.Alloc(static_cast<uint32_t>(length + kUnit), kUnit, 0xD0000000, 0xDFFFFFFF, false);
  if (base == 0) return 0;
  const uint32_t top = base + kUnit + static_cast<uint32_t>(length);
  if (!Commit(base + kUnit, static_cast<uint32_t>(length))) {
    g_stacks.used.erase(base);
    g_stacks.Release(base, static_cast<uint32_t>(length + kUnit));
    return 0;
  }
  g_stack_tops[top] = base;
  return top;
}

void FreeStack(uint32_t top) {
  Lock lock(g_lock);
  auto it = g_stack_tops.find(top);
  if (it == g_stack_tops.end()) return;
  const uint32_t base = it->second;
  g_stacks.used.erase(base);
  // The distance from base to top includes the uncommitted unit, so it is the full size that was
  // allocated. The lock keeps the range from being reused before it is decommitted.
  g_stacks.Release(base, top - base);
  Decommit(base, top - base);
  g_stack_tops.erase(it);
}

// Contiguous and system blocks must be named by their start. Inside a reservation the answer is
// what remains: 0x14000 in 0x10000..0x20000 gives 0xC000.
uint32_t AllocationSize(uint32_t address) {
  Lock lock(g_lock);
  if (auto it = g_contig.used.find(address); it != g_contig.used.end()) return it->second;
  if (auto it = g_system.used.find(address); it != g_system.used.end()) return it->second;
  if (auto it = FindReservation(address); it != g_reserved.end())
    return static_cast<uint32_t>(static_cast<uint64_t>(it->first) + it->second.size - address);
  return 0;
}

// Both views give the same physical address; an address outside them comes back unchanged.
uint32_t PhysicalFromVirtual(uint32_t address) {
  return InPhysicalWindow(address) ? (address & 0x3FFFFFF) : address;
}

// The result is in the first view, so an address from the second view does not survive the round
// trip unchanged.
uint32_t VirtualFromPhysical(uint32_t address) {
  return address < kPhysicalSize ? (address | kPhysicalView1) : address;
}

Usage Query() {
  Lock lock(g_lock);
  uint64_t virtual_pages = 0;
  for (auto& [start, r] : g_reserved)
    virtual_pages += std::count(r.pages.begin(), r.pages.end(), 1);
  const uint64_t contiguous = SumSizes(g_contig.used) / kPageSize;
  const uint64_t system = SumSizes(g_system.used) / kPageSize;
  const uint64_t sum = virtual_pages + contiguous + system;
  Usage u;
  u.total = kTotalPages;
  // Held at 0, because the subtraction would wrap once more pages are in use than the total.
  u.available = sum < kTotalPages ? static_cast<uint32_t>(kTotalPages - sum) : 0;
  u.virtual_pages = static_cast<uint32_t>(virtual_pages);
  u.contiguous_pages = static_cast<uint32_t>(contiguous);
  u.system_pages = static_cast<uint32_t>(system);
  return u;
}

}  // namespace mem
