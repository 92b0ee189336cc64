// The two programs with traced frame services: the test sets the frame-step
// bytes, the pause results and how many frames run before something ends
// the loop.
#pragma once

#include <vector>

#include "tests/game-mode-nine/mode_nine_fixture.h"

namespace mode_nine_test {

class ProgramTest : public ModeNineTest {
 public:
  static std::vector<uint32_t>& StepBytes() {
    static std::vector<uint32_t> s_bytes;
    return s_bytes;
  }
  static std::vector<uint32_t>& PauseResults() {
    static std::vector<uint32_t> s_results;
    return s_results;
  }
  static int& FramesLeft() {
    static int s_frames = 1;
    return s_frames;
  }
  static bool& MakeEntries() {
    static bool s_make = true;
    return s_make;
  }
  // After the last frame something outside the programs ends the loop.
  static void CountFrame() {
    if (--FramesLeft() <= 0 && static_cast<int32_t>(guest::Read32(kLoopResult)) >= 0) {
      guest::Write32(kLoopResult, 0xFFFFFFFE);
    }
  }

 protected:
  void SetUp() override {
    ModeNineTest::SetUp();
    StepBytes() = {0};
    PauseResults().clear();
    FramesLeft() = 1;
    MakeEntries() = true;
  }
  // The trace from the first mark on, up to (not including) the second.
  static std::vector<std::string> Between(const std::string& from, const std::string& to) {
    const auto& t = Trace();
    auto a = std::find(t.begin(), t.end(), from);
    auto b = std::find(a == t.end() ? a : a + 1, t.end(), to);
    return {a, b};
  }
};

}  // namespace mode_nine_test
