// The guest's depth-buffer layouts as a read-back writes them, for every
// renderer alike: which formats are read back. (Which host texel a guest
// pixel takes, and how depth and stencil pack into its word, the renderers'
// reduction passes work out on the device.)
#pragma once

#include <cstdint>

namespace gpu {

// Bytes per guest word for a guest depth format code: 4 for the linear
// D24S8, 2 for the linear D16; 0 for every other format (the float ones,
// and swizzled layouts the processor cannot address by rows), which are
// not read back.
uint32_t GuestDepthBytes(uint32_t guest_format);

}  // namespace gpu
