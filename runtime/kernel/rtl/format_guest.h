// The printf-style formatter behind the kernel's DbgPrint and sprintf
// exports: a guest format string expanded over cdecl arguments that lie in
// guest memory.
#pragma once

#include <cstdint>
#include <string>

namespace kernel {

// Expands the guest format at `format` (at most 4096 bytes) over the
// arguments starting at guest address `args` (4 bytes per slot, 8 for a
// double). Supported conversions: s (guest text, at most 256 bytes, no
// width), d i u o x X c p (32-bit; size letters dropped, p as x), e f g
// (64-bit double; size letters dropped) and %%. Any other conversion is
// copied as written and consumes one slot. A format ending inside a
// conversion stops there. With `trim`, trailing "\r" and "\n" are removed.
std::string FormatGuest(uint32_t format, uint32_t args, bool trim);

}  // namespace kernel
