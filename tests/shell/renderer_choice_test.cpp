// The renderer the settings ask for, and the enhancements file.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

#include "runtime/app/enhancements.h"
#include "runtime/app/log.h"
#include "runtime/app/renderer/start_renderer.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/settings/toml.h"
#include "runtime/gpu/backend/create.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/vulkan_driver.h"
#include "tests/recording-renderer/recording_renderer.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(RendererOrder, VulkanForEverySettingWithTheLineThatSaysWhy) {
  struct Case {
    const char* setting;
    bool asked_for_vulkan;
  };
  for (Case c : {Case{"vulkan", true}, {"Vulkan", false}, {"vulkan ", false}, {"d3d12", false}}) {
    app::Get().renderer = c.setting;
    const std::vector<gpu::RendererOption> order = gpu::RendererOrder();
    ASSERT_EQ(order.size(), 1u) << c.setting;
    EXPECT_STREQ(order[0].setting, "vulkan");
    EXPECT_EQ(order[0].first_line,
              c.asked_for_vulkan
                  ? std::string("gpu: requested Vulkan backend")
                  : std::string("gpu: renderer '") + c.setting +
                        "' is not built into this program (Direct3D 12 is Windows-only); using "
                        "Vulkan")
        << c.setting;
  }
  app::Get().renderer = "vulkan";
}

// Renderers that start or not, each saying why in a line of its own.
std::unique_ptr<gpu::Backend> Starts() {
  return std::make_unique<rectest::RecordingRenderer>(std::make_shared<rectest::Journal>());
}
std::unique_ptr<gpu::Backend> RefusesShaders() {
  logx::Write(logx::kError, "first: the compiler refuses its shaders (no fwidth).");
  return std::make_unique<rectest::RecordingRenderer>(std::make_shared<rectest::Journal>(), false);
}
std::unique_ptr<gpu::Backend> HasNoDevice() {
  logx::Write(logx::kError, "second: no device");
  return nullptr;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The routine that decides: the first renderer that starts runs; passing
// over one that keeps the other tells the player and keeps the choice in the
// settings file; none starting gives a message naming every cause.
TEST(StartRenderer, TheFirstThatStartsRunsAndPassingOverTheDefaultIsKept) {
  fixtures::ScratchFolder folder;
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  const std::string player = "# mine\nrender_scale = 2\nrenderer = \"first\"  # default\n";
  struct Case {
    const char* name;
    std::vector<gpu::RendererOption> order;
    bool starts;
    std::string file_after;  // the settings file's text afterwards
    std::vector<std::string> said;
  };
  const gpu::RendererOption first{"first", "First", "first: ", "", true, &RefusesShaders};
  gpu::RendererOption first_quiet = first;
  first_quiet.keep_the_other = false;
  const gpu::RendererOption second{"second", "Second", "second: ", "", false, &Starts};
  const gpu::RendererOption broken{"second", "Second", "second: ", "", false, &HasNoDevice};
  gpu::RendererOption first_starts = first;
  first_starts.create = &Starts;
  const std::string kept = "# mine\nrender_scale = 2\nrenderer = \"second\"\n";
  const Case cases[] = {
      {"the first starts", {first_starts, second}, true, player, {"gpu: using First backend"}},
      {"passed over and kept",
       {first, second},
       true,
       kept,
       {"gpu: First backend initialization failed, falling back to Second\n",
        "gpu: using Second backend\n",
        "The First renderer cannot show the game on this system: the compiler refuses its "
        "shaders (no fwidth).\n\nThe game is shown with the Second renderer instead. The choice "
        "is kept as\n    renderer = \"second\"\nin " +
            (folder / "settings.toml").string() + ", so the next start uses it at once.\n"}},
      {"passed over quietly", {first_quiet, second}, true, player, {"gpu: using Second backend"}},
      {"none starts", {first, broken}, false, player, {"gpu: using Second backend"}},
  };
  for (const Case& c : cases) {
    logx::Init(folder.path().string(), "start", false);
    std::ofstream(folder / "settings.toml", std::ios::binary) << player;
    gpu::StartedRenderer started = gpu::StartRenderer(c.order, 640, 480, folder / "settings.toml");
    EXPECT_EQ(started.renderer != nullptr, c.starts) << c.name;
    EXPECT_EQ(FileText(folder / "settings.toml"), c.file_after) << c.name;
    const std::string log = harness::LogText();
    for (const std::string& line : c.said) EXPECT_THAT(log, HasSubstr(line)) << c.name;
    if (c.file_after == player) EXPECT_THAT(log, Not(HasSubstr("cannot show the game"))) << c.name;
    if (!c.starts) {
      EXPECT_THAT(started.failure,
                  HasSubstr("No renderer can show the game on this system.\nFirst: the compiler "
                            "refuses its shaders (no fwidth).\nSecond: no device.\n"));
    }
  }
  unsetenv("TARNWICK_MESSAGE_ANSWER");
}

// A choice that cannot be kept still lets the game go on, and the message
// says where to set it by hand.
TEST(StartRenderer, AChoiceThatCannotBeKeptSaysWhereToSetIt) {
  fixtures::ScratchFolder folder;
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  logx::Init(folder.path().string(), "start", false);
  const gpu::RendererOption first{"first", "First", "first: ", "", true, &RefusesShaders};
  const gpu::RendererOption second{"second", "Second", "second: ", "", false, &Starts};
  const auto file = folder / "missing" / "settings.toml";
  EXPECT_NE(gpu::StartRenderer({first, second}, 640, 480, file).renderer, nullptr);
  EXPECT_THAT(harness::LogText(),
              HasSubstr("The choice could not be kept in " + file.string() +
                        " (it could not be written), so the next start tries First again. To "
                        "keep it, set\n    renderer = \"second\"\nin that file."));
  unsetenv("TARNWICK_MESSAGE_ANSWER");
}

// Keeping a renderer changes the one line that names it, or adds one; every
// other line of the player's file stays as written.
TEST(KeepRenderer, OnlyTheRendererLineChanges) {
  fixtures::ScratchFolder folder;
  logx::Init(folder.path().string(), "keep", false);
  const auto file = folder / "settings.toml";
  struct Case {
    const char* before;  // null: no file
    bool kept;
    const char* after;  // null: as before
  };
  const Case cases[] = {
      {"renderer = \"d3d12\"\n", true, "renderer = \"vulkan\"\n"},
      {"# start\r\nwidth = 800 # mine\r\nrenderer = 'd3d12' # old\r\nheight = 600\r\n", true,
       "# start\r\nwidth = 800 # mine\r\nrenderer = \"vulkan\"\r\nheight = 600\r\n"},
      {"width = 800\n[title]\nrenderer = 1\n", true,
       "renderer = \"vulkan\"\nwidth = 800\n[title]\nrenderer = 1\n"},
      {"renderer = \"\"\"\nd3d12\"\"\"\nwidth = 1\n", true, "renderer = \"vulkan\"\nwidth = 1\n"},
      {"renderer = 12", true, "renderer = \"vulkan\""},
      // Not settings this program can read: the player's to mend.
      {"renderer = [\n", false, nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary) << c.before;
    std::string why;
    EXPECT_EQ(app::KeepRendererIn(file, "vulkan", why), c.kept) << c.before;
    EXPECT_EQ(FileText(file), c.after ? c.after : c.before) << c.before;
    EXPECT_EQ(why.empty(), c.kept) << c.before;
  }
  // A layout the one-line edit cannot change (the renderer as a table of
  // dotted keys) is written whole, and a text holding a line break and the
  // mark that would end a literal multi-line string still reads back.
  std::filesystem::remove(file);
  std::ofstream(file, std::ios::binary)
      << "renderer.a = 1\njoin_ip = \"x\\n'''y\"\nrenderer.b = 2\n";
  std::string whole_why;
  ASSERT_TRUE(app::KeepRendererIn(file, "vulkan", whole_why));
  toml::table wanted;
  wanted.insert("renderer", "vulkan");
  wanted.insert("join_ip", "x\n'''y");
  EXPECT_EQ(toml::parse(FileText(file)), wanted) << FileText(file);
  // No file: the whole record, which reads back as the same settings.
  std::filesystem::remove(file);
  app::Get() = app::Settings{};
  std::string why;
  ASSERT_TRUE(app::KeepRendererIn(file, "vulkan", why));
  const std::string text = FileText(file);
  EXPECT_THAT(text, HasSubstr("renderer = 'vulkan'"));
  EXPECT_THAT(text, HasSubstr("menu_language = 'es'"));
  EXPECT_FALSE(app::KeepRendererIn(folder / "missing" / "settings.toml", "vulkan", why));
  EXPECT_EQ(why, "it could not be written");
}

TEST(Enhancements, AntiAliasingFromTheFile) {
  fixtures::ScratchFolder folder;
  const auto file = folder / "enhancements.toml";
  struct Case {
    const char* text;  // null: no file
    bool anti_aliasing;
  };
  const Case cases[] = {
      {nullptr, true},
      {"anti_aliasing = 0\n", false},
      {"anti_aliasing = 7\n", true},
      {"anti_aliasing = false\n", false},
      {"anti_aliasing = \"off\"\n", true},
      {"anti_aliasing = [\n", true},  // not TOML
      {"other = false\n", true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    if (c.text) std::ofstream(file) << c.text;
    enhancements::LoadFrom(file);
    EXPECT_EQ(enhancements::Get().anti_aliasing, c.anti_aliasing) << (c.text ? c.text : "none");
  }
}

TEST(Enhancements, SaveWritesExactlyTwoLinesAndReportsAnUnwritableFile) {
  fixtures::ScratchFolder folder;
  logx::Init(folder.path().string(), "enh", false);
  const auto file = folder / "enhancements.toml";
  std::ofstream(file) << "anti_aliasing = 0\nextra = 1\n";
  enhancements::LoadFrom(file);
  ASSERT_TRUE(enhancements::SaveTo(file));
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "# Configuracion de mejoras graficas (Tarnwick)\nanti_aliasing = false\n");

  EXPECT_FALSE(enhancements::SaveTo(folder / "missing" / "enhancements.toml"));
  EXPECT_THAT(harness::LogText(), HasSubstr("error: enhancements: cannot write "));
}

}  // namespace
