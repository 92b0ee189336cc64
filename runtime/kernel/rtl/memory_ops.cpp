// Block memory exports of the run-time library.
#include <cstring>

#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"

namespace kernel {

KERNEL_EXPORT(320, RtlZeroMemory) {
  const Args a(ctx);
  guest::Fill(a[0], 0, a[1]);
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(284, RtlFillMemory) {
  const Args a(ctx);
  // The length is slot 1 and the fill byte slot 2, of which only the low 8 bits count.
  guest::Fill(a[0], a.u8(2), a[1]);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(285, RtlFillMemoryUlong) {
  const Args a(ctx);
  // Only whole words are filled: a length of 10 writes 8 bytes and leaves the last 2 alone.
  const uint32_t count = a[1] / 4;
  for (uint32_t i = 0; i < count; ++i) guest::Write32(a[0] + 4 * i, a[2]);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(298, RtlMoveMemory) {
  const Args a(ctx);
  // The two ranges may overlap, which memcpy would not allow.
  std::memmove(guest::Host(a[0]), guest::Host(a[1]), a[2]);
  ReturnStdcall(ctx, 3, 0);
}

// Returns how many leading bytes match, so a full match returns the length itself.
KERNEL_EXPORT(268, RtlCompareMemory) {
  const Args a(ctx);
  const uint8_t* first = guest::Host(a[0]);
  const uint8_t* second = guest::Host(a[1]);
  uint32_t same = 0;
  while (same < a[2] && first[same] == second[same]) ++same;
  ReturnStdcall(ctx, 3, same);
}

KERNEL_EXPORT(269, RtlCompareMemoryUlong) {
  const Args a(ctx);
  // A length of 10 compares 8 bytes. The result is the byte offset of the first differing word, or
  // 8 if both match.
  const uint32_t rounded = a[1] & ~3u;
  uint32_t offset = 0;
  while (offset < rounded && guest::Read32(a[0] + offset) == a[2]) offset += 4;
  ReturnStdcall(ctx, 3, offset);
}

}  // namespace kernel
