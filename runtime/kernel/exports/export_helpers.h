// Small pieces the kernel-core exports share: optional outputs, time-out
// slots, structure and thread lookups.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/objects/object.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace kernel {

// Outputs the caller may leave out (guest address 0).
inline void WriteOut32(uint32_t address, uint32_t value) {
  if (address != 0) guest::Write32(address, value);
}
inline void WriteOut8(uint32_t address, uint8_t value) {
  if (address != 0) guest::Write8(address, value);
}

// A time-out slot: a pointer to a console time value, 0 for none.
inline int64_t ReadTimeout(uint32_t pointer) {
  return pointer == 0 ? kNoTimeout : static_cast<int64_t>(guest::Read64(pointer));
}

// The object of a caller-allocated dispatcher structure when it is of
// `kind`, else empty: a Ke* export leaves a structure of another kind (or
// none at address 0) as it is.
inline std::shared_ptr<Object> StructureOfKind(uint32_t address, uint8_t kind) {
  std::shared_ptr<Object> object = FromPointer(address);
  if (!object || object->kind != kind) return nullptr;
  return object;
}

// The thread an object is, or empty.
inline std::shared_ptr<Thread> AsThread(const std::shared_ptr<Object>& object) {
  if (!object || object->kind != kThreadObject) return nullptr;
  return std::static_pointer_cast<Thread>(object);
}

}  // namespace kernel
