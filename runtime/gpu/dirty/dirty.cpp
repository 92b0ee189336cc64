#include "runtime/gpu/dirty/dirty.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/kernel/memory.h"

namespace gpu {

namespace {

// One entry per texel address ever marked; entries are never removed, since
// a consumer may still hold an older epoch for the address.
struct DirtyMap {
  DirtyMap() { dirty.max_load_factor(1.0f); }
  std::unordered_map<uint32_t, uint64_t> dirty;
};

std::shared_mutex g_dirty_lock;
// Starts at 1 so that the first mark records 2: above the 0 a new cache entry
// starts from, and above the 1 nothing ever records.
uint64_t g_epoch = 1;
DirtyMap g_dirty;

}  // namespace

void MarkDirty(unsigned resource) {
  if (resource == 0) return;
  if (!guest::CheckRange(resource, 8, "gpu: dirty mark")) return;
  const uint32_t data = mem::VirtualFromPhysical(guest::Read32(resource + 4));
  std::unique_lock lock(g_dirty_lock);
  g_dirty.dirty[data] = ++g_epoch;
}

uint64_t DirtyEpoch(unsigned data) {
  std::shared_lock lock(g_dirty_lock);
  const auto it = g_dirty.dirty.find(data);
  return it == g_dirty.dirty.end() ? 0 : it->second;
}

}  // namespace gpu
