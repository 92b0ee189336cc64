#include "runtime/platform/message_box.h"

#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/desktop.h"

namespace platform {

namespace {

// The dialog process's exit status.
constexpr int kAnsweredNo = 0;  // also: an error dialog was shown and closed
constexpr int kAnsweredYes = 1;
constexpr int kNotShown = 3;

std::atomic<pid_t> s_dialog{-1};

bool DesktopDriver(const char* name) {
  return name && (std::strcmp(name, "x11") == 0 || std::strcmp(name, "wayland") == 0);
}

// Runs the dialog process and waits for it. Only async-signal-safe calls,
// so that the crash report can show its dialog too. Returns the exit status,
// or kNotShown when the process could not run or died.
int RunDialog(const char* kind, const char* caption, const char* text) {
  const char* argv[] = {"tarnwick", kDialogSwitch, kind, caption, text, nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) return kNotShown;
  if (pid == 0) {
    // A crash report forks here from its signal handler, with that signal
    // blocked: the dialog starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);
    // Not left behind on screen when the program dies without ending it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    ::_exit(kNotShown);
  }
  // Also set here: the group must exist before a stop signal can end it.
  ::setpgid(pid, pid);
  s_dialog = pid;
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  s_dialog = -1;
  if (done != pid || !WIFEXITED(status)) return kNotShown;
  return WEXITSTATUS(status);
}

}  // namespace

bool CanShowDialogs() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return DesktopDriver(SDL_GetCurrentVideoDriver());
  // Before the video layer starts: the driver asked for, or the display the
  // environment names.
  if (const char* asked = VideoDriverAsked()) return DesktopDriver(asked);
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool ShowErrorDialog(const char* caption, const char* text) {
  return RunDialog("error", caption, text) != kNotShown;
}

bool ShowInfoDialog(const char* caption, const char* text) {
  return RunDialog("info", caption, text) != kNotShown;
}

std::optional<bool> AskDialog(const char* caption, const char* text) {
  const int answer = RunDialog("question", caption, text);
  if (answer == kAnsweredYes) return true;
  if (answer == kAnsweredNo) return false;
  return std::nullopt;
}

int DialogMain(int argc, char** argv) {
  if (argc < 5) return kNotShown;
  const char* caption = argv[3];
  const char* text = argv[4];
  // The helper SDL runs on Wayland (zenity) reports a display it cannot
  // reach as a closed box: make sure there is a desktop's display first.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return kNotShown;
  const bool desktop = DesktopDriver(SDL_GetCurrentVideoDriver());
  SDL_Quit();
  if (!desktop) return kNotShown;
  const bool error = std::strcmp(argv[2], "error") == 0;
  if (error || std::strcmp(argv[2], "info") == 0) {
    const Uint32 icon = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(icon, caption, text, nullptr) == 0 ? kAnsweredNo : kNotShown;
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {0, 1, "Yes"},
  };
  const SDL_MessageBoxData data = {
      SDL_MESSAGEBOX_WARNING, nullptr, caption, text, 2, buttons, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return kNotShown;
  return pressed == 1 ? kAnsweredYes : kAnsweredNo;
}

bool EndOpenDialog() {
  const pid_t pid = s_dialog.load();
  if (pid <= 0) return false;
  ::kill(-pid, SIGTERM);
  ::kill(pid, SIGTERM);
  return true;
}

}  // namespace platform
