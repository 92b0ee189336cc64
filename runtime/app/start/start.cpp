#include "runtime/app/start/start.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/app/crash/crash.h"
#include "runtime/app/display/display.h"
#include "runtime/app/find_game/find_game.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/log_place.h"
#include "runtime/app/message_box.h"
#include "runtime/app/scripted_run/scripted_pads.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/app/start/one_writer.h"
#include "runtime/app/start/switches.h"
#include "runtime/app/window/window.h"
#include "runtime/input/pad.h"
#include "runtime/kernel/boot/boot.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/message_box.h"
#include "runtime/platform/stdio_file.h"
#include "runtime/platform/stop_signals.h"

namespace app {

namespace {

constexpr char kBootFailed[] = "The game failed to start, see the log in the logs folder.";
constexpr char kUiVersion[] = "1.86";
constexpr char kReadme[] = "README.md";
// The program's folder and the folders above it, as far as a build folder
// inside a checkout lies.
constexpr int kReadmeLevelsUp = 3;

bool StartUserInterface() {
  if (std::strcmp(ImGui::GetVersion(), kUiVersion) != 0) {
    logx::Write(logx::kError, "ui: built for Dear ImGui %s, found %s", kUiVersion,
                ImGui::GetVersion());
    return false;
  }
  if (!IMGUI_CHECKVERSION()) return false;
  std::lock_guard<std::recursive_mutex> lock(UiLock());
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  StartWindowUserInterface();
  return true;
}

int Fail(const char* text) {
  ShowError(text);
  logx::Flush();
  return 1;
}

// The game did not start: where its reason is.
int BootFailed() {
  // With the log in its file the words are the usual ones; otherwise the
  // player learns where the log went instead.
  const std::string text =
      logx::FileOpen() ? kBootFailed : "The game failed to start. " + WhereTheLogIs();
  return Fail(text.c_str());
}

// A stop signal (SIGTERM, SIGINT) came during the start: end it here.
bool Stopped() {
  const int signal = platform::StopRequested();
  if (signal) logx::Write(logx::kInfo, "Stopped by signal %d", signal);
  return signal != 0;
}

// The README the program came with: beside it (a player's folder), or in
// the checkout a build folder lies in.
std::string ReadmePlace() {
  std::filesystem::path dir = ExeDir();
  for (int up = 0; up <= kReadmeLevelsUp; ++up, dir = dir.parent_path()) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / kReadme, ec))
      return platform::Utf8FromPath(dir / kReadme);
    if (dir == dir.parent_path()) break;
  }
  return "";
}

// A wrong command line: what is wrong, how to use the program, status 2.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "tarnwick: %s\n%s", problem.c_str(), UsageText(ReadmePlace()).c_str());
  return 2;
}

}  // namespace

int Start(int argc, char** argv) {
  // A message box's own process (see platform/message_box.h).
  if (argc >= 2 && std::strcmp(argv[1], platform::kDialogSwitch) == 0)
    return platform::DialogMain(argc, argv);
  if (AsksForHelp(argc, argv)) {
    std::fputs(UsageText(ReadmePlace()).c_str(), stdout);
    return 0;
  }
  if (const std::string problem = ArgumentProblem(argc, argv); !problem.empty())
    return Usage(problem);

  InstallCrashReports();
  // The program's own stop handling, not the video layer's: it must also
  // end a message box.
  platform::InstallStopSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const std::string joined = JoinArguments(argc, argv);
  SetCommandLine(joined);
  const Switches switches = ParseSwitches(joined);
  const int instance = Instance();
  // Before the log opens: a second copy must not touch the first one's.
  if (!TakeInstanceFolders(instance)) return 1;

  logx::Init(platform::Utf8FromPath(ExeDir() / "logs"), LogName(instance), switches.relaunched);
  if (!logx::FileOpen())
    logx::Write(logx::kError, "log: %s could not be written; the log goes to standard error only",
                logx::Path().c_str());
  Load();
  if (kGame.on_start) kGame.on_start();
  if (switches.relaunched) {
    logx::Write(logx::kInfo, "Relaunched: %s", "default.xbe");
  } else {
    // The desktop size in the report needs the video layer; a failure is
    // reported below, after the game has been looked for.
    StartVideo();
    LogSystem();
  }

  GameFiles files;
  if (!FindGame(files) || Stopped()) {
    logx::Flush();
    return 1;
  }

  StartVideo();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    logx::Write(logx::kError, "window: the video layer did not start: %s", SDL_GetError());
    return BootFailed();
  }
  const bool splash = OpenSplash(switches.relaunched);
  const bool handing = StartHandover();
  if (!CreateGameWindow(Caption(instance))) return BootFailed();
  if (handing) {
    ApplyNow();  // shown once the first frames are ready
  } else if (!splash) {
    ApplyNow();
    ShowGameWindow();
  }
  if (!StartUserInterface()) return BootFailed();
  input::Init();
  // A test's pad script that does not read ends the run: a padless run
  // would pass for one that pressed nothing.
  if (!StartScriptedPads()) {
    logx::Flush();
    return 1;
  }
  if (kGame.on_window) kGame.on_window(Window());

  const std::string hdd = (ExeDir() / HddFolder(instance)).string();
  if (Stopped()) return 1;
  if (!kernel::Boot(std::move(files.xbe), "default.xbe", files.path.string(), hdd))
    return BootFailed();

  RunWindowLoop();
  Stopped();
  RestoreDisplay();
  logx::Flush();
  kernel::Shutdown(0);
}

}  // namespace app
