// What a refused shader puts in the log, and what the player is told when
// the picture's own shaders are refused.
#include <gtest/gtest.h>

#include <string>

#include "runtime/gpu/d3d12/logic/compile_failures.h"

namespace {

using gpu::d3d12::CompileFailures;
using gpu::d3d12::RefusedShadersCause;

// Follows one CompileFailures object through a first refusal, a repeat and a second shader, then
// checks the sentence built for the player. The object remembers which shader numbers it has seen,
// so the order of the calls decides what each returns: two entries, none, then one short line.
TEST(CompileFailures, TheFirstRefusalInFullLaterOnesInALineEachShaderOnce) {
  CompileFailures failures;
  const std::string text(4000, 'x');
  const auto first = failures.Refused(
      7, "ps_5_0", "s(34,10): error X3000: syntax error\ns(35,1): error X3004: more\n", text);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].find("ps_5_0 shader 0000000000000007"), std::string::npos) << first[0];
  EXPECT_NE(first[0].find("X3004: more"), std::string::npos) << "the whole message";
  EXPECT_NE(first[1].find(text), std::string::npos) << "and the text";

  EXPECT_TRUE(failures.Refused(7, "ps_5_0", "again", text).empty()) << "a shader once";

  // The message is cut at the line break, and the carriage return before it goes too. Last() holds
  // the same shortened text.
  const auto second = failures.Refused(9, "vs_5_0", "s(1,1): error X3501: no main\r\nnext", text);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0],
            "d3d12: vs_5_0 shader 0000000000000009 does not compile: "
            "s(1,1): error X3501: no main");
  EXPECT_EQ(failures.Last(), "s(1,1): error X3501: no main");
  // Three calls give a count of two, because the repeat of shader 7 is not counted.
  EXPECT_EQ(failures.Count(), 2u);
}

// The compiler's line goes inside brackets, so its closing full stop is dropped along with the
// later lines. With an empty message the brackets are left out altogether.
TEST(CompileFailures, TheCauseNamesTheCompilerAndItsFirstLine) {
  EXPECT_EQ(RefusedShadersCause("the renderer's shaders",
                                "s(3,9): error X3004: undeclared identifier 'fwidth'.\nmore"),
            "this system's HLSL compiler (d3dcompiler_47.dll) refuses the renderer's shaders "
            "(s(3,9): error X3004: undeclared identifier 'fwidth')");
  // The user-interface library keeps its compiler's message to itself.
  EXPECT_EQ(RefusedShadersCause("the settings menu's shaders", ""),
            "this system's HLSL compiler (d3dcompiler_47.dll) refuses the settings menu's "
            "shaders");
}

}  // namespace
