#include "runtime/app/renderer/renderer_failure.h"

#include <cstring>

#include "runtime/app/log.h"
#include "runtime/app/log_place.h"

namespace app {

namespace {

constexpr char kPassed[] = " ok";
constexpr char kStepFailed[] = " failed";
constexpr char kStarting[] = "initializing ";

bool EndsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, std::string::npos, end) == 0;
}

// The renderer's words without its prefix; empty for another area's line.
std::string RendererWords(const char* line, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return std::strncmp(line, prefix, n) == 0 ? std::string(line + n) : std::string();
}

// A step's summary ("CreateInstance failed"): one word and the verdict.
bool StepSummary(const std::string& words) {
  return EndsWith(words, kStepFailed) && words.find(' ') == words.size() - std::strlen(kStepFailed);
}

}  // namespace

std::string RendererCause(const char* prefix) {
  // The renderer stops at its first failing step: it logs the cause on this
  // thread, then the step's summary. The message names the cause, the line
  // just before the newest summary; a step that failed without one is named
  // by its summary. Without a summary: the newest line that is not a step
  // that passed.
  const char* recent[logx::kRecentLines];
  const int count = logx::RecentLines(recent);
  std::string failure;
  for (int i = 0; i < count && failure.empty(); ++i) {
    const std::string words = RendererWords(recent[i], prefix);
    if (words.empty() || EndsWith(words, kPassed)) continue;
    if (!StepSummary(words)) {
      failure = words;
      break;
    }
    failure = words;
    const std::string before = i + 1 < count ? RendererWords(recent[i + 1], prefix) : std::string();
    if (!before.empty() && !EndsWith(before, kPassed) && !StepSummary(before) &&
        before.rfind(kStarting, 0) != 0)
      failure = before;
  }
  return failure;
}

std::string RendererFailureText(const std::string& failure) {
  std::string text = "The renderer could not start";
  text += failure.empty() ? "." : ": " + failure + ".";
  return text + "\n" + WhereTheLogIs();
}

}  // namespace app
