// The create exports of handle-based objects, optionally named so that two
// callers share one object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/kernel/objects/object.h"

namespace kernel {

// Reads the name from the object attributes (+4: an ANSI_STRING; no record
// or an empty name means unnamed). An existing object of that name is
// answered with a new handle and 0x40000000, whatever its kind. Otherwise
// `make` creates the object with its guest structure (empty when guest
// memory ran out: 0xC0000017), which is named and given a handle. The handle
// goes to the u32 at `handle_out`.
uint32_t CreateNamed(uint32_t handle_out, uint32_t attributes,
                     const std::function<std::shared_ptr<Object>()>& make);

// A guest dispatcher structure of `size` bytes in system memory for a
// handle-based object, with its header type, size byte and signal state,
// bound to `object`. False when guest memory ran out.
bool AttachStructure(const std::shared_ptr<Object>& object, uint32_t size, uint8_t type,
                     uint8_t size_byte);

}  // namespace kernel
