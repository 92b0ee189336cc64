#include "runtime/app/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/app/game_info/game_info.h"
#include "runtime/platform/message_box.h"

namespace app {

namespace {

// Set to "yes" or "no", this answers every message unseen (scripts, tests);
// the text still goes to standard error.
constexpr char kAnswerVariable[] = "TARNWICK_MESSAGE_ANSWER";

const char* Answer() {
  const char* v = std::getenv(kAnswerVariable);
  return v && (std::strcmp(v, "yes") == 0 || std::strcmp(v, "no") == 0) ? v : nullptr;
}

}  // namespace

void ShowError(const char* text) {
  if (!Answer() && platform::CanShowDialogs() && platform::ShowErrorDialog(kGame.short_title, text))
    return;
  std::fprintf(stderr, "%s\n", text);
}

bool AskYesNo(const char* text) {
  if (const char* answer = Answer()) {
    std::fprintf(stderr, "%s\n(%s)\n", text, answer);
    return std::strcmp(answer, "yes") == 0;
  }
  if (platform::CanShowDialogs()) {
    if (auto pressed = platform::AskDialog(kGame.short_title, text)) return *pressed;
  }
  // Nobody can answer: the careful choice.
  std::fprintf(stderr, "%s\n(no)\n", text);
  return false;
}

}  // namespace app
