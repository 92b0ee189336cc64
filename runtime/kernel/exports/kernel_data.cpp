// The data exports, registered in this order: their guest addresses follow
// from the order and the sizes, so neither may change.
#include "runtime/kernel/kernel_data.h"

#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports.h"

namespace kernel {

uint32_t g_tick_count_va = 0;

namespace {

const uint32_t kdata_KeTickCount = RegisterData(156, "KeTickCount", 4);
const uint32_t kdata_LaunchDataPage = RegisterData(164, "LaunchDataPage", 4);
const uint32_t kdata_XboxHardwareInfo = RegisterData(322, "XboxHardwareInfo", 8);
const uint32_t kdata_XboxKrnlVersion = RegisterData(324, "XboxKrnlVersion", 8);
const uint32_t kdata_XeImageFileName = RegisterData(326, "XeImageFileName", 72);
const uint32_t kdata_HalDiskModelNumber = RegisterData(41, "HalDiskModelNumber", 56);
const uint32_t kdata_HalDiskSerialNumber = RegisterData(42, "HalDiskSerialNumber", 40);
const uint32_t kdata_HalDiskCachePartitionCount = RegisterData(40, "HalDiskCachePartitionCount", 4);
const uint32_t kdata_HalBootSMCVideoMode = RegisterData(356, "HalBootSMCVideoMode", 4);
// Key material stays zero.
[[maybe_unused]] const uint32_t kdata_XboxHDKey = RegisterData(323, "XboxHDKey", 16);
[[maybe_unused]] const uint32_t kdata_XboxSignatureKey = RegisterData(325, "XboxSignatureKey", 16);
[[maybe_unused]] const uint32_t kdata_XboxLANKey = RegisterData(353, "XboxLANKey", 16);
[[maybe_unused]] const uint32_t kdata_XboxAlternateSignatureKeys =
    RegisterData(354, "XboxAlternateSignatureKeys", 256);
[[maybe_unused]] const uint32_t kdata_XePublicKeyData = RegisterData(355, "XePublicKeyData", 284);
// Object-type records: never read by the runtime.
[[maybe_unused]] const uint32_t kdata_ExEventObjectType = RegisterData(16, "ExEventObjectType", 32);
[[maybe_unused]] const uint32_t kdata_IoFileObjectType = RegisterData(71, "IoFileObjectType", 32);
[[maybe_unused]] const uint32_t kdata_PsThreadObjectType =
    RegisterData(259, "PsThreadObjectType", 32);
const uint32_t kdata_IdexChannelObject = RegisterData(357, "IdexChannelObject", 64);
[[maybe_unused]] const uint32_t kdata_ExMutantObjectType =
    RegisterData(22, "ExMutantObjectType", 32);
[[maybe_unused]] const uint32_t kdata_ExSemaphoreObjectType =
    RegisterData(30, "ExSemaphoreObjectType", 32);
[[maybe_unused]] const uint32_t kdata_ExTimerObjectType = RegisterData(31, "ExTimerObjectType", 32);
[[maybe_unused]] const uint32_t kdata_IoCompletionObjectType =
    RegisterData(64, "IoCompletionObjectType", 32);
[[maybe_unused]] const uint32_t kdata_IoDeviceObjectType =
    RegisterData(70, "IoDeviceObjectType", 32);
[[maybe_unused]] const uint32_t kdata_ObDirectoryObjectType =
    RegisterData(240, "ObDirectoryObjectType", 32);
[[maybe_unused]] const uint32_t kdata_ObSymbolicLinkObjectType =
    RegisterData(249, "ObSymbolicLinkObjectType", 32);
[[maybe_unused]] const uint32_t kdata_KdDebuggerEnabled = RegisterData(88, "KdDebuggerEnabled", 4);
const uint32_t kdata_KdDebuggerNotPresent = RegisterData(89, "KdDebuggerNotPresent", 4);
[[maybe_unused]] const uint32_t kdata_KeInterruptTime = RegisterData(120, "KeInterruptTime", 12);
[[maybe_unused]] const uint32_t kdata_KeSystemTime = RegisterData(154, "KeSystemTime", 12);
const uint32_t kdata_KeTimeIncrement = RegisterData(157, "KeTimeIncrement", 4);
[[maybe_unused]] const uint32_t kdata_XboxEEPROMKey = RegisterData(321, "XboxEEPROMKey", 16);

// A counted string record {length, maximum, buffer} followed by its text at +8.
void WriteCountedText(uint32_t block, const char* text) {
  const uint16_t length = static_cast<uint16_t>(std::strlen(text));
  guest::WriteBytes(block + 8, text, length + 1u);
  guest::Write16(block + 0, length);
  guest::Write16(block + 2, length + 1);
  guest::Write32(block + 4, block + 8);
}

}  // namespace

bool InitKernelData() {
  g_tick_count_va = kdata_KeTickCount;
  guest::Write32(kdata_LaunchDataPage, 0);
  guest::Write32(kdata_XboxHardwareInfo + 0, 0x20);
  guest::Write8(kdata_XboxHardwareInfo + 4, 0xD3);
  guest::Write8(kdata_XboxHardwareInfo + 5, 0xB1);
  guest::Write16(kdata_XboxKrnlVersion + 0, 1);
  guest::Write16(kdata_XboxKrnlVersion + 2, 0);
  guest::Write16(kdata_XboxKrnlVersion + 4, 5838);
  guest::Write16(kdata_XboxKrnlVersion + 6, 1);
  WriteCountedText(kdata_XeImageFileName, "\\Device\\CdRom0\\default.xbe");
  WriteCountedText(kdata_HalDiskModelNumber, "DARIDI HARD DISK");
  WriteCountedText(kdata_HalDiskSerialNumber, "0000000000000000");
  guest::Write32(kdata_HalDiskCachePartitionCount, 3);
  guest::Write32(kdata_HalBootSMCVideoMode, 0);
  // An empty doubly linked list head.
  guest::Write32(kdata_IdexChannelObject + 40, kdata_IdexChannelObject + 40);
  guest::Write32(kdata_IdexChannelObject + 44, kdata_IdexChannelObject + 40);
  guest::Write8(kdata_KdDebuggerNotPresent, 1);
  guest::Write32(kdata_KeTimeIncrement, 10000);
  return StartClockThread();
}

}  // namespace kernel
