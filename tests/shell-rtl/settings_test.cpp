// settings.toml: reading with its conversions and clamps, writing back.
#include "runtime/app/settings/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "runtime/app/log.h"
#include "tests/harness/guest_test.h"

namespace shell_rtl {
namespace {

// Gives each test a folder of its own and default settings. The settings are one object for the
// whole process, reached through app::Get(), so without the reset in SetUp the values of one test
// would reach the next.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("tarnwick-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "settings.toml";
    app::Get() = app::Settings{};
    // The process keeps one log. Opening it here, when no guest test has yet,
    // puts it beside the settings folder rather than in it: TearDown removes
    // that folder, and the tests that run next still read the log.
    if (logx::Path().empty()) {
      logx::Init(::testing::TempDir() + "tarnwick-" + std::to_string(::getpid()), "SettingsFile",
                 false);
    }
    // The log is shared by the process, so its length at the start marks where this test's own
    // lines begin.
    log_start_ = harness::LogText().size();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string TestLog() const { return harness::LogText().substr(log_start_); }

  // Replaces the file, resets the settings and reads the file into them. The returned reference is
  // to the global object, so a later Load changes what an earlier caller holds.
  app::Settings& Load(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadFile opens it.
    std::ofstream(path_) << text;
    app::Get() = app::Settings{};
    app::LoadFile(path_);
    return app::Get();
  }
  std::string Saved() {
    std::ifstream in(path_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_, path_;
  size_t log_start_ = 0;
};

TEST_F(SettingsFile, DefaultsStayWithoutAReadableFile) {
  // A value that is not the default shows that a missing file leaves the settings alone rather
  // than resetting them.
  app::Get().width = 5;
  app::LoadFile(dir_ / "missing.toml");
  EXPECT_EQ(app::Get().width, 5u);
  app::Settings& s = Load("this is = = not toml");
  EXPECT_EQ(s.display_mode, 1);
  EXPECT_EQ(s.render_scale, 1u);
  EXPECT_EQ(s.frame_cap, 60u);
  EXPECT_TRUE(s.vsync);
  EXPECT_EQ(s.renderer, app::kDefaultRenderer);
  EXPECT_EQ(s.language, 1);
  EXPECT_EQ(s.menu_language, "es");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.toml"));
}

TEST_F(SettingsFile, AccentedLettersAreReadOrRefusedSafely) {
  // The unquoted accented key makes the whole file invalid, so even the correct scale on the line
  // before it is not taken.
  EXPECT_EQ(Load("render_scale = 2\nwidth\xC3\xA9 = 5").render_scale, 1u);  // malformed
  EXPECT_EQ(Load("render_scale = 2 # resoluci\xC3\xB3n\njoin_ip = '\xC3\xA9'").render_scale, 2u);
  EXPECT_EQ(app::Get().join_ip, "\xC3\xA9");
}

TEST_F(SettingsFile, RenderScaleClampsAndFallsBackToPercent) {
  // Whole numbers, also written as 2.0, are clamped to 1 to 16. A scale of 2.5 or of another type
  // is passed over, and render_percent decides if it is there.
  struct Case {
    const char* text;
    uint32_t scale;
  } cases[] = {
      {"render_scale = 0", 1},
      {"render_scale = -3", 1},
      {"render_scale = 17", 16},
      {"render_scale = 2.0", 2},
      {"render_scale = 4", 4},
      {"render_scale = true", 1},
      {"render_scale = 2.5\nrender_percent = 300", 3},
      {"render_scale = 'x'\nrender_percent = 150", 2},
      {"render_percent = 49", 1},
      {"render_percent = 50", 1},
      {"render_percent = 149", 1},
      {"render_percent = 150", 2},
      {"render_percent = 1550", 16},
      {"render_percent = 99999", 16},
      {"render_percent = 9223372036854775807", 16},
      {"render_scale = 2.5", 1},
      {"render_scale = 1e19", 16},
      {"render_scale = 1e300", 16},
      {"render_scale = -1e300", 1},
  };
  // Percentages round to the nearest hundred with halves going up: 149 gives 1, 150 gives 2 and
  // 1550 gives 16. Values too large for a 64-bit integer, such as 1e19, must still end at the
  // limit and not wrap.
  for (const Case& c : cases) EXPECT_EQ(Load(c.text).render_scale, c.scale) << c.text;
}

TEST_F(SettingsFile, SizesModesAndStrings) {
  // 4294967296 is one more than a 32-bit width or height can hold. The number given for the
  // renderer is not text, so the default stays.
  app::Settings& s = Load(
      "width = -1\nheight = 4294967296\ndisplay_mode = 'Windowed'\nrenderer = 5\njoin_ip = "
      "'10.0.0.2'");
  EXPECT_EQ(s.width, 0u);  // both out of range: unchanged
  EXPECT_EQ(s.height, 0u);
  EXPECT_EQ(s.display_mode, 1);  // names are case-sensitive
  EXPECT_EQ(s.renderer, app::kDefaultRenderer);
  EXPECT_EQ(s.join_ip, "10.0.0.2");
  // The reference s already names the object that Load refills, so this assignment copies it onto
  // itself.
  s = Load("width = 4294967295\nheight = 1080.0\ndisplay_mode = 'windowed'\nrenderer = 'vulkan'");
  EXPECT_EQ(s.width, 4294967295u);
  EXPECT_EQ(s.height, 1080u);
  EXPECT_EQ(s.display_mode, 2);
  EXPECT_EQ(s.renderer, "vulkan");
}

TEST_F(SettingsFile, OnlyRenderScaleStillForcesPacing) {
  app::Get().frame_cap = 0;
  app::Get().vsync = false;
  app::Get().anisotropy = 8;
  // The file is written directly because Load would reset the three values set above.
  std::ofstream(path_) << "render_scale = 2";
  app::LoadFile(path_);
  EXPECT_EQ(app::Get().frame_cap, 60u);
  EXPECT_TRUE(app::Get().vsync);
  EXPECT_EQ(app::Get().anisotropy, 0u);
  EXPECT_EQ(app::Get().menu_language, "en");  // read, but no key and not Spanish
}

TEST_F(SettingsFile, Languages) {
  // Names match in any case, and an unknown name gives 1. A number is taken as it stands, even 9.
  // Unless menu_language holds a text, the menu follows the language: "es" for 5, otherwise "en".
  struct Case {
    const char* text;
    int32_t language;
    const char* menu;
  } cases[] = {
      {"language = 'Spanish'", 5, "es"},
      {"language = 'ESPANOL'", 5, "es"},
      {"language = 'jpn'", 2, "en"},
      {"language = 'de'\nmenu_language = 'es'", 3, "es"},
      {"language = 'fr'", 4, "en"},
      {"language = 'Italian'", 6, "en"},
      {"language = 'en'", 1, "en"},
      {"language = 'klingon'", 1, "en"},
      {"language = 9", 9, "en"},
      {"language = 5", 5, "es"},
      {"language = 2\nmenu_language = 7", 2, "en"},
  };
  for (const Case& c : cases) {
    const app::Settings& s = Load(c.text);
    EXPECT_EQ(s.language, c.language) << c.text;
    EXPECT_EQ(s.menu_language, c.menu) << c.text;
    EXPECT_EQ(app::Language(), c.language);
  }
}

TEST_F(SettingsFile, SaveWritesTheKeysInKeyOrder) {
  app::Settings& s = app::Get();
  s.display_mode = 2;
  s.width = 1920;
  s.height = 1080;
  s.render_scale = 3;
  // This value is not saved: the key must be absent from the file, and reading it back gives 60
  // again.
  s.frame_cap = 30;
  s.renderer = "vulkan";
  s.language = 4;
  s.menu_language = "en";
  ASSERT_TRUE(app::SaveFile(path_));
  const std::string text = Saved();
  const char* keys[] = {
      "display_mode = 'windowed'", "height = 1080",    "join_ip = ''",        "language = 4",
      "menu_language = 'en'",      "render_scale = 3", "renderer = 'vulkan'", "width = 1920"};
  size_t at = 0;
  for (const char* key : keys) {
    // Each search starts where the previous key was found, so a key out of order is not found and
    // the test fails.
    const size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in\n" << text;
    at = found;
  }
  for (const char* absent : {"render_percent", "frame_cap", "vsync", "anisotropy"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  EXPECT_EQ(text.back(), '\n');

  // The reset makes sure that the values checked next come from the file.
  app::Get() = app::Settings{};
  app::LoadFile(path_);
  EXPECT_EQ(app::Get().display_mode, 2);
  EXPECT_EQ(app::Get().width, 1920u);
  EXPECT_EQ(app::Get().render_scale, 3u);
  EXPECT_EQ(app::Get().language, 4);
  EXPECT_EQ(app::Get().menu_language, "en");
  EXPECT_EQ(app::Get().frame_cap, 60u);
}

// A text may hold line breaks and the marks that end toml's multi-line
// strings; saved, it reads back as it was, and the keys it seems to hold
// stay part of it.
TEST_F(SettingsFile, TextsWithLineBreaksReadBackAfterASave) {
  // The first text holds the end mark of a literal string and a line that looks like a language
  // key. The second starts with a line break, which toml drops right after an opening multi-line
  // mark. The third mixes the other end mark with a backslash and a quote.
  const std::string texts[] = {"a\nlanguage = 2\n'''\nb", "\nfirst line empty", "\"\"\"\n\\'"};
  for (const std::string& text : texts) {
    app::Get() = app::Settings{};
    app::Get().renderer = text;
    app::Get().join_ip = "10.0.0.2";
    app::Get().language = 4;
    ASSERT_TRUE(app::SaveFile(path_));
    app::Get() = app::Settings{};
    app::LoadFile(path_);
    EXPECT_EQ(app::Get().renderer, text) << Saved();
    EXPECT_EQ(app::Get().join_ip, "10.0.0.2") << Saved();
    // A result of 2 would mean that the line inside the first text had been read as a key.
    EXPECT_EQ(app::Get().language, 4) << Saved();
  }
}

TEST_F(SettingsFile, AFailedSaveSaysSo) {
  // The folder does not exist and SaveFile does not create it, so the write fails.
  EXPECT_FALSE(app::SaveFile(dir_ / "no-such-folder" / "settings.toml"));
  EXPECT_NE(TestLog().find("error: settings: could not write"), std::string::npos);
}

TEST_F(SettingsFile, LogSettingsListsTheSavedText) {
  app::Get().join_ip = "1.2.3.4";
  app::LogSettings();
  const std::string log = TestLog();
  EXPECT_NE(log.find("] Settings:\n"), std::string::npos) << log;
  // The bracket ends the prefix of a log line; setting lines are indented by two more spaces than
  // the heading.
  EXPECT_NE(log.find("]   join_ip = '1.2.3.4'\n"), std::string::npos) << log;
}

TEST_F(SettingsFile, WidescreenFromTheOutputSize) {
  // 1440 by 960 is 1.5 to 1 and counts as wide, while 4 to 3 does not.
  struct Case {
    uint32_t w, h;
    bool wide;
  } cases[] = {{1440, 960, true}, {1280, 960, false}, {1920, 1080, true}, {640, 480, false}};
  for (const Case& c : cases) {
    app::Get().width = c.w;
    app::Get().height = c.h;
    EXPECT_EQ(app::Widescreen(), c.wide) << c.w << "x" << c.h;
    EXPECT_EQ(app::Output(), std::make_pair(c.w, c.h));
  }
  // A width of zero alone selects the desktop size: the height still holds 480 from the last case.
  app::Get().width = 0;
  EXPECT_EQ(app::Output(), app::Desktop());
  app::Get().render_scale = 4;
  EXPECT_EQ(app::RenderScale(480), 4.0f);
}

}  // namespace
}  // namespace shell_rtl
