/*
 * Compares in one pass that remembers only the latest star, so it needs no recursion.
 */
#include "runtime/kernel/files/wild_match.h"

#include <cctype>

namespace kernel {

bool WildMatch(std::string_view mask, std::string_view name) {
  auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  size_t m = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the literal case, so a '*' in the name cannot use up the mask's star.
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || upper(mask[m]) == upper(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and matching starts again after it.
      m = star + 1;
      // For "*.x" and "a.b.x", the dot at index 1 is tried and dropped before the one at 3 fits.
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size() && !mask.empty();
}

}  // namespace kernel
