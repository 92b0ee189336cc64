// Runs the parts of the program's Windows shell that stand on their own:
// the splash decoder (the Windows Imaging Component) on pictures it writes,
// the splash window, and the XAudio2 output, whose mixing must go on with or without a sound
// device. With "--no-sound-device" (wine's sound drivers switched off) the
// output must say once that there is no sound. Names each check that fails.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/audio/output.h"
#include "runtime/platform/process.h"
#include "runtime/platform/threads.h"

namespace {

namespace fs = std::filesystem;

constexpr char kNoSound[] = "audio: XAudio2 unavailable, no sound";

bool g_ok = true;

void Check(const char* what, bool passed) {
  if (!passed) std::printf("failed: %s\n", what);
  g_ok = g_ok && passed;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Two pixels: opaque red, and green at alpha 128.
const std::vector<uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4,
    0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00, 0x0F, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
    0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x00, 0x10, 0x79, 0x03, 0x7E, 0x7D, 0x63, 0xCE, 0xD7,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A 24-bit picture of 2 x 1 pixels: blue, then white.
std::vector<uint8_t> Bmp() {
  std::vector<uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                            40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0};
  b.resize(54, 0);
  for (uint8_t v : {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00}) b.push_back(v);
  return b;
}

bool Near(uint32_t got, uint32_t want) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (a - b > 1 || b - a > 1) return false;
  }
  return true;
}

void CheckSplashDecoder(const fs::path& dir) {
  std::string why;
  WriteFile(dir / "check.png", kPng);
  const auto png = app::DecodePicture(dir / "check.png", why);
  Check("DecodePicture png", png && png->width == 2 && png->height == 1 &&
                                 Near(png->pixels[0], 0xFFFF0000) &&
                                 Near(png->pixels[1], 0x80008000));
  WriteFile(dir / "check.bmp", Bmp());
  const auto bmp = app::DecodePicture(dir / "check.bmp", why);
  Check("DecodePicture bmp", bmp && bmp->width == 2 && bmp->height == 1 &&
                                 bmp->pixels[0] == 0xFF0000FF && bmp->pixels[1] == 0xFFFFFFFF);
  std::vector<uint8_t> broken = Bmp();
  broken.resize(20);
  WriteFile(dir / "broken.bmp", broken);
  why.clear();
  Check("DecodePicture broken", !app::DecodePicture(dir / "broken.bmp", why) && why.size() == 8);
  Check("DecodePicture missing", !app::DecodePicture(dir / "missing.png", why));
}

// The mixing goes on in blocks of 960 frames whether a device plays them
// or not.
void CheckOutput(bool expect_no_device) {
  static std::atomic<int> s_calls{0}, s_wrong{0};
  audio::StartOutput([](float* out, uint32_t frames) {
    if (frames != audio::kBlockFrames) ++s_wrong;
    std::memset(out, 0, frames * 2 * sizeof(float));
    ++s_calls;
  });
  // Generous: 20 blocks take 0.4 s of sound.
  const int64_t until = platform::MonotonicNs() + 20'000'000'000;
  while (s_calls < 20 && platform::MonotonicNs() < until)
    platform::SleepUntilNs(platform::MonotonicNs() + 10'000'000);
  Check("StartOutput mixes", s_calls >= 20);
  Check("StartOutput blocks of 960 frames", s_wrong == 0);
  logx::Flush();
  std::ifstream in(logx::Path(), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t lines = 0;
  for (size_t at = log.find(kNoSound); at != std::string::npos; at = log.find(kNoSound, at + 1))
    ++lines;
  if (expect_no_device)
    Check("no sound device said once", lines == 1);
  else
    std::printf("shell_check: %s\n", lines == 0 ? "XAudio2 plays" : "no sound device here");
  Check("no sound device said at most once", lines <= 1);
}

// The splash window from splash.bmp beside the program (the first of the
// two pictures, 2 x 1): shown at the picture's size, gone once closed;
// never on a relaunch.
void CheckSplashWindow() {
  const fs::path dir = app::ExeDir();
  WriteFile(dir / "splash.bmp", Bmp());
  WriteFile(dir / "splash.png", kPng);
  Check("OpenSplash relaunched", !app::OpenSplash(true));
  Check("OpenSplash", app::OpenSplash(false));
  HWND splash = FindWindowW(L"TarnwickSplash", nullptr);
  Check("splash window shown", splash && IsWindowVisible(splash));
  Check("splash window layered",
        splash && (GetWindowLongW(splash, GWL_EXSTYLE) & WS_EX_LAYERED) != 0);
  RECT r{};
  Check("splash window of the picture's size",
        splash && GetWindowRect(splash, &r) && r.right - r.left == 2 && r.bottom - r.top == 1);
  app::CloseSplash();
  Check("CloseSplash", !FindWindowW(L"TarnwickSplash", nullptr));
  fs::remove(dir / "splash.bmp");
  fs::remove(dir / "splash.png");
}

}  // namespace

namespace app {

// The game window's side of the splash: nothing to show here.
void OpenGameWindow(bool) {}

}  // namespace app

int main(int argc, char** argv) {
  const bool no_device = argc > 1 && std::strcmp(argv[1], "--no-sound-device") == 0;
  const fs::path dir = fs::current_path() / "shell_check";
  fs::create_directories(dir);
  logx::Init((dir / "logs").string(), "shell_check", false);
  CheckSplashDecoder(dir);
  CheckSplashWindow();
  CheckOutput(no_device);
  std::printf("shell_check: %s\n", g_ok ? "passed" : "failed");
  std::fflush(stdout);
  // The feeder thread never ends: leave without waiting for it.
  platform::ExitNow(g_ok ? 0 : 1);
}
