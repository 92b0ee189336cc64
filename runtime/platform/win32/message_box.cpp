#include "runtime/platform/message_box.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "runtime/platform/win32/wide.h"

namespace platform {

namespace {

constexpr int kAnsweredNo = 0;
constexpr int kAnsweredYes = 1;
constexpr int kNotShown = 3;

// Windows shows a message box from any thread of the program itself; there
// is no helper process to end. A stop request while one is up ends the
// program, the box with it.
std::atomic<int> s_open{0};

int Show(const char* caption, const char* text, UINT style) {
  ++s_open;
  const int pressed = MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
                                  style | MB_TOPMOST | MB_SETFOREGROUND);
  --s_open;
  return pressed;
}

}  // namespace

bool CanShowDialogs() {
  return true;
}

bool ShowErrorDialog(const char* caption, const char* text) {
  return Show(caption, text, MB_OK | MB_ICONERROR) != 0;
}

bool ShowInfoDialog(const char* caption, const char* text) {
  return Show(caption, text, MB_OK | MB_ICONINFORMATION) != 0;
}

std::optional<bool> AskDialog(const char* caption, const char* text) {
  const int pressed = Show(caption, text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  if (pressed == IDYES) return true;
  if (pressed == IDNO) return false;
  return std::nullopt;
}

int DialogMain(int argc, char** argv) {
  if (argc < 5) return kNotShown;
  if (std::strcmp(argv[2], "error") == 0)
    return ShowErrorDialog(argv[3], argv[4]) ? kAnsweredNo : kNotShown;
  if (std::strcmp(argv[2], "info") == 0)
    return ShowInfoDialog(argv[3], argv[4]) ? kAnsweredNo : kNotShown;
  const std::optional<bool> answer = AskDialog(argv[3], argv[4]);
  if (!answer) return kNotShown;
  return *answer ? kAnsweredYes : kAnsweredNo;
}

bool EndOpenDialog() {
  return s_open.load() > 0;
}

}  // namespace platform
