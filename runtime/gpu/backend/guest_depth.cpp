/*
 * Sorts guest depth formats by word size, with 0 standing for those left unread.
 */
#include "runtime/gpu/backend/guest_depth.h"

#include "runtime/gpu/formats/format_table.h"

namespace gpu {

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

}  // namespace gpu
