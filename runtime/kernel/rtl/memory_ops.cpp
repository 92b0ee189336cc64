// Block memory exports of the run-time library.
#include <cstring>

#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"

namespace kernel {

void kentry_RtlZeroMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  guest::Fill(a[0], 0, a[1]);
  ReturnStdcall(ctx, 2, 0);
}
bool kreg_RtlZeroMemory = RegisterExport(320, "RtlZeroMemory", kentry_RtlZeroMemory);

void kentry_RtlFillMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  guest::Fill(a[0], a.u8(2), a[1]);
  ReturnStdcall(ctx, 3, 0);
}
bool kreg_RtlFillMemory = RegisterExport(284, "RtlFillMemory", kentry_RtlFillMemory);

void kentry_RtlFillMemoryUlong(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  const uint32_t count = a[1] / 4;
  for (uint32_t i = 0; i < count; ++i) guest::Write32(a[0] + 4 * i, a[2]);
  ReturnStdcall(ctx, 3, 0);
}
bool kreg_RtlFillMemoryUlong = RegisterExport(285, "RtlFillMemoryUlong", kentry_RtlFillMemoryUlong);

void kentry_RtlMoveMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  std::memmove(guest::Host(a[0]), guest::Host(a[1]), a[2]);
  ReturnStdcall(ctx, 3, 0);
}
bool kreg_RtlMoveMemory = RegisterExport(298, "RtlMoveMemory", kentry_RtlMoveMemory);

void kentry_RtlCompareMemory(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  const uint8_t* first = guest::Host(a[0]);
  const uint8_t* second = guest::Host(a[1]);
  uint32_t same = 0;
  while (same < a[2] && first[same] == second[same]) ++same;
  ReturnStdcall(ctx, 3, same);
}
bool kreg_RtlCompareMemory = RegisterExport(268, "RtlCompareMemory", kentry_RtlCompareMemory);

void kentry_RtlCompareMemoryUlong(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  const uint32_t rounded = a[1] & ~3u;
  uint32_t offset = 0;
  while (offset < rounded && guest::Read32(a[0] + offset) == a[2]) offset += 4;
  ReturnStdcall(ctx, 3, offset);
}
bool kreg_RtlCompareMemoryUlong =
    RegisterExport(269, "RtlCompareMemoryUlong", kentry_RtlCompareMemoryUlong);

}  // namespace kernel
