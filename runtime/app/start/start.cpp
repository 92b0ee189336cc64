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
#include "runtime/app/start/display_lost.h"
#include "runtime/app/start/one_writer.h"
#include "runtime/app/start/stopped.h"
#include "runtime/app/start/switches.h"
#include "runtime/app/start/writable_folders.h"
#include "runtime/app/window/window.h"
#include "runtime/input/pad.h"
#include "runtime/kernel/boot/boot.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/desktop.h"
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

// The start ended before the game ran (the player has been told why): the
// log says so and ends as every run's does, with status 1.
[[noreturn]] void NotStarted() {
  logx::Write(logx::kInfo, "The game was not started.");
  RestoreDisplay();
  kernel::Shutdown(1);
}

// The game did not start: where its reason is.
[[noreturn]] void BootFailed() {
  // With the log in its file the words are the usual ones; otherwise the
  // player learns where the log went instead.
  const std::string text =
      logx::FileOpen() ? kBootFailed : "The game failed to start. " + WhereTheLogIs();
  ShowError(text.c_str());
  NotStarted();
}

// Without a display there is nowhere to show the game: said in place of a
// window and a renderer that would fail for want of it.
void RequireDisplay(const std::string& why) {
  if (why.empty()) return;
  const std::string text = std::string(kGame.title) +
                           " has no display to open its window on: " + why +
                           ".\n\nStart it from a desktop session.";
  ShowError(text.c_str());
  NotStarted();
}

// Says once, before the game runs, what this run cannot keep.
void WarnOfUnwritableFolders(int instance) {
  const std::string text = UnwritableFoldersText(instance);
  if (!text.empty()) ShowError(text.c_str());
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
  const std::string text = "tarnwick: " + problem + "\n" + UsageText(ReadmePlace());
  std::fputs(text.c_str(), stderr);
  ShowPrinted(text, true);
  return 2;
}

int Help() {
  const std::string text = UsageText(ReadmePlace());
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  ShowPrinted(text, false);
  return 0;
}

}  // namespace

int Start(int argc, char** argv) {
  // A message box's own process (see platform/message_box.h).
  if (argc >= 2 && std::strcmp(argv[1], platform::kDialogSwitch) == 0)
    return platform::DialogMain(argc, argv);
  if (AsksForHelp(argc, argv)) return Help();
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
  // The desktop size in the report needs the video layer; without a display
  // the player is told so before anything else, the game's search and its
  // questions included: nothing else can be answered or run without one.
  StartVideo();
  EndOnLostDisplay();
  const std::string no_display = platform::NoDisplay();
  if (switches.relaunched) {
    logx::Write(logx::kInfo, "Relaunched: %s", "default.xbe");
  } else {
    LogSystem();
  }
  RequireDisplay(no_display);

  GameFiles files;
  if (!FindGame(files)) NotStarted();
  if (Stopped()) EndStopped();
  if (!switches.relaunched) WarnOfUnwritableFolders(instance);

  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    logx::Write(logx::kError, "window: the video layer did not start: %s", SDL_GetError());
    BootFailed();
  }
  const bool splash = OpenSplash(switches.relaunched);
  const bool handing = StartHandover();
  if (!CreateGameWindow(Caption(instance))) BootFailed();
  if (handing) {
    ApplyNow();  // shown once the first frames are ready
  } else if (!splash) {
    ApplyNow();
    ShowGameWindow();
  }
  if (!StartUserInterface()) BootFailed();
  input::Init();
  // A test's pad script that does not read ends the run: a padless run
  // would pass for one that pressed nothing.
  if (!StartScriptedPads()) NotStarted();
  if (kGame.on_window) kGame.on_window(Window());

  const std::string hdd = (ExeDir() / HddFolder(instance)).string();
  if (Stopped()) EndStopped();
  if (!kernel::Boot(std::move(files.xbe), "default.xbe", files.path.string(), hdd)) BootFailed();

  RunWindowLoop();
  Stopped();
  RestoreDisplay();
  logx::Flush();
  kernel::Shutdown(0);
}

}  // namespace app
