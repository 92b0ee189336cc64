// srand (seed): seeds the run-time library's own generator; no result.
#include "runtime/hle/crt/rand_seed.h"

#include <atomic>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace crt {
namespace {
std::atomic<uint32_t> g_rand_seed{1};
}  // namespace

uint32_t RandSeed() {
  return g_rand_seed.load(std::memory_order_relaxed);
}
}  // namespace crt

GUEST_REPLACEMENT(000E3D9A) {
  crt::g_rand_seed.store(guest::Arg(ctx, 0), std::memory_order_relaxed);
  guest::Return(ctx);
}
