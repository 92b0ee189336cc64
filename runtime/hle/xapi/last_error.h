// The system library's last-error value: one per guest thread (each guest
// thread is a host thread of its own).
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

// stdcall GetLastError() -> the calling thread's last error.
GUEST_DECLARE(000DF2A4);

namespace xapi {

constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorCannotMake = 82;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorIoIncomplete = 996;
constexpr uint32_t kErrorIoPending = 997;

uint32_t LastError();
void SetLastError(uint32_t error);
// Sets the last error from a kernel status through the kernel's own
// translation and returns the error.
uint32_t SetLastErrorFromStatus(X86Context& ctx, uint32_t status);

}  // namespace xapi
