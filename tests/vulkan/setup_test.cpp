// The renderer's choices as pure functions of what the driver reports, and
// the translations of console words: no device needed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/pipeline_key.h"
#include "runtime/gpu/vulkan/setup.h"
#include "runtime/gpu/vulkan/shader_cache.h"
#include "runtime/gpu/vulkan/widescreen.h"

namespace {

using namespace gpu::vulkan;

// Fields not named here stay zero. An image maximum of 0 is Vulkan's way of saying there is no
// upper limit.
VkSurfaceCapabilitiesKHR Caps(uint32_t cw, uint32_t ch, uint32_t min_side, uint32_t max_side,
                              uint32_t min_images = 2, uint32_t max_images = 0) {
  VkSurfaceCapabilitiesKHR c{};
  c.currentExtent = {cw, ch};
  c.minImageExtent = {min_side, min_side};
  c.maxImageExtent = {max_side, max_side};
  c.minImageCount = min_images;
  c.maxImageCount = max_images;
  return c;
}

// A current extent of UINT32_MAX means the swapchain sets the size, so the request counts, held
// within the limits. Each side is clamped alone: 2000x600 under a maximum of 1000 becomes
// 1000x600, not a scaled-down 1000x300. The floor of 64 gives way when the reported maximum is 0,
// so 20x30 stays as asked.
TEST(VulkanSetup, Extent) {
  struct Case {
    VkSurfaceCapabilitiesKHR caps;
    uint32_t want_w, want_h, w, h;
  } cases[] = {
      {Caps(UINT32_MAX, UINT32_MAX, 1, 4096), 800, 600, 800, 600},  // the request
      {Caps(UINT32_MAX, UINT32_MAX, 1, 4096), 0, 0, 1280, 720},     // 0x0: the default
      {Caps(UINT32_MAX, UINT32_MAX, 1, 4096), 20, 30, 64, 64},      // floor 64
      {Caps(UINT32_MAX, UINT32_MAX, 1, 1000), 2000, 600, 1000, 600},
      {Caps(1920, 1080, 1, 4096), 640, 480, 1920, 1080},     // the surface decides
      {Caps(40, 40, 1, 4096), 640, 480, 640, 480},           // below 64: the request
      {Caps(UINT32_MAX, UINT32_MAX, 0, 0), 20, 30, 20, 30},  // no limits reported
  };
  for (const Case& c : cases) {
    const VkExtent2D e = ChooseExtent(c.caps, c.want_w, c.want_h);
    EXPECT_EQ(e.width, c.w) << c.want_w << "x" << c.want_h;
    EXPECT_EQ(e.height, c.h) << c.want_w << "x" << c.want_h;
  }
}

// Without vsync the order of preference is mailbox, immediate, FIFO. Vulkan requires FIFO of every
// surface that can present, which makes it the last resort.
TEST(VulkanSetup, PresentMode) {
  using M = std::vector<VkPresentModeKHR>;
  const M all{VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR};
  EXPECT_EQ(ChoosePresentMode(true, all), VK_PRESENT_MODE_FIFO_KHR);
  EXPECT_EQ(ChoosePresentMode(false, all), VK_PRESENT_MODE_MAILBOX_KHR);
  EXPECT_EQ(ChoosePresentMode(false, M{VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}),
            VK_PRESENT_MODE_IMMEDIATE_KHR);
  EXPECT_EQ(ChoosePresentMode(false, M{VK_PRESENT_MODE_FIFO_KHR}), VK_PRESENT_MODE_FIFO_KHR);
}

TEST(VulkanSetup, FormatImageCountAndDepthFormat) {
  using F = std::vector<VkSurfaceFormatKHR>;
  const VkColorSpaceKHR srgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  // An sRGB format makes the hardware encode colours as they are written. The UNORM format wins
  // although it is listed second.
  EXPECT_EQ(
      ChooseFormat(F{{VK_FORMAT_B8G8R8A8_SRGB, srgb}, {VK_FORMAT_R8G8B8A8_UNORM, srgb}}).format,
      VK_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(
      ChooseFormat(F{{VK_FORMAT_R8G8B8A8_SRGB, srgb}, {VK_FORMAT_B8G8R8A8_SRGB, srgb}}).format,
      VK_FORMAT_R8G8B8A8_SRGB);  // only sRGB variants: the first listed

  // One image more than the minimum, but at least three, then cut to the maximum if there is one:
  // 1 gives 3, 3 gives 4, and 2 with a maximum of 2 stays at 2.
  EXPECT_EQ(ChooseImageCount(Caps(0, 0, 0, 0, 1, 0)), 3u);
  EXPECT_EQ(ChooseImageCount(Caps(0, 0, 0, 0, 3, 0)), 4u);
  EXPECT_EQ(ChooseImageCount(Caps(0, 0, 0, 0, 2, 2)), 2u);

  // The callback stands for the driver's answer about each format. Even when it refuses them all a
  // format comes back, so a result is no proof of support.
  EXPECT_EQ(ChooseDepthFormat([](VkFormat) { return true; }), VK_FORMAT_D24_UNORM_S8_UINT);
  EXPECT_EQ(ChooseDepthFormat([](VkFormat f) { return f == VK_FORMAT_D16_UNORM_S8_UINT; }),
            VK_FORMAT_D16_UNORM_S8_UINT);
  EXPECT_EQ(ChooseDepthFormat([](VkFormat) { return false; }), VK_FORMAT_D32_SFLOAT_S8_UINT);
}

TEST(VulkanSetup, DeviceIsTheFirstThatDrawsAndPresents) {
  const VkQueueFlags g = VK_QUEUE_GRAPHICS_BIT, c = VK_QUEUE_COMPUTE_BIT;
  // The first device draws but cannot present; the second presents from family 1.
  DeviceChoice d = ChooseDevice({{{g, false}, {c, true}}, {{c, true}, {g | c, true}}, {{g, true}}});
  // One family has to do both jobs: the first device splits them over two families and is passed
  // over. The third device would do as well, but the search ends at the second.
  EXPECT_EQ(d.device, 1);
  EXPECT_EQ(d.family, 1u);
  // Having no queue families at all is handled like having none that fit.
  EXPECT_EQ(ChooseDevice({{{c, true}}, {}}).device, -1);
}

TEST(VulkanSetup, Letterbox) {
  // The picture keeps 4:3: 1080 * 4 / 3 = 1440 wide, which leaves 480 pixels, a bar of 240 on each
  // side.
  const Letterbox narrow = LetterboxIn(1920, 1080, false);
  EXPECT_EQ(narrow.from.x, 240);
  EXPECT_EQ(narrow.to.x, 1680);
  EXPECT_EQ(narrow.from.y, 0);
  EXPECT_EQ(narrow.to.y, 1080);
  // Widescreen fits 16:9 instead, and 1080 * 16 / 9 = 1920 fills the window.
  const Letterbox wide = LetterboxIn(1920, 1080, true);
  EXPECT_EQ(wide.from.x, 0);
  EXPECT_EQ(wide.to.x, 1920);
  EXPECT_EQ(wide.to.y, 1080);
  // Here the width is the limit: 1280 * 3 / 4 = 960 high, with (1024 - 960) / 2 = 32 above and
  // below.
  const Letterbox tall = LetterboxIn(1280, 1024, false);  // bars above and below
  EXPECT_EQ(tall.from.y, 32);
  EXPECT_EQ(tall.to.y, 992);
}

TEST(VulkanTranslation, AttributeLocationsCountTheFedRegisters) {
  PipelineKey key{};
  // Registers 0, 3 and 7 are fed. A location is the number of fed registers below it, so register
  // 7 gets location 2, while formats and offsets stay indexed by register: a[2] takes its offset
  // from entry 7.
  key.attribute_mask = 1 | 1 << 3 | 1 << 7;
  key.attribute_formats[0] = 6;
  key.attribute_formats[3] = 28;
  key.attribute_formats[7] = 16;
  key.attribute_offsets[3] = 12;
  key.attribute_offsets[7] = 16;
  const auto a = VertexAttributes(key);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].location, 0u);
  EXPECT_EQ(a[1].location, 1u);
  EXPECT_EQ(a[2].location, 2u);
  EXPECT_EQ(a[1].format, VK_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(a[2].offset, 16u);
  EXPECT_EQ(a[2].format, VK_FORMAT_R32G32_SFLOAT);
}

TEST(VulkanTranslation, BlendConstantsAndWriteMask) {
  gpu::State s;
  s.Method(0x344) = 0x8001;
  s.Method(0x34C) = 0x80FF0000;
  float c[4];
  BlendConstants(s, c);
  // With this factor all four constants come from the colour's alpha: 0x80 / 255 = 0.502. With the
  // factor 5 below, each channel keeps its own value, so red is 1 and green 0.
  for (float v : c) EXPECT_NEAR(v, 0.502f, 0.0005f);
  s.Method(0x344) = 5;
  BlendConstants(s, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);

  // Vulkan's bits are red 1, green 2, blue 4 and alpha 8, and 0x5 passes unchanged. The console's
  // packing has one byte per channel: bit 24 is alpha and bit 0 blue, giving 8 + 4 = 0xC; bits 16
  // and 8 are red and green, giving 1 + 2 = 0x3.
  EXPECT_EQ(WriteMask(0x5), 0x5u);
  EXPECT_EQ(WriteMask(0x01000001), 0xCu);  // alpha and blue in the console's packing
  EXPECT_EQ(WriteMask(0x00010100), 0x3u);
}

TEST(VulkanTranslation, ConsoleWordMaps) {
  EXPECT_EQ(CompareOp(1), VK_COMPARE_OP_NEVER);
  EXPECT_EQ(CompareOp(0x203), VK_COMPARE_OP_LESS_OR_EQUAL);
  // A word left at zero lets everything pass.
  EXPECT_EQ(CompareOp(0), VK_COMPARE_OP_ALWAYS);
  EXPECT_EQ(StencilOp(0x1E01), VK_STENCIL_OP_REPLACE);
  EXPECT_EQ(StencilOp(1), VK_STENCIL_OP_KEEP);
  EXPECT_EQ(BlendOp(0x800B), VK_BLEND_OP_REVERSE_SUBTRACT);
  EXPECT_EQ(BlendOp(0x8006), VK_BLEND_OP_ADD);
  EXPECT_EQ(BlendFactor(0x300, true), VK_BLEND_FACTOR_SRC_ALPHA);
  EXPECT_EQ(BlendFactor(11, false), VK_BLEND_FACTOR_SRC_ALPHA_SATURATE);
  // Vulkan defines the alpha part of SRC_ALPHA_SATURATE as 1, so the alpha variant of word 11 is
  // plain ONE.
  EXPECT_EQ(BlendFactor(11, true), VK_BLEND_FACTOR_ONE);
  EXPECT_EQ(AttributeFormat(2), VK_FORMAT_R32G32B32A32_SFLOAT);
}

TEST(VulkanWidescreen, NarrowingGoesBeforeTheLastReturn) {
  gpu::FixedKey key{};
  const std::string text = gpu::FixedVertexHlsl(1, false, 0, key);
  const std::string wide = NarrowForWidescreen(text);
  // A 4:3 picture shown at 16:9 is stretched by 4/3, which the factor 0.75 cancels. Positions with
  // w within 0.005 of 1 keep their x. The text must match the inserted line to the last space.
  const std::string line = "    if (abs(o.pos.w - 1.0f) > 0.005f) { o.pos.x *= 0.75f; }\n";
  // The length shows that the line went in once and nothing else changed; the equal offsets below
  // show that it begins where the last return stood.
  ASSERT_EQ(wide.size(), text.size() + line.size());
  EXPECT_EQ(wide.rfind(line + "    return o;"), text.rfind("    return o;"));
  // Text without that return line comes back as it was.
  EXPECT_EQ(NarrowForWidescreen("float4 main() { return 0; }"), "float4 main() { return 0; }");
}

TEST(VulkanTextures, BigTexturesAreHashedBySamples) {
  std::vector<uint8_t> bytes(0x10001, 7);
  // 0x10000 bytes is the largest size hashed in full; one byte more switches to samples. The same
  // buffer is therefore hashed at both lengths, and one changed byte can tell the two ways apart.
  const uint64_t whole = ContentHash(bytes.data(), 0x10000);
  const uint64_t sampled = ContentHash(bytes.data(), 0x10001);
  // Byte 100 lies between the first two samples of the bigger size.
  bytes[100] = 8;
  EXPECT_NE(ContentHash(bytes.data(), 0x10000), whole);
  EXPECT_EQ(ContentHash(bytes.data(), 0x10001), sampled);
  bytes[0] = 9;  // inside the first sample
  EXPECT_NE(ContentHash(bytes.data(), 0x10001), sampled);
}

// Shader cache files.
std::vector<uint8_t> Entry(uint64_t key, uint64_t hash, std::vector<uint32_t> words,
                           uint32_t claimed) {
  // An entry is a 20-byte header, with the key at 0, the source hash at 8 and the word count at
  // 16, followed by the words. The count is passed separately so that a test can claim a wrong
  // one.
  std::vector<uint8_t> out(20 + 4 * words.size());
  std::memcpy(out.data(), &key, 8);
  std::memcpy(out.data() + 8, &hash, 8);
  std::memcpy(out.data() + 16, &claimed, 4);
  std::memcpy(out.data() + 20, words.data(), 4 * words.size());
  return out;
}

std::vector<uint8_t> File(const char* magic, uint32_t count,
                          std::initializer_list<std::vector<uint8_t>> entries) {
  // Four bytes of magic and a four-byte entry count come before the entries. The count is written
  // as given, whatever number of entries follows.
  std::vector<uint8_t> out(magic, magic + 4);
  out.resize(8);
  std::memcpy(out.data() + 4, &count, 4);
  for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

TEST(VulkanShaderCache, DamagedFilesKeepWhatCameBefore) {
  // The first word is SPIR-V's magic number, by which the parser tells a shader from other data.
  const std::vector<uint32_t> spirv{0x07230203, 0x10300, 1, 2};
  std::unordered_map<uint64_t, SpirvEntry> cache;
  // The second entry claims 0x4000001 words: reading stops, the first stays.
  ASSERT_TRUE(ParseSpirvCache(
      File("VSK1", 3,
           {Entry(1, 11, spirv, 4), Entry(2, 22, spirv, 0x4000001), Entry(3, 33, spirv, 4)}),
      cache));
  // The parse returned true although it stopped early: true means the file was accepted, not that
  // every entry was loaded. The third entry is sound but lost, since a wrong length hides where it
  // begins.
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache[1].source_hash, 11u);
  EXPECT_EQ(cache[1].words, spirv);

  cache.clear();
  // A different magic rejects the whole file, even with a sound entry in it.
  EXPECT_FALSE(ParseSpirvCache(File("VSK2", 1, {Entry(1, 11, spirv, 4)}), cache));
  EXPECT_TRUE(cache.empty());

  // An entry that is not SPIR-V is skipped; the ones after it still load.
  ASSERT_TRUE(ParseSpirvCache(
      File("VSK1", 2, {Entry(1, 11, {1, 2, 3, 4}, 4), Entry(2, 22, spirv, 4)}), cache));
  // The content was wrong but the length was right, so the parser could still find the next entry.
  EXPECT_EQ(cache.count(1), 0u);
  EXPECT_EQ(cache.count(2), 1u);

  // A word count past the end of the file.
  cache.clear();
  // Four words are stored and five claimed, so the entry would end 4 bytes past the file.
  ASSERT_TRUE(ParseSpirvCache(File("VSK1", 1, {Entry(1, 11, spirv, 5)}), cache));
  EXPECT_TRUE(cache.empty());
}

TEST(VulkanShaderCache, SerializedCacheReadsBack) {
  std::unordered_map<uint64_t, SpirvEntry> cache, back;
  // Both entries begin with the SPIR-V magic, or the parser would skip them. Their lengths differ,
  // two words and three, so each has to be read by its own count.
  cache[5] = {55, {0x07230203, 9}};
  cache[6] = {66, {0x07230203, 8, 7}};
  ASSERT_TRUE(ParseSpirvCache(SerializeSpirvCache(cache), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[6].words, cache[6].words);
  // An empty cache is still a header: magic and count, 4 + 4 bytes.
  EXPECT_EQ(SerializeSpirvCache({}).size(), 8u);
}

TEST(VulkanShaderCache, FilesAreReplacedThroughATemporaryName) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "tarnwick-vk-write";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "vk_shader.cache").string();
  { std::ofstream(path) << "old"; }
  // An older file already has this name, so the write has to replace it, not just create it.
  ASSERT_TRUE(WriteFileAtomically(path, {'n', 'e', 'w'}));
  std::ifstream in(path);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
  // The temporary name is the path plus .tmp, and nothing may be left under it after a successful
  // write.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_FALSE(WriteFileAtomically(path, {}));  // nothing to write keeps the file
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove_all(dir);
}

}  // namespace
