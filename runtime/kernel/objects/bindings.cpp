// Guest dispatcher structures bound to host objects. A bound header carries
// the binding's serial at +8 and the tag at +12 (its wait-list head, which
// the guest never uses while the host owns the waits); a guest that
// re-initialises the structure rewrites those words and so gets a fresh
// object reflecting the new header.
#include <mutex>
#include <optional>
#include <unordered_map>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/support.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/threads/thread.h"

namespace kernel {

namespace {

struct PtrEntry {
  std::shared_ptr<Object> object;  // empty for a weak binding
  std::weak_ptr<Object> weak;
  uint32_t serial = 0;

  std::shared_ptr<Object> Get() const { return object ? object : weak.lock(); }
};

// Never destroyed, like every kernel table.
std::mutex& g_ptr_lock = *new std::mutex;
auto& g_by_ptr = *new std::unordered_map<uint32_t, PtrEntry>;
uint32_t g_serial = 1;

// Dispatcher header types.
enum : uint8_t {
  kNotificationEvent = 0,
  kSynchronizationEvent = 1,
  kMutantType = 2,
  kSemaphoreType = 5,
  kThreadType = 6,
  kNotificationTimer = 8,
  kSynchronizationTimer = 9,
};

// Holds g_ptr_lock.
void Mark(uint32_t address, std::shared_ptr<Object> object, Hold hold) {
  const uint32_t serial = g_serial++;
  PtrEntry entry;
  entry.weak = object;
  if (hold == Hold::kStrong) entry.object = std::move(object);
  entry.serial = serial;
  g_by_ptr[address] = std::move(entry);
  guest::Write32(address + 8, serial);
  guest::Write32(address + 12, kBindingTag);
}

std::shared_ptr<Object> FromHeader(uint32_t address) {
  const uint8_t type = guest::Read8(address);
  const int32_t signal = static_cast<int32_t>(guest::Read32(address + 4));
  auto object = std::make_shared<Object>();
  object->state = signal;
  switch (type) {
    case kNotificationEvent:
    case kSynchronizationEvent:
      object->kind = kEvent;
      object->manual_reset = type == kNotificationEvent;
      break;
    case kMutantType:
      object->kind = kMutant;
      break;
    case kSemaphoreType:
      object->kind = kSemaphore;
      object->limit = static_cast<int32_t>(guest::Read32(address + 16));
      break;
    case kNotificationTimer:
    case kSynchronizationTimer:
      object->kind = kTimer;
      object->manual_reset = type == kNotificationTimer;
      break;
    case kThreadType:
      // Only the runtime's own threads end; a block it did not make never
      // does, whatever its header says.
      object->kind = kPlaceholder;
      object->state = 0;
      break;
    default:
      logx::Write(logx::kWarning, "objects: unknown dispatcher type %u at %08X", type, address);
      if (Current() && Current()->ctx) LogGuestStack(*Current()->ctx, 64);
      object->kind = kEvent;
      object->manual_reset = true;
      break;
  }
  return object;
}

// The live object still bound to the structure at `address`, or none.
// Holds g_ptr_lock.
std::shared_ptr<Object> Bound(uint32_t address) {
  auto it = g_by_ptr.find(address);
  if (it == g_by_ptr.end()) return nullptr;
  const bool marked =
      guest::Read32(address + 12) == kBindingTag && guest::Read32(address + 8) == it->second.serial;
  // A thread block stays its thread's even after the guest scribbled over
  // the mark.
  if (!marked && guest::Read8(address) != kThreadType) return nullptr;
  return it->second.Get();
}

}  // namespace

void Bind(std::shared_ptr<Object> object, uint32_t address, Hold hold) {
  object->address = address;
  std::lock_guard<std::mutex> lock(g_ptr_lock);
  Mark(address, std::move(object), hold);
}

std::shared_ptr<Object> BoundTo(uint32_t address) {
  if (address == 0) return nullptr;
  std::lock_guard<std::mutex> lock(g_ptr_lock);
  return Bound(address);
}

namespace {

// The object of the structure at `address`, made and bound on first use;
// with a `kind`, none for a structure of another kind, which is then
// neither bound nor written: the header decides before anything is, as the
// mark would lie over words another kind uses (a DPC's routine).
std::shared_ptr<Object> ObjectAt(uint32_t address, std::optional<uint8_t> kind) {
  if (address == 0) return nullptr;
  std::lock_guard<std::mutex> lock(g_ptr_lock);
  std::shared_ptr<Object> object = Bound(address);
  if (!object) {
    object = FromHeader(address);
    if (kind && object->kind != *kind) return nullptr;
    object->address = address;
    Mark(address, object, Hold::kStrong);
  }
  return !kind || object->kind == *kind ? object : nullptr;
}

}  // namespace

std::shared_ptr<Object> FromPointer(uint32_t address) {
  return ObjectAt(address, std::nullopt);
}

std::shared_ptr<Object> FromPointerOfKind(uint32_t address, uint8_t kind) {
  return ObjectAt(address, kind);
}

}  // namespace kernel
