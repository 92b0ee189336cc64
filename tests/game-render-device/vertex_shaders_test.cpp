// The game's vertex-shader table and its fixed constant block, through the
// landed shader and constant hooks.
#include <gmock/gmock.h>

#include "tests/game-render-device/render_fixture.h"

using namespace render_test;
using namespace game::render_device;

namespace {

using Vec4 = gpu::Vec4;

// Source pairs are 8 bytes apart, so the table ends at 0x99E980 + 8 * 69 = 0x99EBA8, the word
// WriteSources points at the handle records. Those records are 12 bytes apart.
constexpr uint32_t kSources = 0x99E980, kHandles = 0x9BEE98, kShaders = 69;

class VertexShadersTest : public RenderTest {
 protected:
  // Shader i: an empty declaration and a program whose type word is i + 1,
  // so the created shader shows which source it came from.
  void WriteSources() {
    for (uint32_t i = 0; i < kShaders; ++i) {
      // The declaration is reached through one more pointer than the program: the table pair holds
      // the address of declaration_word, which in turn holds the address of the declaration.
      const uint32_t declaration_word = Data(4), declaration = Data(4), program = Data(4);
      guest::Write32(declaration, 0xFFFFFFFF);
      guest::Write32(declaration_word, declaration);
      guest::Write32(program, i + 1);
      WriteTable(kSources + 8 * i, {declaration_word, program});
    }
    guest::Write32(0x99EBA8, kHandles);
  }
  uint32_t Handle(uint32_t i) { return guest::Read32(kHandles + 12 * i); }
};

TEST_F(VertexShadersTest, StartUpCreatesEveryShaderInTableOrderAndFillsTheBlock) {
  WriteSources();
  // Sevens mark the registers the routine leaves alone: 29 and 184 must still hold them at the
  // end, and a cleared register cannot pass by having been zero before.
  for (auto& c : d3d::g_state.constants) c = {7, 7, 7, 7};
  guest::Write32(d3d::guest_data::kDevicePointer, d3d::guest_data::kDevice);
  guest::Write32(d3d::guest_data::RenderShadow(92), 1);
  CallCdecl(sub_000DCE50);

  EXPECT_EQ(guest::Read32(0x9BED94), kShaders);
  for (uint32_t i = 0; i < kShaders; ++i) {
    // The count must come first and stop the test: indexing the map with a missing handle would
    // insert an empty entry, and the next line would dereference it.
    ASSERT_EQ(d3d::g_vs.count(Handle(i)), 1u) << i;
    EXPECT_EQ(d3d::g_vs[Handle(i)]->type, i + 1);
    EXPECT_EQ(guest::Read32(kHandles + 12 * i + 4), 12u);
  }
  EXPECT_TRUE(d3d::g_own_constants);
  EXPECT_EQ(state().viewport.width, 640u);
  EXPECT_EQ(state().viewport.height, 480u);
  EXPECT_EQ(state().render_states[139], 0x1B02u);
  EXPECT_EQ(guest::Read32(0xFA6C0), 0u);
  EXPECT_EQ(guest::Read32(0xFA6C4), 0u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags) & 0x2000, 0x2000u);

  const Vec4 zero{0, 0, 0, 0}, seven{7, 7, 7, 7};
  const Vec4 rows[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_EQ(Constant(30), zero);
  EXPECT_EQ(Constant(33), (Vec4{0, 0, 1, 50}));
  for (uint32_t r = 34; r <= 63; ++r) EXPECT_EQ(Constant(r), zero) << r;
  for (uint32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(Constant(75 + r), rows[r]);
    EXPECT_EQ(Constant(156 + r), rows[r]);
  }
  for (uint32_t r = 79; r <= 82; ++r) EXPECT_EQ(Constant(r), zero) << r;
  EXPECT_EQ(Constant(92), (Vec4{2, 2, 2, 2}));
  EXPECT_EQ(Constant(95), (Vec4{0, 0, 0, 2}));
  // Eight groups of three rows fill 160 to 183: register 163 gives (163 - 160) % 3 = 0 and starts
  // again with row 0. Row 3 does not occur here, unlike in the four-row matrices at 75 and 156.
  for (uint32_t r = 160; r < 184; ++r) EXPECT_EQ(Constant(r), rows[(r - 160) % 3]) << r;
  EXPECT_EQ(Constant(184), seven);  // the projection comes with the first view
  EXPECT_EQ(Constant(188), (Vec4{640 * kHalfValue, -480 * kHalfValue, 16777215.0f, 1}));
  EXPECT_EQ(Constant(189), (Vec4{320 + kBiasValue, 240 + kBiasValue, 0, 0}));
  EXPECT_EQ(Constant(190), zero);
  EXPECT_EQ(Constant(191), (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(Constant(29), seven);

  // The tail call into the library's push-buffer maintenance.
  const auto tail = CallsTo(kPushMaintain);
  ASSERT_EQ(tail.size(), 1u);
  EXPECT_EQ(tail[0].ecx, d3d::guest_data::kDevice);
}

TEST_F(VertexShadersTest, SelectionByIndexAndPastTheTable) {
  WriteSources();
  guest::Write32(d3d::guest_data::kDevicePointer, d3d::guest_data::kDevice);
  CallCdecl(sub_000DCE50);
  CallCdecl(sub_000DCE30, {0});
  EXPECT_EQ(state().vs_handle, Handle(0));
  CallCdecl(sub_000DCE30, {68});
  EXPECT_EQ(state().vs_handle, Handle(68));
  EXPECT_EQ(state().vs->type, 69u);
  // Index 69 is one past the last entry, and 0xFFFFFFFF would slip through a signed compare. Both
  // leave shader 68 selected, and the second refusal adds no log line.
  CallCdecl(sub_000DCE30, {69});
  CallCdecl(sub_000DCE30, {0xFFFFFFFF});
  EXPECT_EQ(state().vs_handle, Handle(68));
  const std::string log = harness::LogText();
  const auto first = log.find("vertex shaders: index 69 is past the table");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("vertex shaders: index", first + 1), std::string::npos);
}

TEST_F(VertexShadersTest, ClearingLeavesTheColourCacheForTheNextPartialUpdate) {
  WriteTable(0x35920, {0x35780, 0x357A0, 0x357C0, 0x357E0, 0x35800, 0x35820});
  CallCdecl(sub_00035750, {2, 0xFFFFFFFF});
  const uint32_t filled = Vec(3, 3, 3, 3);
  // The routine adds 96 to the register number, so -62 reaches register 34.
  CallCdecl(sub_00035670, {filled, static_cast<uint32_t>(34 - 96), 0});
  CallCdecl(sub_000DC940);
  EXPECT_EQ(Constant(79), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(Constant(34), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(guest::ReadF32(kColourCache), 255 * kByteToUnitValue);
  // Register 79 was just cleared, so the three 255 parts can come only from the cache; had the
  // clear wiped that too, zeros would go out here.
  CallCdecl(sub_00035750, {1, 0});  // alpha only: the cached colour goes out whole
  EXPECT_EQ(Constant(79),
            (Vec4{255 * kByteToUnitValue, 255 * kByteToUnitValue, 255 * kByteToUnitValue, 0}));
}

TEST_F(VertexShadersTest, ViewportConstantsConvertNegativeIntegersUnsigned) {
  const uint32_t v = Data(16);
  WriteTable(v, {0xFFFFFFFE, 8, 100, 50});
  CallCdecl(sub_000DCD60, {v, guest::F(65535.0f), guest::F(1.0f), guest::F(2.0f)});
  EXPECT_EQ(Constant(188), (Vec4{50, -25, 65535, 1}));
  // 0xFFFFFFFE counts as 4294967294, not -2. The sum is formed in double and rounded once, since
  // floats of this size lie hundreds apart and adding the small terms one by one in float could
  // lose them.
  const float x = static_cast<float>(4294967294.0 + 50 + 1 + kBiasValue);
  EXPECT_EQ(Constant(189), (Vec4{x, 8 + 25 + 2 + kBiasValue, 0, 0}));
}

}  // namespace
