// The renderer the settings ask for, and the enhancements file.
#include <gmock/gmock.h>

#include <fstream>

#include "runtime/app/enhancements.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/backend/create.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/vulkan_driver.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(CreateBackend, VulkanForEverySettingWithTheLinesThatSayWhy) {
  harness::KeepVulkanDriverLoaded();
  fixtures::ScratchFolder folder;
  logx::Init(folder.path().string(), "gpu", false);
  struct Case {
    const char* setting;
    bool asked_for_vulkan;
  };
  for (Case c : {Case{"vulkan", true}, {"Vulkan", false}, {"vulkan ", false}, {"d3d12", false}}) {
    logx::Init(folder.path().string(), "gpu", false);
    app::Get().renderer = c.setting;
    EXPECT_NE(gpu::CreateBackend(), nullptr) << c.setting;
    const std::string log = harness::LogText();
    if (c.asked_for_vulkan) {
      EXPECT_THAT(log, HasSubstr("gpu: requested Vulkan backend\n"));
      // Not started yet: its start says when it is created successfully.
      EXPECT_THAT(log, Not(HasSubstr("created successfully")));
      EXPECT_THAT(log, Not(HasSubstr("Direct3D 12")));
    } else {
      EXPECT_THAT(log, Not(HasSubstr("requested Vulkan"))) << c.setting;
      EXPECT_THAT(log, HasSubstr(std::string("gpu: renderer '") + c.setting +
                                 "' is not built into this program (Direct3D 12 is Windows-only); "
                                 "using Vulkan\n"))
          << c.setting;
    }
  }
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
