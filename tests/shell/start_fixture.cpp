// The program's start with a fixture entry routine in place of the game's.
// TARNWICK_FIXTURE_ENTRY picks what the first guest thread does:
//   close (default)  report where it runs, then close the window
//   handover         report, finish the hand-over twice, report, close
//   write-fault      write an uncommitted guest page
//   abort            abort the process
//   dump             press F3, stay until the dump has begun, close
//   trap             call a guest address that has no routine
//   null-call        call through a null pointer
//   stay             stay until the program is stopped from outside
//   renderer         start the renderer as device creation does; on failure
//                    tell the player as device creation does, then close
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/app/renderer/start_renderer.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/start/start.h"
#include "runtime/app/window/window.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/backend/backend.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/kernel/threads/thread.h"

namespace {

// A guest address inside the code range with no routine registered.
constexpr uint32_t kNoRoutine = 0x000F17F2;  // inside a routine: none starts here

void Report(const char* when) {
  SDL_Window* window = app::Window();
  logx::Write(logx::kInfo, "fixture: %s: thread %X, caption '%s', shown %d, handing over %d", when,
              kernel::Current() ? kernel::Current()->id : 0,
              window ? SDL_GetWindowTitle(window) : "", app::WindowVisible() ? 1 : 0,
              app::HandingOver() ? 1 : 0);
}

void CloseWindow() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

void Entry(X86Context& ctx, uint8_t* base) {
  const char* mode = std::getenv("TARNWICK_FIXTURE_ENTRY");
  const std::string what = mode ? mode : "close";
  Report("entry");
  if (what == "write-fault") {
    *reinterpret_cast<volatile uint32_t*>(base + 0x1000) = 1;
  } else if (what == "abort") {
    std::abort();
  } else if (what == "dump") {
    SDL_Event f3{};
    f3.type = SDL_KEYDOWN;
    f3.key.keysym.sym = SDLK_F3;
    SDL_PushEvent(&f3);
    // Stay alive while the window loop lists this thread: the capture
    // request is the first thing the dump does.
    for (int i = 0; i < 1000 && !gpu::g_capture; ++i) SDL_Delay(10);
    SDL_Delay(500);
  } else if (what == "trap") {
    guest::CallAddress(ctx, kNoRoutine);
  } else if (what == "null-call") {
    guest::CallAddress(ctx, 0);
  } else if (what == "stay") {
    for (;;) SDL_Delay(50);
  } else if (what == "renderer") {
    gpu::StartedRenderer started =
        gpu::StartRenderer(gpu::RendererOrder(), 640, 480, app::SettingsPath());
    if (!started.renderer) app::ShowError(started.failure.c_str());
  } else if (what == "handover") {
    app::FinishHandover();
    app::FinishHandover();
    Report("after frames");
  }
  CloseWindow();
  guest::Return(ctx);
}

}  // namespace

int main(int argc, char** argv) {
  cpu::RegisterFunction(X86EntryPoint, Entry);
  return app::Start(argc, argv);
}
