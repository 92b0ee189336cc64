// The game window on a real X server (Xvfb started by the test): display
// modes, F1 and focus through the event path, the splash, and opening the
// window from another thread.
#include <gmock/gmock.h>

#include <stb_image_write.h>

#include <fstream>
#include <thread>

#include "runtime/app/display/display.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/app/window/window.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/input/pad.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/shell/x_server.h"

namespace {

// Gives each test a server, a log folder and a game window of its own. TearDown runs before the
// members are destroyed, so SDL closes its connection while the X server is still there; shutting
// down SDL any later would leave it talking to a server that is gone.
class OnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.running()) << "Xvfb did not start";
    logx::Init(folder_.path().string(), "x", false);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL may settle on another video driver, and then the window sizes and positions checked
    // below would say nothing about X.
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    ASSERT_TRUE(app::CreateGameWindow("Tarnwick"));
  }
  void TearDown() override { SDL_Quit(); }

  // Runs every event queued so far through the main thread's handler.
  void Pump() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) app::HandleEvent(e);
  }

  // Hands the event straight to the handler, without the queue, so its effect can be checked on
  // the next line. The zeroed event has no repeat flag, so every key-down counts as a new press;
  // the F3 test relies on this when it sends F1 twice with no release between.
  static void Key(SDL_EventType type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(app::Window());
    e.key.keysym.sym = key;
    app::HandleEvent(e);
  }

  // Asks the title's own pad hook for port 0, the keyboard's port, as the pad layer does on a
  // poll.
  static input::Pad Port0() {
    input::Pad pad;
    app::kGame.on_pad(0, pad);
    return pad;
  }

  shelltest::XServer x_;
  fixtures::ScratchFolder folder_;
};

TEST_F(OnX, ARefusedModeChangeLeavesTheWindowBorderlessOverTheMonitor) {
  // A reference to the settings of the whole process: values set here outlast the test, so each
  // display test sets the mode and both sizes itself.
  app::Settings& s = app::Get();
  s.display_mode = 0;
  s.width = 1280;  // the virtual screen has only its own 1920x1080 mode
  s.height = 720;
  app::ApplyNow();
  // The server reports changes to the window as events, so they are handled before the window is
  // looked at.
  Pump();
  EXPECT_FALSE(app::ModeChanged());
  const Uint32 flags = SDL_GetWindowFlags(app::Window());
  EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_NE(flags & SDL_WINDOW_BORDERLESS, 0u);
  int w, h;
  SDL_GetWindowSize(app::Window(), &w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  // The player's log says what is in force instead, once for the size.
  app::ApplyNow();
  std::ifstream in(logx::Path());
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string line =
      "] display: full screen at 1280x720 is not a mode of this display; a borderless window at "
      "the desktop's 1920x1080 instead\n";
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  // A second search from just past the first hit finds nothing, although ApplyNow ran twice with
  // the same size.
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

// With no window manager the work area is the whole 1920x1080 screen, which puts the window at
// 320,180.
TEST_F(OnX, WindowedModeCentresTheWindowInTheWorkArea) {
  app::Settings& s = app::Get();
  s.display_mode = 2;
  s.width = 1280;
  s.height = 720;
  app::ApplyNow();
  Pump();
  const Uint32 flags = SDL_GetWindowFlags(app::Window());
  EXPECT_EQ(flags & SDL_WINDOW_BORDERLESS, 0u);
  int w, h, x, y;
  SDL_GetWindowSize(app::Window(), &w, &h);
  SDL_GetWindowPosition(app::Window(), &x, &y);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(x, (1920 - 1280) / 2);  // no window manager: no frame
  EXPECT_EQ(y, (1080 - 720) / 2);
}

TEST_F(OnX, F1OpensTheMenuTheGameGetsNoInputAndF1ClosesIt) {
  Key(SDL_KEYDOWN, SDLK_F1);
  EXPECT_TRUE(cfgmenu::Open());
  // This Return goes to the menu and is not remembered as held, so it has to be pressed again once
  // the menu is closed.
  Key(SDL_KEYDOWN, SDLK_RETURN);
  EXPECT_EQ(Port0().buttons, 0);
  EXPECT_TRUE(cfgmenu::Blocked());
  Key(SDL_KEYUP, SDLK_F1);
  Key(SDL_KEYDOWN, SDLK_F1);
  EXPECT_FALSE(cfgmenu::Open());
  Key(SDL_KEYDOWN, SDLK_RETURN);
  // Return is the key to test with because Start is the one button that passes during the start-up
  // window.
  EXPECT_EQ(Port0().buttons & input::kStart, input::kStart);
}

TEST_F(OnX, F3RequestsACaptureUnlessTheMenuTakesTheKey) {
  // The flag belongs to the process, so a capture left over from elsewhere would spoil the first
  // check.
  gpu::g_capture = false;
  Key(SDL_KEYDOWN, SDLK_F1);
  Key(SDL_KEYDOWN, SDLK_F3);
  EXPECT_FALSE(gpu::g_capture);
  Key(SDL_KEYDOWN, SDLK_F1);
  Key(SDL_KEYDOWN, SDLK_F3);  // no guest threads yet: nothing to log, still a capture
  EXPECT_TRUE(gpu::g_capture);
}

TEST_F(OnX, LosingTheFocusBlocksTheGamesInput) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(app::Window());
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  app::HandleEvent(e);
  EXPECT_TRUE(cfgmenu::Blocked());
  // Giving the focus back also keeps the block from reaching the next test in this process.
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  app::HandleEvent(e);
  EXPECT_FALSE(cfgmenu::Blocked());
}

// The window is opened by the thread that runs the loop, so the presenter has to wait for it. The
// quit event it pushes afterwards ends RunWindowLoop; without it the join would never be reached.
TEST_F(OnX, OpenGameWindowFromAnotherThreadReturnsOnceTheWindowIsShown) {
  ASSERT_FALSE(app::WindowVisible());
  std::atomic<bool> shown_on_return{false};
  std::thread presenter([&] {
    app::OpenGameWindow(false);
    shown_on_return = app::WindowVisible();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  app::RunWindowLoop();
  presenter.join();
  EXPECT_TRUE(shown_on_return);
}

// The pixel's bytes are red, green, blue, alpha in memory, so on a little-endian machine
// 0xFF0000FF is opaque red.
void WritePicture(const std::filesystem::path& path, uint32_t rgba, bool bmp) {
  std::vector<uint32_t> pixels(40 * 30, rgba);
  if (bmp) {
    stbi_write_bmp(path.c_str(), 40, 30, 4, pixels.data());
  } else {
    stbi_write_png(path.c_str(), 40, 30, 4, pixels.data(), 40 * 4);
  }
}

TEST_F(OnX, TheBmpSplashComesBeforeThePngAndABrokenOneFallsThrough) {
  WritePicture(folder_ / "splash.bmp", 0xFF0000FF, true);
  WritePicture(folder_ / "splash.png", 0xFF00FF00, false);
  auto picture = app::LoadSplash(folder_.path());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->path.filename(), "splash.bmp");
  EXPECT_EQ(picture->pixels[0], 0xFFFF0000u);  // red, as ARGB

  // The file is still there but no longer decodes, so falling through to the PNG comes from the
  // failed read and not from a missing file.
  std::ofstream(folder_ / "splash.bmp", std::ios::trunc) << "broken";
  picture = app::LoadSplash(folder_.path());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->path.filename(), "splash.png");
  EXPECT_EQ(picture->width, 40);
  EXPECT_EQ(picture->height, 30);

  // Half-transparent pixels are premultiplied.
  WritePicture(folder_ / "splash.png", 0x80FFFFFF, false);
  std::filesystem::remove(folder_ / "splash.bmp");
  picture = app::LoadSplash(folder_.path());
  ASSERT_TRUE(picture);
  // Alpha 0x80 is 128, and 255 * 128 / 255 = 128, so each colour channel drops to 0x80 as well.
  EXPECT_EQ(picture->pixels[0], 0x80808080u);
}

}  // namespace
