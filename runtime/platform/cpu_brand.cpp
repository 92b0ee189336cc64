// The processor's brand string: the same instruction on every host.
#include <cpuid.h>

#include <cstring>

#include "runtime/platform/host_system.h"

namespace platform {

std::string CpuBrand() {
  unsigned a, b, c, d;
  // Leaf 0x80000000 reports the highest extended leaf; the brand needs 0x80000002 to 0x80000004.
  if (__get_cpuid(0x80000000, &a, &b, &c, &d) == 0 || a < 0x80000004) return "unknown";
  // Three leaves of 16 bytes make 48; the extra zero byte ends the string.
  char brand[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    unsigned r[4];
    __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
    std::memcpy(brand + 16 * leaf, r, 16);
  }
  const std::string text = brand;
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "unknown";
  // Some processors pad the brand with spaces.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace platform
