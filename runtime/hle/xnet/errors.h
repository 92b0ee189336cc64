// The guest's socket error codes, the calling thread's last error, and the
// one translation of host error numbers into guest codes.
#pragma once

#include <cstdint>

namespace xnet {

constexpr int32_t kWouldBlock = 10035;
constexpr int32_t kNotSocket = 10038;
constexpr int32_t kTypeNotSupported = 10044;
constexpr int32_t kFamilyNotSupported = 10047;
constexpr int32_t kInvalidArgument = 10022;
constexpr int32_t kBadAddress = 10014;
constexpr int32_t kConnectionReset = 10054;
constexpr int32_t kNoBuffers = 10055;
constexpr int32_t kTimedOut = 10060;
constexpr int32_t kHostNotFound = 11001;
constexpr int32_t kAborted = 995;
constexpr int32_t kIncomplete = 996;
constexpr int32_t kIoPending = 997;
constexpr int32_t kStillPending = 259;  // an overlapped record's status while it waits

// The guest-visible last socket error of the calling thread.
extern thread_local int32_t t_error;

// What a failed socket call returns to the guest (-1).
constexpr uint32_t kFailed = 0xFFFFFFFF;

// Leaves `code` for the last-error entry point and returns kFailed.
inline uint32_t Fail(int32_t code) {
  t_error = code;
  return kFailed;
}

// The guest code of a host error number (positive or negated). A refused
// connection reads as a reset on a datagram socket: the host reports an
// unreachable peer there, which the console never did.
int32_t GuestError(int host_error, bool datagram);

// A reset on a datagram socket only means an earlier datagram found nobody;
// callers that wait for data see it as "nothing yet".
inline int32_t Mapped(int32_t code) {
  return code == kConnectionReset ? kWouldBlock : code;
}

}  // namespace xnet
