/*
 * Host versions of three kinds of processor instruction: privileged ones are logged and skipped,
 * the time-stamp counter is scaled from the host's steady clock, and cpuid answers from fixed
 * values.
 */
#include <chrono>
#include <mutex>
#include <unordered_set>

#include "runtime/app/log.h"
#include "runtime/cpu/support.h"

void x86_priv(X86Context& ctx, uint32_t address, const char* mnemonic) {
  static std::mutex s_m;
  static std::unordered_set<uint32_t> s_seen;
  std::lock_guard<std::mutex> lock(s_m);
  if (s_seen.insert(address).second)
    logx::Write(logx::kWarning, "privileged instruction %s at %08X ignored", mnemonic, address);
}

uint64_t x86_rdtsc() {
  static const auto s_start = std::chrono::steady_clock::now();
  const uint64_t d = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now() - s_start)
                                               .count());
  constexpr uint64_t kNs = 1000000000;
  // Whole seconds and the remainder are scaled apart because d * kTscHz would overflow 64 bits
  // after about 25 seconds. For 1.5 s this gives 733333333 + 366666666 = 1099999999.
  return (d / kNs) * cpu::kTscHz + (d % kNs) * cpu::kTscHz / kNs;
}

void x86_cpuid(X86Context& ctx) {
  // The console's processor: GenuineIntel, family 6 model 8 stepping 10.
  switch (ctx.eax) {
    case 0:
      ctx.eax = 2;
      // The vendor string runs through ebx, edx, ecx, low byte first.
      ctx.ebx = 0x756E6547;  // "Genu"
      ctx.edx = 0x49656E69;  // "ineI"
      ctx.ecx = 0x6C65746E;  // "ntel"
      break;
    case 1:
      ctx.eax = 0x68A;
      ctx.ebx = 0;
      ctx.ecx = 0;
      ctx.edx = 0x0383F9FF;
      break;
    default:
      ctx.eax = ctx.ebx = ctx.ecx = ctx.edx = 0;
      break;
  }
}
