// Checks that need a process nothing else has run in: process-wide counters
// seen from their start (thread ids, epochs) or host limits that earlier
// threads have already worked around. A test runs such a body through
// InFreshProcess: the "threadsafe" death-test style starts a new copy of the
// test binary that runs only the current test, and the body runs there;
// its assertions fail the test here.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace harness {

template <class Body>
void InFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace harness
