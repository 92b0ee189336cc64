// Header snapshots and the ring that holds them. The render thread reads a
// resource header as it was when the command was recorded, even after the
// game has changed or reused the resource. Slots are never overwritten while
// a batch that has not been replayed yet still uses them.
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/recorder/threaded.h"

namespace gpu::recorder {

namespace {

// Type bits of a resource header's common word; textures, surfaces and the
// other kinds from 0x20000 up (but not 0x30000) have a 20-byte header.
constexpr uint32_t kTypeMask = 0x70000;
bool LongHeader(uint32_t common) {
  const uint32_t type = common & kTypeMask;
  return type >= 0x20000 && type != 0x30000;
}

size_t CacheIndex(uint32_t address) {
  return (address >> 3) & 63;
}

}  // namespace

void Threaded::NoteRingUse(uint32_t address, uint32_t size) {
  const uint32_t first = (address - ring_base_) / kRingPart;
  const uint32_t last = (address - ring_base_ + size - 1) / kRingPart;
  for (uint32_t part = first; part <= last; ++part) {
    part_batch_[part] = current_->number;
    op_parts_ |= 1u << part;
  }
}

uint32_t Threaded::TakeRing(uint32_t size) {
  uint64_t p = ring_pos_;
  if (p % kRingSize + size > kRingSize) p = (p / kRingSize + 1) * kRingSize;
  const uint32_t offset = static_cast<uint32_t>(p % kRingSize);
  const uint32_t first = offset / kRingPart;
  const uint32_t last = (offset + size - 1) / kRingPart;
  for (uint32_t part = first; part <= last; ++part) {
    if (part == part_entered_) continue;
    part_entered_ = part;
    // May submit the current batch when it is the one still using the part.
    Wait(part_batch_[part], WaitFor::kCopy, nullptr);
  }
  ring_pos_ = p + size;
  const uint32_t address = ring_base_ + offset;
  NoteRingUse(address, size);
  return address;
}

uint32_t Threaded::Header(uint32_t resource) {
  if (resource == 0 || ring_base_ == 0) return resource;
  if (!guest::CheckRange(resource, 20, "recorder: resource header")) return resource;
  std::array<uint8_t, 20> image{};
  const uint32_t common = guest::Read32(resource);
  guest::ReadBytes(resource, image.data(), LongHeader(common) ? 20 : 12);

  auto& cached = header_cache_[CacheIndex(resource)];
  HeaderCopy* copy = cached.second;
  if (copy == nullptr || cached.first != resource) {
    copy = &headers_[resource];
    cached = {resource, copy};
  }
  if (copy->position != 0 && copy->bytes == image && ring_pos_ - copy->position <= kSnapshotReuse) {
    NoteRingUse(copy->address, 32);
    return copy->address;
  }
  const uint32_t slot = TakeRing(32);
  guest::WriteBytes(slot, image.data(), image.size());
  copy->address = slot;
  copy->position = ring_pos_;
  copy->bytes = image;
  return slot;
}

}  // namespace gpu::recorder
