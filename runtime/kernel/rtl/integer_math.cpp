// Byte-order and 64-bit arithmetic exports of the run-time library.
#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"

namespace kernel {

void kentry_RtlUlongByteSwap(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 0, __builtin_bswap32(ctx.ecx));
}
bool kreg_RtlUlongByteSwap = RegisterExport(307, "RtlUlongByteSwap", kentry_RtlUlongByteSwap);

void kentry_RtlUshortByteSwap(X86Context& ctx, uint8_t*) {
  ReturnStdcall(ctx, 0, __builtin_bswap16(static_cast<uint16_t>(ctx.ecx)));
}
bool kreg_RtlUshortByteSwap = RegisterExport(318, "RtlUshortByteSwap", kentry_RtlUshortByteSwap);

void kentry_RtlExtendedIntegerMultiply(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  // The low 64 bits of a two's-complement product do not depend on signs.
  const uint64_t product = a.u64(0) * static_cast<uint64_t>(static_cast<int64_t>(a.i32(2)));
  ReturnStdcall64(ctx, 3, product);
}
bool kreg_RtlExtendedIntegerMultiply =
    RegisterExport(281, "RtlExtendedIntegerMultiply", kentry_RtlExtendedIntegerMultiply);

void kentry_RtlExtendedLargeIntegerDivide(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  const uint64_t dividend = a.u64(0);
  const uint32_t divisor = a[2];
  const uint64_t quotient = divisor ? dividend / divisor : 0;
  const uint32_t remainder = divisor ? static_cast<uint32_t>(dividend % divisor) : 0;
  if (a[3]) guest::Write32(a[3], remainder);
  ReturnStdcall64(ctx, 4, quotient);
}
bool kreg_RtlExtendedLargeIntegerDivide =
    RegisterExport(282, "RtlExtendedLargeIntegerDivide", kentry_RtlExtendedLargeIntegerDivide);

void kentry_RtlExtendedMagicDivide(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  const uint64_t dividend = a.u64(0);
  const bool negative = static_cast<int64_t>(dividend) < 0;
  const uint64_t magnitude = negative ? 0 - dividend : dividend;
  const unsigned __int128 product = static_cast<unsigned __int128>(magnitude) * a.u64(2);
  const uint64_t q = static_cast<uint64_t>(product >> 64) >> (a.u8(4) & 63);
  ReturnStdcall64(ctx, 5, negative ? 0 - q : q);
}
bool kreg_RtlExtendedMagicDivide =
    RegisterExport(283, "RtlExtendedMagicDivide", kentry_RtlExtendedMagicDivide);

}  // namespace kernel
