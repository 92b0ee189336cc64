// The system library's file functions, as the game calls them. They work
// over the kernel's file exports: a name resolves through the drive links
// (D: is the game, read-only), a handle is a kernel handle.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

// stdcall CreateFileA(name, access, share, security, disposition, flags,
// template) -> handle, or -1 with the last error set.
GUEST_DECLARE(000DDED0);
// stdcall CloseHandle(handle) -> non-zero on success.
GUEST_DECLARE(000DDC5A);
// stdcall ReadFile(handle, buffer, count, bytes-read out, overlapped) ->
// non-zero on success. With an overlapped record the read reports failure
// with error 997 (pending) and its result is fetched with
// GetOverlappedResult.
GUEST_DECLARE(000DEDFB);
// stdcall GetOverlappedResult(handle, overlapped, bytes out, wait) ->
// non-zero when the transfer finished well.
GUEST_DECLARE(000DF311);
// stdcall GetFileSize(handle, high word out) -> low word, -1 on failure.
GUEST_DECLARE(000DF269);
// stdcall SetFilePointer(handle, distance, high distance in/out, method) ->
// new position's low word, -1 on failure.
GUEST_DECLARE(000DF042);

namespace xapi {

constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;

// The overlapped record: the kernel writes its status block into the first
// two words.
namespace overlapped {
constexpr uint32_t kStatus = 0;
constexpr uint32_t kBytes = 4;
constexpr uint32_t kOffset = 8;
constexpr uint32_t kOffsetHigh = 12;
constexpr uint32_t kEvent = 16;
}  // namespace overlapped

}  // namespace xapi
