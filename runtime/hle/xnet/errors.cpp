/*
 * Translates host error numbers into the guest's socket codes and holds each thread's last error.
 * GuestError settles the refused datagram first, then searches kPairs from the top; a number
 * without a row becomes kInvalidArgument.
 */
#include "runtime/hle/xnet/errors.h"

#include <cerrno>
#include <cstdlib>

namespace xnet {

// One per thread, so a failure on one thread cannot replace the code another is about to read.
thread_local int32_t t_error = 0;

namespace {

// Windows' C library has no numbers for these; there the socket layer hands
// on Winsock's own codes, which are the guest's too.
#ifdef ESOCKTNOSUPPORT
constexpr int kHostTypeNotSupported = ESOCKTNOSUPPORT;
constexpr int kHostFamilyNotSupported = EPFNOSUPPORT;
constexpr int kHostShutDown = ESHUTDOWN;
constexpr int kHostHostDown = EHOSTDOWN;
#else
// These fallbacks equal the guest codes, so their rows map a number to itself, as 10044 to 10044.
constexpr int kHostTypeNotSupported = kTypeNotSupported;
constexpr int kHostFamilyNotSupported = 10046;
constexpr int kHostShutDown = 10058;
constexpr int kHostHostDown = 10064;
#endif

struct Pair {
  int host;
  int32_t guest;
};

constexpr Pair kPairs[] = {
    {EINTR, 10004},
    {EBADF, 10009},
    {EACCES, 10013},
    {EPERM, 10013},
    {EFAULT, 10014},
    {EINVAL, 10022},
    {EMFILE, 10024},
    {ENFILE, 10024},
    {EAGAIN, kWouldBlock},
    {EINPROGRESS, 10035},
    {EALREADY, 10037},
    {ENOTSOCK, kNotSocket},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {kHostTypeNotSupported, kTypeNotSupported},
    {EOPNOTSUPP, 10045},
    {kHostFamilyNotSupported, 10046},
    {EAFNOSUPPORT, kFamilyNotSupported},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, 10054},
    {ENOBUFS, 10055},
    {ENOMEM, 10055},
    {EISCONN, 10056},
    {ENOTCONN, 10057},
    {EPIPE, 10058},
    {kHostShutDown, 10058},
    {ETIMEDOUT, kTimedOut},
    {ECONNREFUSED, 10061},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {kHostHostDown, 10064},
    {EHOSTUNREACH, 10065},
};

}  // namespace

int32_t GuestError(int host_error, bool datagram) {
  // Dropping the sign lets callers pass negated results directly.
  const int e = std::abs(host_error);
  // Must precede the search, whose ECONNREFUSED row would give 10061.
  if (e == ECONNREFUSED && datagram) return kConnectionReset;
  for (const Pair& p : kPairs) {
    if (p.host == e) return p.guest;
  }
  return kInvalidArgument;
}

}  // namespace xnet
