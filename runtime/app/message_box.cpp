#include "runtime/app/message_box.h"

#include <cstdlib>
#include <cstring>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/platform/message_box.h"

namespace app {

namespace {

// Set to "yes" or "no", this answers every message unseen (scripts, tests);
// the text still goes to the log and standard error.
constexpr char kAnswerVariable[] = "TARNWICK_MESSAGE_ANSWER";
constexpr char kNoDialog[] =
    "no message box could be shown (it needs zenity, or the X core fonts); the message is above";

const char* Answer() {
  const char* v = std::getenv(kAnswerVariable);
  return v && (std::strcmp(v, "yes") == 0 || std::strcmp(v, "no") == 0) ? v : nullptr;
}

}  // namespace

bool MessagesAnswered() {
  return Answer() != nullptr;
}

void ShowError(const char* text) {
  // Every message is in the log (and so on standard error), shown or not.
  logx::Write(logx::kError, "%s", text);
  if (Answer() || !platform::CanShowDialogs()) return;
  if (!platform::ShowErrorDialog(kGame.short_title, text))
    logx::Write(logx::kError, "%s", kNoDialog);
}

bool AskYesNo(const char* text) {
  bool yes = false;
  if (const char* answer = Answer()) {
    yes = std::strcmp(answer, "yes") == 0;
  } else if (!platform::CanShowDialogs()) {
    // Nobody can answer: the careful choice.
  } else if (const auto pressed = platform::AskDialog(kGame.short_title, text)) {
    yes = *pressed;
  } else {
    logx::Write(logx::kError, "%s", kNoDialog);
  }
  logx::Write(logx::kInfo, "%s\n(%s)", text, yes ? "yes" : "no");
  return yes;
}

}  // namespace app
