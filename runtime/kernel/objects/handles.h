// Guest handles, guest dispatcher structures bound to host objects, and
// named objects. Each table has a private mutex held only for the table
// operation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/kernel/objects/object.h"

namespace kernel {

constexpr uint32_t kFirstHandle = 0x1000;
constexpr uint32_t kCurrentThreadHandle = 0xFFFFFFFE;
// Written at +12 of a bound dispatcher header, beside the binding serial at +8.
constexpr uint32_t kBindingTag = 0x4A424F4B;  // "KOBJ"

// Handles start at 0x1000, advance by 4 and are never reused.
uint32_t NewHandle(std::shared_ptr<Object> object);
// Empty when not open; 0xFFFFFFFE is the calling guest thread.
std::shared_ptr<Object> FromHandle(uint32_t handle);
bool CloseHandle(uint32_t handle);
// 0 when the handle is not open.
uint32_t DuplicateHandle(uint32_t handle);

// How a binding holds its object. A structure the guest allocated keeps its
// object alive (nothing else may); a structure the runtime allocated for a
// handle-based object does not, so the object ends with its last handle.
enum class Hold { kStrong, kWeak };

// Binds `object` to the guest structure at `address`, replacing any earlier
// binding, and marks the structure's header with the binding serial.
void Bind(std::shared_ptr<Object> object, uint32_t address, Hold hold = Hold::kStrong);
// The object of a guest dispatcher structure, made from its header on first
// use or after the guest re-initialised it.
std::shared_ptr<Object> FromPointer(uint32_t address);
// As FromPointer, but only for a structure of `kind`: any other (or none at
// address 0) gives none and is neither bound nor written.
std::shared_ptr<Object> FromPointerOfKind(uint32_t address, uint8_t kind);
// The object already bound to the guest structure at `address` (as
// FromPointer finds it), or none; nothing is made and nothing written.
std::shared_ptr<Object> BoundTo(uint32_t address);

void AddNamed(const std::string& name, std::shared_ptr<Object> object);
// Empty when absent or no longer alive.
std::shared_ptr<Object> FindNamed(const std::string& name);

}  // namespace kernel
