#include "runtime/app/renderer/renderer_failure.h"

#include <cstring>

#include "runtime/app/log.h"
#include "runtime/app/log_place.h"

namespace app {

namespace {
constexpr char kRendererPrefix[] = "vulkan: ";
constexpr char kPassed[] = " ok";
}  // namespace

std::string RendererFailureText() {
  // The renderer stops at its first failing call and logs it on this
  // thread: the newest of its lines that is not a step that passed.
  const char* recent[logx::kRecentLines];
  const int count = logx::RecentLines(recent);
  std::string failure;
  for (int i = 0; i < count && failure.empty(); ++i) {
    const std::string line = recent[i];
    if (line.rfind(kRendererPrefix, 0) != 0) continue;
    if (line.size() >= std::strlen(kPassed) &&
        line.compare(line.size() - std::strlen(kPassed), std::string::npos, kPassed) == 0)
      continue;
    failure = line.substr(std::strlen(kRendererPrefix));
  }
  std::string text = "The renderer could not start";
  text += failure.empty() ? "." : ": " + failure + ".";
  return text + "\n" + WhereTheLogIs();
}

}  // namespace app
