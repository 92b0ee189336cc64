#include "runtime/app/message_box.h"

#include <cstdlib>
#include <cstring>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/start/stopped.h"
#include "runtime/platform/message_box.h"

namespace app {

namespace {

// Set to "yes" or "no", this answers every message unseen (scripts, tests);
// the text still goes to the log and standard error.
constexpr char kAnswerVariable[] = "TARNWICK_MESSAGE_ANSWER";
// Said whenever a message reaches the log and standard error alone.
constexpr char kNoDesktop[] =
    "no message box could be shown: there is no desktop display (DISPLAY or WAYLAND_DISPLAY) to "
    "show it on; the message is in the log and on standard error alone";
constexpr char kNoDialog[] =
    "no message box could be shown: the desktop's display could not show it (unreachable, or an X "
    "display without its core fonts, xfonts-base); the message is in the log and on standard "
    "error alone";

const char* Answer() {
  const char* v = std::getenv(kAnswerVariable);
  return v && (std::strcmp(v, "yes") == 0 || std::strcmp(v, "no") == 0) ? v : nullptr;
}

// A stop signal that must end the program at a box.
bool StopBeforeOrDuringBox() {
  return !logx::InCrashMode() && Stopped();
}

}  // namespace

bool MessagesAnswered() {
  return Answer() != nullptr;
}

void ShowError(const char* text) {
  // Every message is in the log (and so on standard error), shown or not.
  logx::Write(logx::kError, "%s", text);
  if (Answer()) return;
  if (!platform::CanShowDialogs()) {
    logx::Write(logx::kError, "%s", kNoDesktop);
    return;
  }
  // A stop signal ends the box; the program ends with it, unless the box is
  // a crash's, whose report ends the program itself.
  if (StopBeforeOrDuringBox()) EndStopped();
  const bool shown = platform::ShowErrorDialog(kGame.short_title, text);
  if (StopBeforeOrDuringBox()) EndStopped();
  if (!shown) logx::Write(logx::kError, "%s", kNoDialog);
}

bool AskYesNo(const char* text) {
  bool yes = false;
  if (const char* answer = Answer()) {
    yes = std::strcmp(answer, "yes") == 0;
  } else if (!platform::CanShowDialogs()) {
    // Nobody can answer: the careful choice, and the log says why.
    logx::Write(logx::kError, "%s", kNoDesktop);
  } else {
    if (StopBeforeOrDuringBox()) EndStopped();
    const auto pressed = platform::AskDialog(kGame.short_title, text);
    if (StopBeforeOrDuringBox()) {
      logx::Write(logx::kInfo, "%s\n(not answered)", text);
      EndStopped();
    }
    if (pressed) {
      yes = *pressed;
    } else {
      logx::Write(logx::kError, "%s", kNoDialog);
    }
  }
  logx::Write(logx::kInfo, "%s\n(%s)", text, yes ? "yes" : "no");
  return yes;
}

void ShowPrinted(const std::string& text, bool error) {
  if (!platform::kPrintedTextUnseen || Answer()) return;
  if (error) {
    platform::ShowErrorDialog(kGame.short_title, text.c_str());
  } else {
    platform::ShowInfoDialog(kGame.short_title, text.c_str());
  }
}

}  // namespace app
