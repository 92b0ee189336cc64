// The settings menu drawn as a player sees it: the user-interface frame
// rendered by the library's SDL_Renderer back end on SDL's software
// renderer, saved as PNG pictures (to TARNWICK_SCREENSHOT_DIR when set).
#include <gmock/gmock.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include <cfloat>
#include <chrono>
#include <cstdlib>

#include "runtime/app/log.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/menu/menu_note.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/window/ui_input.h"
#include "tests/fixtures/scratch_folder.h"

namespace {

constexpr int kW = 1280, kH = 720;

struct Picture {
  std::vector<uint32_t> rgba;  // as stored in memory: R, G, B, A bytes
  uint8_t At(int x, int y, int channel) const {
    return reinterpret_cast<const uint8_t*>(&rgba[static_cast<size_t>(y) * kW + x])[channel];
  }
};

class MenuScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kW, kH);
    ImGui_ImplSDLRenderer_Init(renderer_);
    if (!cfgmenu::Open()) cfgmenu::Toggle();
    // No note under the buttons, whatever an earlier case left: the note's
    // line changes the window's height, and so where it centres its rows.
    cfgmenu::RecordSave(true, cfgmenu::Clock::now() - std::chrono::hours(1));
  }
  void TearDown() override {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  // Draws `frames` frames (the window sizes itself over its first three),
  // each fed the clicks recorded since the last one, as the window's
  // user-interface frame is.
  Picture Frame(int frames = 3) {
    for (int i = 0; i < frames; ++i) {
      ImGui_ImplSDLRenderer_NewFrame();
      ImGui::GetIO().DeltaTime = 1.0f / 60;
      app::TheUiInput().Feed(ImGui::GetIO());
      ImGui::NewFrame();
      cfgmenu::Draw(0);
      ImGui::Render();
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
      SDL_RenderPresent(renderer_);
    }
    Picture p;
    p.rgba.assign(static_cast<const uint32_t*>(surface_->pixels),
                  static_cast<const uint32_t*>(surface_->pixels) + kW * kH);
    return p;
  }

  void Save(const Picture& p, const char* name) {
    const char* dir = std::getenv("TARNWICK_SCREENSHOT_DIR");
    const std::filesystem::path path = (dir ? std::filesystem::path(dir) : scratch_.path()) / name;
    ASSERT_NE(stbi_write_png(path.c_str(), kW, kH, 4, p.rgba.data(), kW * 4), 0) << path;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  fixtures::ScratchFolder scratch_;
};

// The menu's own window: the columns and rows that are not black.
SDL_Rect Extent(const Picture& p) {
  int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (p.At(x, y, 0) || p.At(x, y, 1) || p.At(x, y, 2)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(MenuScreens, BothLanguagesCentredSixHundredTwentyWide) {
  app::Settings& s = app::Get();
  s.render_scale = 3;  // a value from the file that the list does not offer
  s.menu_language = "en";
  const Picture english = Frame();
  Save(english, "settings-menu-en.png");
  s.menu_language = "es";
  const Picture spanish = Frame();
  Save(spanish, "settings-menu-es.png");

  for (const Picture* p : {&english, &spanish}) {
    const SDL_Rect r = Extent(*p);
    EXPECT_NEAR(r.w, 620, 2);
    EXPECT_NEAR(r.x + r.w / 2, kW / 2, 2);
    EXPECT_NEAR(r.y + r.h / 2, kH / 2, 2);
    // The window's background: 0.07, 0.06, 0.07 at 97 % over black.
    const int cx = r.x + 12, cy = r.y + r.h / 2;
    EXPECT_NEAR(p->At(cx, cy, 0), 17, 3);
    EXPECT_NEAR(p->At(cx, cy, 1), 15, 3);
  }
  EXPECT_NE(english.rgba, spanish.rgba);
}

// A click whose button goes down and up between two frames (a frame slower
// than the click), with the pointer gone elsewhere by the next frame, still
// reaches the menu where it happened: one opens the display mode's list,
// the next chooses Windowed in it.
TEST_F(MenuScreens, AClickBetweenTwoFramesReachesTheMenu) {
  app::Settings& s = app::Get();
  s.menu_language = "en";
  s.display_mode = 1;
  auto click = [](float x, float y) {
    app::TheUiInput().Button(0, true, x, y);
    app::TheUiInput().Button(0, false, x, y);
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);  // gone before the frame
  };
  Frame();
  click(600, 211);  // the display mode
  const Picture open = Frame(3);
  Save(open, "settings-menu-mode-list.png");
  // The list covers the hint under it: its row for Windowed shows the list's
  // own background alone, nothing of the text beneath.
  int through = 0;
  for (int y = 281; y <= 290; ++y)
    for (int x = 480; x <= 720; ++x)
      if (std::abs(open.At(x, y, 0) - 26) > 1 || std::abs(open.At(x, y, 1) - 20) > 1) ++through;
  EXPECT_EQ(through, 0);
  click(380, 285);  // Windowed
  const Picture windowed = Frame(3);
  EXPECT_EQ(s.display_mode, 2);
  Save(windowed, "settings-menu-windowed.png");
  s.display_mode = 1;
}

// Switching the language keeps the menu one window: a window of a new name
// would start hidden, and a click just after the switch would land on none.
TEST_F(MenuScreens, SwitchingTheLanguageKeepsTheWindow) {
  app::Settings& s = app::Get();
  s.menu_language = "es";
  Frame();
  const int windows = ImGui::GetCurrentContext()->Windows.Size;
  app::TheUiInput().Button(0, true, 844, 112);  // EN
  app::TheUiInput().Button(0, false, 844, 112);
  Frame(4);
  EXPECT_EQ(s.menu_language, "en");
  EXPECT_EQ(ImGui::GetCurrentContext()->Windows.Size, windows);
  cfgmenu::RecordSave(true, cfgmenu::Clock::now());  // no unsaved mark for the next cases
}

// The hint under the display choices speaks of the mode chosen.
TEST_F(MenuScreens, TheDisplayHintFollowsTheMode) {
  app::Settings& s = app::Get();
  s.menu_language = "en";
  s.display_mode = 1;
  const Picture borderless = Frame();
  s.display_mode = 0;
  const Picture full_screen = Frame();
  s.display_mode = 2;
  const Picture windowed = Frame();
  s.display_mode = 1;
  auto hint = [](const Picture& p) {
    return std::vector<uint32_t>(p.rgba.begin() + 280 * kW, p.rgba.begin() + 315 * kW);
  };
  EXPECT_EQ(hint(borderless), hint(full_screen));
  EXPECT_NE(hint(borderless), hint(windowed));
}

TEST(MenuNote, AFailedSaveSaysSoAndASuccessfulOneForThreeSeconds) {
  using cfgmenu::Clock;
  const Clock::time_point t0 = Clock::now();
  cfgmenu::MarkDirty();
  EXPECT_STREQ(cfgmenu::SaveNote(true, t0).text, "Unsaved changes: click Save.");
  cfgmenu::RecordSave(false, t0);
  // No log file (its folder cannot be written): nothing to point to.
  EXPECT_STREQ(cfgmenu::SaveNote(true, t0).text,
               "Could not save settings.toml: the program's folder cannot be written.");
  EXPECT_STREQ(
      cfgmenu::SaveNote(false, t0).text,
      "No se pudo guardar settings.toml: no se puede escribir en la carpeta del programa.");
  const fixtures::ScratchFolder folder;
  logx::Init((folder / "logs").string(), "menu", false);
  ASSERT_TRUE(logx::FileOpen());
  EXPECT_STREQ(cfgmenu::SaveNote(true, t0).text, "Could not save settings.toml (see the log).");
  EXPECT_STREQ(cfgmenu::SaveNote(false, t0 + std::chrono::seconds(4)).text,
               "Cambios sin guardar: pulsa Guardar.");
  cfgmenu::RecordSave(true, t0);
  EXPECT_STREQ(cfgmenu::SaveNote(true, t0 + std::chrono::milliseconds(2999)).text,
               "Saved to settings.toml");
  EXPECT_EQ(cfgmenu::SaveNote(true, t0 + std::chrono::seconds(3)).text, nullptr);
}

}  // namespace
