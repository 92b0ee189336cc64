// The kernel's hash and cipher exports: the host primitives over state
// blocks and data in guest memory.
#include "runtime/kernel/args.h"
#include "runtime/kernel/crypto/hmac.h"
#include "runtime/kernel/crypto/rc4.h"
#include "runtime/kernel/crypto/sha1.h"
#include "runtime/kernel/exports.h"

namespace kernel {

namespace {
unsigned char* Bytes(uint32_t address) {
  return address ? guest::Host(address) : nullptr;
}
}  // namespace

void kentry_XcSHAInit(X86Context& ctx, uint8_t*) {
  crypto::ShaInit(Bytes(Args(ctx)[0]));
  ReturnStdcall(ctx, 1, 0);
}
bool kreg_XcSHAInit = RegisterExport(335, "XcSHAInit", kentry_XcSHAInit);

void kentry_XcSHAUpdate(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  crypto::ShaUpdate(Bytes(a[0]), Bytes(a[1]), a[2]);
  ReturnStdcall(ctx, 3, 0);
}
bool kreg_XcSHAUpdate = RegisterExport(336, "XcSHAUpdate", kentry_XcSHAUpdate);

void kentry_XcSHAFinal(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  crypto::ShaFinal(Bytes(a[0]), Bytes(a[1]));
  ReturnStdcall(ctx, 2, 0);
}
bool kreg_XcSHAFinal = RegisterExport(337, "XcSHAFinal", kentry_XcSHAFinal);

void kentry_XcHMAC(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  crypto::Hmac(Bytes(a[0]), a[1], Bytes(a[2]), a[3], Bytes(a[4]), a[5], Bytes(a[6]));
  ReturnStdcall(ctx, 7, 0);
}
bool kreg_XcHMAC = RegisterExport(340, "XcHMAC", kentry_XcHMAC);

void kentry_XcRC4Key(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  crypto::Rc4Key(Bytes(a[0]), Bytes(a[2]), a[1]);
  ReturnStdcall(ctx, 3, 0);
}
bool kreg_XcRC4Key = RegisterExport(338, "XcRC4Key", kentry_XcRC4Key);

void kentry_XcRC4Crypt(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  crypto::Rc4Crypt(Bytes(a[0]), Bytes(a[2]), a[1]);
  ReturnStdcall(ctx, 3, 0);
}
bool kreg_XcRC4Crypt = RegisterExport(339, "XcRC4Crypt", kentry_XcRC4Crypt);

}  // namespace kernel
