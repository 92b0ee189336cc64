// Crash report names, and keys as the game's hook receives them.
#include <gmock/gmock.h>

#include <unistd.h>

#include "runtime/app/crash/crash.h"
#include "runtime/app/crash/crash_reason.h"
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

// The reason is the trap path's own line that names what was missing, read
// from the lines the thread logged last (newest first).
TEST(CrashReport, TheTrapReasonIsTheLineThatNamesWhatWasMissing) {
  constexpr char kCall[] =
      "indirect call to 000F17F0 has no recompiled function (return address 00012345, esp "
      "00FFF000)";
  constexpr char kExport[] = "kernel export 400 (?) is not implemented, return address 00012345";
  struct Case {
    std::vector<const char*> recent;
    const char* reason;  // null: no trap among them
  };
  const Case cases[] = {
      {{"guest trap at 00012345: indirect call to unknown code",
        "add 0xF17F0 to [functions] in the image's config/*.toml and rebuild", kCall},
       kCall},
      {{"guest trap at 00012345: unimplemented kernel export", kExport, "earlier"}, kExport},
      {{"guest trap at 00020000: int3", "d3d: an earlier complaint"},
       "guest trap at 00020000: int3"},
      {{"later", "guest trap at 00020000: divide error"}, "guest trap at 00020000: divide error"},
      {{"exception C0000005 at 0x1 on guest thread 10"}, nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    char reason[200] = "untouched";
    const bool found =
        app::TrapReason(c.recent.data(), static_cast<int>(c.recent.size()), reason, sizeof reason);
    EXPECT_EQ(found, c.reason != nullptr) << (c.reason ? c.reason : "none");
    if (c.reason) {
      EXPECT_STREQ(reason, c.reason);
    }
  }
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
