/*
 * Picks the splash picture and keeps it up for its minimum time. StartSplashWait sets a deadline
 * and arms a flag; the next SplashFirstFrame clears the flag, sleeps off what is left and has the
 * game window opened. Without an armed flag SplashFirstFrame returns at once.
 */
#include "runtime/app/splash/splash.h"

#include <atomic>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/platform/threads.h"

namespace app {

namespace {

constexpr int64_t kMinimumShownNs = 1'000'000'000;

std::atomic<int64_t> g_until{0};
std::atomic<bool> g_waiting{false};

SplashClock s_clock = {platform::MonotonicNs,
                       [](int64_t ns) { platform::SleepUntilNs(platform::MonotonicNs() + ns); }};

}  // namespace

std::optional<SplashPicture> LoadSplash(const std::filesystem::path& dir) {
  for (const char* ext : {".bmp", ".png"}) {
    const std::filesystem::path path = dir / (std::string(kGame.splash) + ext);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    std::string why;
    std::optional<SplashPicture> picture = DecodePicture(path, why);
    if (!picture) {
      logx::Write(logx::kWarning, "splash: %s could not be read (%s)", path.string().c_str(),
                  why.c_str());
      continue;
    }
    return picture;
  }
  return std::nullopt;
}

void SetSplashClock(const SplashClock& clock) {
  s_clock = clock;
}

void StartSplashWait() {
  // The deadline goes in before the flag, so a thread that finds the flag set also reads the new
  // deadline.
  g_until = s_clock.now_ns() + kMinimumShownNs;
  g_waiting = true;
}

void SplashFirstFrame() {
  if (!g_waiting.exchange(false)) return;
  // A first frame 300 ms after the start sleeps 700 ms; one after 1.2 s does not sleep.
  const int64_t left = g_until - s_clock.now_ns();
  if (left > 0) s_clock.sleep_ns(left);
  OpenGameWindow(true);
}

}  // namespace app
