// The TextList print replaced by a recorder in this binary: each call keeps
// its format address and the eight argument words after it.
#include <array>
#include <vector>

#include "runtime/cpu/guest_call.h"
#include "tests/game-model/motion_fixture.h"

namespace motion_test {
std::vector<std::array<uint32_t, 9>>& Printed() {
  static std::vector<std::array<uint32_t, 9>> s_printed;
  return s_printed;
}
}  // namespace motion_test

extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  std::array<uint32_t, 9> words{};
  for (int i = 0; i < 9; ++i) words[static_cast<size_t>(i)] = guest::Arg(ctx, i);
  motion_test::Printed().push_back(words);
  ctx.eax = 0;
  guest::Return(ctx);
}
