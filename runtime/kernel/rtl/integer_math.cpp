// Byte-order and 64-bit arithmetic exports of the run-time library.
#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"

namespace kernel {

KERNEL_EXPORT(307, RtlUlongByteSwap) {
  ReturnStdcall(ctx, 0, __builtin_bswap32(ctx.ecx));
}

KERNEL_EXPORT(318, RtlUshortByteSwap) {
  // Only the low 16 bits of ecx take part: 0x12345678 returns 0x7856.
  ReturnStdcall(ctx, 0, __builtin_bswap16(static_cast<uint16_t>(ctx.ecx)));
}

KERNEL_EXPORT(281, RtlExtendedIntegerMultiply) {
  const Args a(ctx);
  // The low 64 bits of a two's-complement product do not depend on signs.
  const uint64_t product = a.u64(0) * static_cast<uint64_t>(static_cast<int64_t>(a.i32(2)));
  ReturnStdcall64(ctx, 3, product);
}

KERNEL_EXPORT(282, RtlExtendedLargeIntegerDivide) {
  const Args a(ctx);
  const uint64_t dividend = a.u64(0);
  const uint32_t divisor = a[2];
  // A zero divisor gives quotient 0 and remainder 0, because the host's own division would trap.
  // The division is unsigned.
  const uint64_t quotient = divisor ? dividend / divisor : 0;
  const uint32_t remainder = divisor ? static_cast<uint32_t>(dividend % divisor) : 0;
  // The remainder address is optional; 0 skips the write.
  if (a[3]) guest::Write32(a[3], remainder);
  ReturnStdcall64(ctx, 4, quotient);
}

KERNEL_EXPORT(283, RtlExtendedMagicDivide) {
  const Args a(ctx);
  const uint64_t dividend = a.u64(0);
  const bool negative = static_cast<int64_t>(dividend) < 0;
  // Negating as unsigned also handles the most negative dividend, whose magnitude 2^63 does not
  // fit int64_t.
  const uint64_t magnitude = negative ? 0 - dividend : dividend;
  const unsigned __int128 product = static_cast<unsigned __int128>(magnitude) * a.u64(2);
  // Keeps the product's high 64 bits, then shifts. Dividend -10 with multiplier 0xAAAAAAAAAAAAAAAB
  // and shift 1 gives 6, then 3, returned as -3, so the result rounds toward zero.
  const uint64_t q = static_cast<uint64_t>(product >> 64) >> (a.u8(4) & 63);
  ReturnStdcall64(ctx, 5, negative ? 0 - q : q);
}

}  // namespace kernel
