/*
 * Gives each renderer test its surroundings and its way of checking results: guest memory, known
 * settings, a cache folder, renderers, and pictures read back from presents. A test takes options
 * from Offscreen, hands them to Make, draws, and calls PresentAndRead, whose picture goes to Pixel
 * or MatchesGolden. Validation messages reach a shared list through the callback; SetUp empties it
 * and TearDown turns what has gathered since into test failures.
 */
#include "tests/vulkan/renderer_fixture.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <imgui.h>

#include "runtime/app/settings/settings.h"
#include "tests/harness/vulkan_driver.h"
#include "tests/vulkan/scene.h"

namespace vulkan_test {
namespace {

// Vulkan runs the callback on the thread whose call caused the message, so the list needs a lock.
std::mutex s_lock;
std::vector<std::string> s_messages;

std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/vulkan/golden" / (name + ".png");
}

// PNG keeps R, G, B, A order.
std::vector<uint8_t> Swap(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(in);
  // Swapping bytes 0 and 2 undoes itself, so it converts either way: 10, 20, 30, 40 becomes 30,
  // 20, 10, 40.
  for (size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
  return out;
}

}  // namespace

std::vector<std::string> TakeMessages() {
  std::lock_guard<std::mutex> lock(s_lock);
  return std::exchange(s_messages, {});
}

VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                   void*) {
  std::lock_guard<std::mutex> lock(s_lock);
  // A message without text still gets an entry, so that it fails the test too.
  s_messages.emplace_back(data && data->pMessage ? data->pMessage : "(no text)");
  // VK_FALSE lets the Vulkan call that caused the message go on.
  return VK_FALSE;
}

uint32_t Pixel(const Picture& p, uint32_t x, uint32_t y) {
  uint32_t v = 0;
  // Outside the picture the result stays 0. Inside, a little-endian read of the bytes 40 30 20 FF
  // gives 0xFF203040.
  if (x < p.width && y < p.height) std::memcpy(&v, p.bgra.data() + 4ull * (y * p.width + x), 4);
  return v;
}

::testing::AssertionResult MatchesGolden(const Picture& picture, const std::string& name) {
  const std::filesystem::path path = GoldenPath(name);
  const std::vector<uint8_t> rgba = Swap(picture.bgra);
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  // Whether the variable exists decides, not its value; nothing is compared in this mode.
  if (std::getenv("TARNWICK_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(path.parent_path());
    stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
    return ::testing::AssertionSuccess() << "stored " << path;
  }
  int gw = 0, gh = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, so golden and rgba share
  // their indices when the sizes match.
  stbi_uc* golden = stbi_load(path.c_str(), &gw, &gh, &n, 4);
  if (!golden) return ::testing::AssertionFailure() << "no stored picture " << path;
  // The software rasteriser rounds blends by the host's vector width, so a
  // channel may land one or two steps away on another processor; a wrong
  // picture is off by far more than that.
  constexpr int kTolerance = 2;
  size_t differing = 0;
  int largest = 0;
  // The loop indexes golden by the size of rgba, so it may run only for equal sizes. For unequal
  // ones differing stays 0, which is why the sizes are tested again below.
  if (gw == w && gh == h)
    for (size_t i = 0; i < rgba.size(); ++i) {
      const int d = std::abs(int{golden[i]} - int{rgba[i]});
      largest = std::max(largest, d);
      // Counts channels, not pixels: a difference of 2 passes, 3 is counted.
      differing += d > kTolerance;
    }
  stbi_image_free(golden);
  if (gw == w && gh == h && differing == 0) return ::testing::AssertionSuccess();
  const std::string actual = ::testing::TempDir() + name + "-actual.png";
  stbi_write_png(actual.c_str(), w, h, 4, rgba.data(), w * 4);
  return ::testing::AssertionFailure()
         << name << ": " << w << "x" << h << " against " << gw << "x" << gh << ", " << differing
         << " bytes differ by more than " << kTolerance << " (largest " << largest
         << "); actual picture in " << actual;
}

void DrawSettingsWindow(double) {
  ImGui::SetNextWindowPos(ImVec2(40, 40));
  ImGui::SetNextWindowSize(ImVec2(320, 120));
  ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoSavedSettings);
  ImGui::Text("Render scale 1x");
  ImGui::End();
}

Picture RendererTest::SceneForThreeFrames(gpu::vulkan::Options options) {
  auto r = Make(std::move(options));
  const Scene scene = MakeScene(*heap_);
  Picture p;
  for (int frame = 0; frame < 3; ++frame) {
    DrawScene(*r, scene);
    p = PresentAndRead(*r, scene.target);
  }
  return p;
}

void RendererTest::SetUp() {
  GuestTest::SetUp();
  harness::KeepVulkanDriverLoaded();
  // Drops messages left from before, which would otherwise be blamed on this test.
  TakeMessages();
  app::Settings& s = app::Get();
  s.width = 1280;  // 4:3 output: no widescreen unless a test asks
  s.height = 960;
  s.render_scale = 1;
  s.vsync = true;
  folder_ =
      std::filesystem::path(::testing::TempDir()) / ("tarnwick-vk-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  heap_ = std::make_unique<GuestHeap>();
}

void RendererTest::TearDown() {
  // A renderer local to the test body is gone by now, so messages from its destruction count too.
  // A fixture that holds one has to destroy it before calling this.
  for (const std::string& m : TakeMessages()) ADD_FAILURE() << "validation: " << m;
  std::filesystem::remove_all(folder_);
  GuestTest::TearDown();
}

gpu::vulkan::Options RendererTest::Offscreen() const {
  gpu::vulkan::Options o;
  o.offscreen = true;
  o.width = 1280;
  o.height = 720;
  o.messenger = OnValidationMessage;
  // Renderers made within one test share these files, while the next test starts without them.
  o.shader_cache = (folder_ / "vk_shader.cache").string();
  o.pipeline_cache = (folder_ / "vk_pipeline.cache").string();
  return o;
}

std::unique_ptr<gpu::vulkan::VulkanBackend> RendererTest::Make(gpu::vulkan::Options options) {
  auto r = std::make_unique<gpu::vulkan::VulkanBackend>(std::move(options));
  EXPECT_TRUE(r->Init(640, 480));
  return r;
}

Picture RendererTest::PresentAndRead(gpu::vulkan::VulkanBackend& r, const gpu::Surface& front) {
  // The request has to come before the Present it applies to; ReadCapture then fetches that
  // picture.
  r.CaptureNextPresent();
  r.Present(front);
  Picture p;
  EXPECT_TRUE(r.ReadCapture(p.bgra, p.width, p.height));
  return p;
}

}  // namespace vulkan_test
