#include "runtime/gpu/backend/guest_depth.h"

#include "runtime/gpu/formats/format_table.h"

namespace gpu {
namespace {

constexpr uint32_t kMax24 = 0xFFFFFF, kMax16 = 0xFFFF;

}  // namespace

uint32_t GuestDepthBytes(uint32_t guest_format) {
  switch (guest_format) {
    case kFormatLinD24S8:
      return 4;
    case kFormatLinD16:
      return 2;
    default:
      return 0;
  }
}

uint32_t GuestDepthWord(uint32_t guest_format, uint32_t depth24, uint8_t stencil) {
  if (GuestDepthBytes(guest_format) == 2)
    return static_cast<uint32_t>((uint64_t{depth24} * kMax16 + kMax24 / 2) / kMax24);
  return depth24 << 8 | stencil;
}

}  // namespace gpu
