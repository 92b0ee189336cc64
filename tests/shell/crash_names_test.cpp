// Crash report names, and keys as the game's hook receives them.
#include <gmock/gmock.h>

#include <unistd.h>

#include "runtime/app/crash/crash.h"
#include "runtime/app/game_info/messages.h"
#include "runtime/app/window/window.h"
#include "runtime/platform/crash_signals.h"
#include "tests/fixtures/scratch_folder.h"

namespace {

TEST(CrashReport, NamedByTheLocalTimeAndNeverReplacingAnEarlierOne) {
  const platform::LocalTime t{2025, 3, 3, 9, 5, 7};
  EXPECT_EQ(app::CrashReportName(t), "Tarnwick.2025.03.03_09.05.07.dmp");
  fixtures::ScratchFolder folder;
  std::filesystem::path first, second;
  const int a = app::CreateCrashReport(folder.path(), t, first);
  ASSERT_GE(a, 0);
  ASSERT_EQ(write(a, "first", 5), 5);
  close(a);
  const int b = app::CreateCrashReport(folder.path(), t, second);
  ASSERT_GE(b, 0);
  close(b);
  EXPECT_EQ(first.filename(), "Tarnwick.2025.03.03_09.05.07.dmp");
  EXPECT_EQ(second.filename(), "Tarnwick.2025.03.03_09.05.07-2.dmp");
  EXPECT_EQ(std::filesystem::file_size(first), 5u);
}

TEST(CrashReport, ExceptionCodesBySignal) {
  EXPECT_EQ(platform::ExceptionCode(SIGSEGV), 0xC0000005u);
  EXPECT_EQ(platform::ExceptionCode(SIGBUS), 0xC0000005u);
  EXPECT_EQ(platform::ExceptionCode(SIGILL), 0xC000001Du);
  EXPECT_EQ(platform::ExceptionCode(SIGFPE), 0xC0000094u);
  EXPECT_EQ(platform::ExceptionCode(SIGTRAP), 0x80000003u);
}

TEST(VirtualKey, KeysAsAKeyDownReportsThem) {
  namespace vk = app::msg::vk;
  const std::pair<SDL_Keycode, uint32_t> cases[] = {
      {SDLK_a, 'A'},      {SDLK_z, 'Z'},          {SDLK_2, '2'},       {SDLK_F1, vk::kF1},
      {SDLK_F3, vk::kF3}, {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11},
      {SDLK_RCTRL, 0x11}, {SDLK_RETURN, 0x0D},    {SDLK_ESCAPE, 0x1B}, {SDLK_UP, 0x26},
      {SDLK_SPACE, 0x20}, {SDLK_BACKSPACE, 0x08}, {SDLK_CAPSLOCK, 0},
  };
  for (auto [key, code] : cases) EXPECT_EQ(app::VirtualKey(key), code) << SDL_GetKeyName(key);
}

}  // namespace
