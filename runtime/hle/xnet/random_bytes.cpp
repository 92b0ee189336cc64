/*
 * Fills a guest range with the low 8 bits of successive draws from one shared generator, under a
 * lock because each draw changes its state.
 */
#include "runtime/hle/xnet/random_bytes.h"

#include <mutex>
#include <random>

#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/xnet/guest_records.h"

namespace xnet {

void Random(uint32_t address, uint32_t count) {
  static std::mutex s_lock;
  std::lock_guard<std::mutex> lock(s_lock);
  static std::mt19937 s_generator{std::random_device{}()};
  if (count == 0 || !Usable(address, count, "xnet random bytes")) return;
  for (uint32_t i = 0; i < count; ++i)
    guest::Write8(address + i, static_cast<uint8_t>(s_generator()));
}

}  // namespace xnet
