// Exports that only answer: the host replacements of the console libraries
// need no devices, interrupts, page locking or public-key work behind them.
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {
void ZeroIfPresent(uint32_t address, uint32_t length) {
  if (address != 0 && length != 0) guest::Fill(address, 0, length);
}
void Write32IfPresent(uint32_t address, uint32_t value) {
  if (address != 0) guest::Write32(address, value);
}
}  // namespace

// Stubs that only pop their arguments and answer.
#define KERNEL_STUB(ORDINAL, NAME, SLOTS, EAX) \
  KERNEL_EXPORT(ORDINAL, NAME) {               \
    ReturnStdcall(ctx, SLOTS, EAX);            \
  }

KERNEL_STUB(3, AvSetDisplayMode, 6, 0)
KERNEL_STUB(36, FscInvalidateIdleBlocks, 0, 0)
KERNEL_STUB(47, HalRegisterShutdownNotification, 2, 0)
KERNEL_STUB(62, IoBuildSynchronousFsdRequest, 7, 0)
KERNEL_STUB(65, IoCreateDevice, 6, kStatusUnsuccessful)
KERNEL_STUB(74, IoInvalidDeviceRequest, 2, kStatusInvalidDeviceRequest)
KERNEL_STUB(81, IoStartNextPacket, 1, 0)
KERNEL_STUB(83, IoStartPacket, 3, 0)
KERNEL_STUB(85, IoSynchronousFsdRequest, 5, kStatusUnsuccessful)
KERNEL_STUB(86, IofCallDriver, 0, kStatusUnsuccessful)
KERNEL_STUB(87, IofCompleteRequest, 0, 0)
KERNEL_STUB(90, IoDismountVolume, 1, 0)
KERNEL_STUB(91, IoDismountVolumeByName, 1, 0)
KERNEL_STUB(98, KeConnectInterrupt, 1, 1)
KERNEL_STUB(100, KeDisconnectInterrupt, 1, 1)
KERNEL_STUB(101, KeEnterCriticalRegion, 0, 0)
KERNEL_STUB(109, KeInitializeInterrupt, 7, 0)
KERNEL_STUB(121, KeIsExecutingDpc, 0, 0)
KERNEL_STUB(122, KeLeaveCriticalRegion, 0, 0)
KERNEL_STUB(139, KeRestoreFloatingPointState, 1, 0)
KERNEL_STUB(142, KeSaveFloatingPointState, 1, 0)
KERNEL_STUB(144, KeSetDisableBoostThread, 2, 0)
KERNEL_STUB(175, MmLockUnlockBufferPages, 3, 0)
KERNEL_STUB(176, MmLockUnlockPhysicalPage, 2, 0)
KERNEL_STUB(178, MmPersistContiguousMemory, 3, 0)
KERNEL_STUB(179, MmQueryAddressProtect, 1, 4)
KERNEL_STUB(182, MmSetAddressProtect, 3, 0)
KERNEL_STUB(248, ObReferenceObjectByPointer, 2, 0)
KERNEL_STUB(250, ObfDereferenceObject, 0, 0)
KERNEL_STUB(251, ObfReferenceObject, 0, 0)
KERNEL_STUB(252, PhyGetLinkState, 1, 0)
KERNEL_STUB(253, PhyInitialize, 2, 0)
KERNEL_STUB(319, RtlWalkFrameChain, 3, 0)
KERNEL_STUB(344, XcVerifyPKCS1Signature, 3, 1)
KERNEL_STUB(345, XcModExp, 5, 0)
KERNEL_STUB(346, XcDESKeyParity, 2, 0)
KERNEL_STUB(347, XcKeyTable, 3, 0)
KERNEL_STUB(358, HalIsResetOrShutdownPending, 0, 0)
KERNEL_STUB(359, IoMarkIrpMustComplete, 1, 0)
KERNEL_STUB(365, HalEnableSecureTrayEject, 0, 0)
KERNEL_STUB(366, HalWriteSMCScratchRegister, 1, 0)

#undef KERNEL_STUB

KERNEL_EXPORT(46, HalReadWritePCISpace) {
  const Args args(ctx);
  // Reads find no device: the buffer reads as zeros. Writes go nowhere.
  if (args.u8(5) == 0) ZeroIfPresent(args[3], args[4]);
  ReturnStdcall(ctx, 6, 0);
}

KERNEL_EXPORT(84, IoSynchronousDeviceIoControlRequest) {
  const Args args(ctx);
  ZeroIfPresent(args[4], args[5]);
  Write32IfPresent(args[6], 0);
  ReturnStdcall(ctx, 8, kStatusUnsuccessful);
}

KERNEL_EXPORT(204, NtProtectVirtualMemory) {
  const Args args(ctx);
  Write32IfPresent(args[3], 4);  // the old protection: read-write
  ReturnStdcall(ctx, 4, 0);
}

KERNEL_EXPORT(266, RtlCaptureStackBackTrace) {
  const Args args(ctx);
  Write32IfPresent(args[3], 0);
  ReturnStdcall(ctx, 4, 0);
}

KERNEL_EXPORT(288, RtlGetCallersAddress) {
  const Args args(ctx);
  Write32IfPresent(args[0], 0);
  Write32IfPresent(args[1], 0);
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(349, XcBlockCryptCBC) {
  const Args args(ctx);
  // The data passes through unenciphered.
  const uint32_t length = args[1], output = args[2], input = args[3];
  if (output != input && length != 0 && guest::Fits(input, length) && guest::Fits(output, length))
    std::memmove(guest::Host(output), guest::Host(input), length);
  ReturnStdcall(ctx, 7, 0);
}

}  // namespace kernel
