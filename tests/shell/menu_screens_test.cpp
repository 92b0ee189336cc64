// The settings menu drawn as a player sees it: the user-interface frame
// rendered by the library's SDL_Renderer back end on SDL's software
// renderer, saved as PNG pictures (to TARNWICK_SCREENSHOT_DIR when set).
#include <gmock/gmock.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>
#include <stb_image_write.h>

#include <cstdlib>

#include "runtime/app/log.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/menu/menu_note.h"
#include "runtime/app/settings/settings.h"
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
  }
  void TearDown() override {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  Picture Frame() {
    // The window sizes itself over its first frames.
    for (int i = 0; i < 3; ++i) {
      ImGui_ImplSDLRenderer_NewFrame();
      ImGui::GetIO().DeltaTime = 1.0f / 60;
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
