// The kernel's hash and cipher exports: the host primitives over state
// blocks and data in guest memory.
#include "runtime/kernel/args.h"
#include "runtime/kernel/crypto/hmac.h"
#include "runtime/kernel/crypto/rc4.h"
#include "runtime/kernel/crypto/sha1.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"

namespace kernel {

namespace {
// Guest address 0 becomes a null host pointer, not the start of the guest space.
unsigned char* Bytes(uint32_t address) {
  return address ? guest::Host(address) : nullptr;
}
}  // namespace

KERNEL_EXPORT(335, XcSHAInit) {
  // The running state lives in the guest's own block, so a hash is init, then updates, then final,
  // each given the same a[0].
  crypto::ShaInit(Bytes(Args(ctx)[0]));
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(336, XcSHAUpdate) {
  const Args a(ctx);
  crypto::ShaUpdate(Bytes(a[0]), Bytes(a[1]), a[2]);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(337, XcSHAFinal) {
  const Args a(ctx);
  crypto::ShaFinal(Bytes(a[0]), Bytes(a[1]));
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(340, XcHMAC) {
  const Args a(ctx);
  // Three address and length pairs come first, then the output address.
  crypto::Hmac(Bytes(a[0]), a[1], Bytes(a[2]), a[3], Bytes(a[4]), a[5], Bytes(a[6]));
  ReturnStdcall(ctx, 7, 0);
}

KERNEL_EXPORT(338, XcRC4Key) {
  const Args a(ctx);
  // The guest passes the length before the data address, but the primitive takes it last;
  // XcRC4Crypt swaps them too.
  crypto::Rc4Key(Bytes(a[0]), Bytes(a[2]), a[1]);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(339, XcRC4Crypt) {
  const Args a(ctx);
  crypto::Rc4Crypt(Bytes(a[0]), Bytes(a[2]), a[1]);
  ReturnStdcall(ctx, 3, 0);
}

}  // namespace kernel
