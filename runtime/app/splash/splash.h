// The picture shown while the game boots: "splash.bmp" or "splash.png"
// beside the program, in a borderless window centred on the screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct SplashPicture {
  std::filesystem::path path;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // ARGB, colour premultiplied by alpha
};

// Decodes one picture file (stb_image on Linux, the Windows Imaging
// Component on Windows); on failure nothing, with the decoder's reason in
// `why`.
std::optional<SplashPicture> DecodePicture(const std::filesystem::path& path, std::string& why);

// The first of splash.bmp and splash.png in `dir` that decodes.
std::optional<SplashPicture> LoadSplash(const std::filesystem::path& dir);

// Shows the splash unless `relaunched`; true when its window is up.
bool OpenSplash(bool relaunched);
void CloseSplash();
// Repaints the splash after the window system lost its picture.
void OnSplashEvent(const SDL_WindowEvent& event);

// The clock the first frame waits on; tests give their own.
struct SplashClock {
  int64_t (*now_ns)();
  void (*sleep_ns)(int64_t ns);
};
void SetSplashClock(const SplashClock& clock);
// Marks a splash as up from now: the first frame waits until it has been
// shown for a second.
void StartSplashWait();

}  // namespace app
