/*
 * Each operation passes its divisor through one shared check before dividing, because C++ leaves
 * division by zero undefined; the check's single log flag serves all four functions, so one report
 * covers them together.
 */
#include "game/floatcmds/division.h"

#include <atomic>
#include <cstdint>

#include "runtime/app/log.h"

namespace game::floatcmds {

namespace {

// False for a zero divisor, logged the first time.
bool Divisor(uint32_t b, uint32_t ip) {
  if (b != 0) return true;
  static std::atomic<bool> s_logged{false};
  // The exchange tests and sets in one step, so two threads cannot both log.
  if (!s_logged.exchange(true)) {
    logx::Write(logx::kError, "float commands: division by 0 at %08X gives 0", ip);
  }
  return false;
}

}  // namespace

uint32_t UnsignedDivide(uint32_t a, uint32_t b, uint32_t ip) {
  return Divisor(b, ip) ? a / b : 0;
}

uint32_t UnsignedRemainder(uint32_t a, uint32_t b, uint32_t ip) {
  return Divisor(b, ip) ? a % b : 0;
}

int32_t SignedDivide(int32_t a, int32_t b, uint32_t ip) {
  if (!Divisor(static_cast<uint32_t>(b), ip)) return 0;
  // The quotient 2147483648 does not fit in 32 signed bits.
  if (a == INT32_MIN && b == -1) {
    static std::atomic<bool> s_logged{false};
    if (!s_logged.exchange(true)) {
      logx::Write(logx::kError, "script commands: %d / -1 at %08X gives %d", a, ip, a);
    }
    return a;
  }
  return a / b;
}

int32_t SignedDivide16(int16_t a, int16_t b, uint32_t ip) {
  return Divisor(static_cast<uint16_t>(b), ip) ? int32_t{a} / int32_t{b} : 0;
}

}  // namespace game::floatcmds
