// Which addresses are the program's own code: a crash report names only
// those frames from the program's symbols.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "runtime/platform/program_symbols.h"

namespace {

int AFunctionOfTheProgram(int x) {
  return x + 1;
}

TEST(ProgramCode, TheProgramsFunctionsAreItsCodeAndItsDataIsNot) {
  EXPECT_TRUE(platform::InProgramCode(reinterpret_cast<uintptr_t>(&AFunctionOfTheProgram)));
  const auto block = std::make_unique<int>(7);
  EXPECT_FALSE(platform::InProgramCode(reinterpret_cast<uintptr_t>(block.get())));
  static int s_data = 3;
  EXPECT_FALSE(platform::InProgramCode(reinterpret_cast<uintptr_t>(&s_data)));
  EXPECT_FALSE(platform::InProgramCode(0));
}

}  // namespace
