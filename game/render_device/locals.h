// Guest stack room for a routine's locals (records it hands to callees by
// address), 16-byte aligned in size and given back when it goes out of scope.
// Read a routine's stack arguments before taking room: they move with esp.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace game::render_device {

class Locals {
 public:
  Locals(X86Context& ctx, uint32_t bytes) : ctx_(ctx), bytes_((bytes + 15) & ~15u) {
    ctx_.esp -= bytes_;
  }
  ~Locals() { ctx_.esp += bytes_; }
  Locals(const Locals&) = delete;
  Locals& operator=(const Locals&) = delete;
  uint32_t at(uint32_t offset = 0) const { return ctx_.esp + offset; }

 private:
  X86Context& ctx_;
  uint32_t bytes_;
};

}  // namespace game::render_device
