#include "runtime/app/start/start.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdlib>
#include <cstring>

#include "runtime/app/crash/crash.h"
#include "runtime/app/display/display.h"
#include "runtime/app/find_game/find_game.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/app/start/switches.h"
#include "runtime/app/window/window.h"
#include "runtime/input/pad.h"
#include "runtime/kernel/boot/boot.h"
#include "runtime/kernel/boot/process_end.h"

namespace app {

namespace {

constexpr char kBootFailed[] = "The game failed to start, see the log in the logs folder.";
constexpr char kUiVersion[] = "1.86";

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
  ImGui_ImplSDL2_InitForVulkan(Window());
  return true;
}

// Without a Wayland display SDL's probe of one only prints a complaint; the
// user's own choice (SDL_VIDEODRIVER) still wins over this default.
void StartVideo() {
  if (!std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,offscreen,dummy");
  SDL_Init(SDL_INIT_VIDEO);
}

int Fail(const char* text) {
  ShowError(text);
  logx::Flush();
  return 1;
}

}  // namespace

int Start(int argc, char** argv) {
  InstallCrashReports();
  const std::string joined = JoinArguments(argc, argv);
  SetCommandLine(joined);
  const Switches switches = ParseSwitches(joined);
  const int instance = Instance();

  logx::Init((ExeDir() / "logs").string(), LogName(instance), switches.relaunched);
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
  if (!FindGame(files)) {
    logx::Flush();
    return 1;
  }

  StartVideo();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    logx::Write(logx::kError, "window: the video layer did not start: %s", SDL_GetError());
    return Fail(kBootFailed);
  }
  const bool splash = OpenSplash(switches.relaunched);
  const bool handing = StartHandover();
  if (!CreateGameWindow(Caption(instance))) return Fail(kBootFailed);
  if (handing) {
    ApplyNow();  // shown once the first frames are ready
  } else if (!splash) {
    ApplyNow();
    ShowGameWindow();
  }
  if (!StartUserInterface()) return Fail(kBootFailed);
  input::Init();
  if (kGame.on_window) kGame.on_window(Window());

  const std::string hdd = (ExeDir() / HddFolder(instance)).string();
  if (!kernel::Boot(std::move(files.xbe), "default.xbe", files.path.string(), hdd))
    return Fail(kBootFailed);

  RunWindowLoop();
  RestoreDisplay();
  logx::Flush();
  kernel::Shutdown(0);
}

}  // namespace app
