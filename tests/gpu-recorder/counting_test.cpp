// The guest's pixel-counting switch reaches the renderer with the draws it
// was set around: the render thread's state holds it at every draw exactly
// as the guest's did, between the resets and reports the guest asked for.
#include <string>
#include <vector>

#include "runtime/gpu/d3d12/logic/reports.h"
#include "tests/gpu-recorder/recorder_fixture.h"

namespace rectest {
namespace {

using Counting = RecorderTest;

// What the renderer was asked, in order: each draw as counted or not, and the
// resets and reports between them.
std::vector<std::string> Seen(const std::vector<Call>& calls) {
  std::vector<std::string> seen;
  for (const Call& call : calls) {
    if (call.name == "Draw") {
      seen.push_back(gpu::d3d12::CountsPixels(*call.state) ? "counted" : "uncounted");
    } else {
      seen.push_back(call.name);
    }
  }
  return seen;
}

TEST_F(Counting, DrawsAreCountedWhileTheGuestCountsAndOnlyThen) {
  Start();
  gpu::State s;
  s.render_states[7] = 1;
  rec().Draw(s, 5, 0, 3, nullptr);
  s.Method(gpu::d3d12::kMethodCounting) = 1;  // the only change before the next draw
  rec().ClearReport();
  rec().Draw(s, 5, 0, 3, nullptr);
  rec().Draw(s, 5, 3, 3, nullptr);
  rec().GetReport(0x1000);
  s.Method(gpu::d3d12::kMethodCounting) = 0;
  rec().Draw(s, 5, 0, 3, nullptr);
  rec().Present({});  // a frame later the switch is still as the guest left it
  s.Method(gpu::d3d12::kMethodCounting) = 1;
  rec().Clear(s, 0, nullptr, 0xF0, 0, 1.0f, 0);
  rec().Draw(s, 5, 0, 3, nullptr);
  s.Method(gpu::d3d12::kMethodCounting) = 0;
  rec().Draw(s, 5, 0, 3, nullptr);
  Drain();
  EXPECT_EQ(Seen(journal_->Calls()),
            (std::vector<std::string>{"uncounted", "ClearReport", "counted", "counted", "GetReport",
                                      "uncounted", "Present", "Clear", "counted", "uncounted"}));
}

}  // namespace
}  // namespace rectest
