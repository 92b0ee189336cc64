// Small pieces the kernel-core exports share: optional outputs, time-out
// slots, thread lookups.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/cpu/guest_memory.h"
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

// The thread an object is, or empty.
inline std::shared_ptr<Thread> AsThread(const std::shared_ptr<Object>& object) {
  if (!object || object->kind != kThreadObject) return nullptr;
  return std::static_pointer_cast<Thread>(object);
}

}  // namespace kernel
