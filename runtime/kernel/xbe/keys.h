// The XOR keys that scramble the entry point and the kernel import table
// address of a console executable. They are public facts of the format; a
// build for other hardware would change them here and nowhere else.
#pragma once

#include <cstdint>

namespace xbe {

struct KeyPair {
  uint32_t entry;
  uint32_t thunk;
};

constexpr KeyPair kRetailKeys{0xA8FC57AB, 0x5B6D40B6};
constexpr KeyPair kDebugKeys{0x94859D4B, 0xEFB1F152};

}  // namespace xbe
