// The console status codes (NTSTATUS) the kernel exports return in eax.
#pragma once

#include <cstdint>

namespace kernel {

// The top two bits of a code give its severity: 0 success, 1 informational, 2 warning, 3 error.
// Read as signed, warnings and errors are negative.
constexpr uint32_t kStatusSuccess = 0x00000000;
constexpr uint32_t kStatusAbandonedWait0 = 0x00000080;
constexpr uint32_t kStatusUserApc = 0x000000C0;
// Has success severity, so a plain sign test does not tell a timeout from a completed wait.
constexpr uint32_t kStatusTimeout = 0x00000102;
constexpr uint32_t kStatusObjectNameExists = 0x40000000;
// A warning, unlike kStatusBufferTooSmall, which is an error. RtlIntegerToChar returns this one
// and RtlIntegerToUnicodeString the other, so they are not interchangeable.
constexpr uint32_t kStatusBufferOverflow = 0x80000005;
constexpr uint32_t kStatusUnsuccessful = 0xC0000001;
constexpr uint32_t kStatusInvalidHandle = 0xC0000008;
constexpr uint32_t kStatusInvalidParameter = 0xC000000D;
constexpr uint32_t kStatusInvalidDeviceRequest = 0xC0000010;
constexpr uint32_t kStatusNoMemory = 0xC0000017;
constexpr uint32_t kStatusConflictingAddresses = 0xC0000018;
constexpr uint32_t kStatusBufferTooSmall = 0xC0000023;
constexpr uint32_t kStatusObjectTypeMismatch = 0xC0000024;
constexpr uint32_t kStatusUnwind = 0xC0000027;
constexpr uint32_t kStatusObjectNameNotFound = 0xC0000034;
constexpr uint32_t kStatusInvalidPageProtection = 0xC0000045;
constexpr uint32_t kStatusMutantNotOwned = 0xC0000046;
constexpr uint32_t kStatusSemaphoreLimitExceeded = 0xC0000047;
constexpr uint32_t kStatusInsufficientResources = 0xC000009A;
constexpr uint32_t kStatusFreeVmNotAtBase = 0xC000009F;

}  // namespace kernel
