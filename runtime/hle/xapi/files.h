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
// stdcall WriteFile(handle, buffer, count, bytes-written out, overlapped 0)
// -> non-zero when every byte was written.
GUEST_DECLARE(000DEEE8);
// stdcall FlushFileBuffers(handle) -> non-zero on success.
GUEST_DECLARE(000DF204);
// stdcall DeleteFileA(path) -> non-zero on success. A symbolic link of the
// host goes itself, never what it points at.
GUEST_DECLARE(000DDE42);
// stdcall RemoveDirectoryA(path) -> non-zero when the empty folder is gone.
GUEST_DECLARE(000DDBCC);
// stdcall FindFirstFileA(pattern, find record) -> search handle, or -1 with
// the last error set; FindNextFileA(handle, find record) -> non-zero while
// an entry was found. CloseHandle ends a search. Find record: +0
// attributes, +4 three file times, +28 size high, +32 size low, +44 name.
// A host symbolic link is reported as a file, so that a walk that deletes
// folders never follows one out of the tree it deletes.
GUEST_DECLARE(000DDCE4);
GUEST_DECLARE(000DDDF1);

namespace xapi {

constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeArchive = 0x20;
constexpr uint32_t kFileAttributeNormal = 0x80;

// CreateFileA's access, share, disposition and flag words.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kShareRead = 1;
constexpr uint32_t kShareWrite = 2;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kFlagOverlapped = 0x40000000;
constexpr uint32_t kFlagNoBuffering = 0x20000000;

namespace find_record {
constexpr uint32_t kAttributes = 0;
constexpr uint32_t kSizeHigh = 28;
constexpr uint32_t kSizeLow = 32;
constexpr uint32_t kName = 44;
constexpr uint32_t kSize = 320;
}  // namespace find_record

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
