/*
 * Checks the captured state itself, its start values and method addressing, then the surface and
 * viewport code that fills parts of it. Setting a viewport stores it, picks a depth scale from the
 * bound depth surface's format and, unless the game owns the constants, writes a scale to constant
 * 58 and an offset to constant 59. The tests therefore set the depth surface, screen offset and
 * constant mode before the viewport.
 */
#include <algorithm>

#include "tests/gpu-state/d3d_fixture.h"

D3D_HOOK(000EB210);  // set viewport
D3D_HOOK(000EB8D0);  // set screen-space offset
D3D_HOOK(000EC530);  // set shader constant mode

namespace d3dtest {
namespace {

// Compares raw bytes, so a float of -0.0 would count as non-zero.
template <class T>
bool AllZero(const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  return std::all_of(bytes, bytes + sizeof(T), [](unsigned char b) { return b == 0; });
}

// 16777215 is 2^24 - 1, the full range of a 24-bit depth buffer.
TEST(CapturedState, DefaultIsZeroExceptViewportEpochAndDepthScale) {
  const gpu::State s;
  EXPECT_EQ(s.viewport.x, 0u);
  EXPECT_EQ(s.viewport.y, 0u);
  EXPECT_EQ(s.viewport.width, 640u);
  EXPECT_EQ(s.viewport.height, 480u);
  EXPECT_EQ(s.viewport.min_z, 0.0f);
  EXPECT_EQ(s.viewport.max_z, 1.0f);
  EXPECT_EQ(s.constants_epoch, 1u);
  EXPECT_EQ(s.z_scale, 16777215.0f);
  EXPECT_FALSE(s.vs);
  EXPECT_FALSE(s.ps);
  EXPECT_TRUE(AllZero(s.methods));
  EXPECT_TRUE(AllZero(s.render_states));
  EXPECT_TRUE(AllZero(s.texture_states));
  EXPECT_TRUE(AllZero(s.textures));
  EXPECT_TRUE(AllZero(s.palettes));
  EXPECT_TRUE(AllZero(s.streams));
  EXPECT_EQ(s.index_buffer | s.index_data | s.base_vertex | s.vs_handle, 0u);
  EXPECT_TRUE(AllZero(s.constants));
  EXPECT_TRUE(AllZero(s.ps_constants));
  EXPECT_TRUE(AllZero(s.render_target));
  EXPECT_TRUE(AllZero(s.depth_surface));
  EXPECT_EQ(s.scissor_count, 0u);
  EXPECT_TRUE(AllZero(s.scissors));
  EXPECT_TRUE(AllZero(s.transforms));
  EXPECT_TRUE(AllZero(s.material));
  EXPECT_TRUE(AllZero(s.lights));
  EXPECT_EQ(s.light_mask, 0u);
  EXPECT_TRUE(AllZero(s.screen_offset));
}

// Both numbers reduce to 0x30C under the mask 0x1FFC, so the write and the read meet in one word.
TEST(CapturedState, MethodMirrorIsAddressedByMethodNumber) {
  gpu::State s;
  s.Method(0x30F) = 7;  // the two low bits do not count
  EXPECT_EQ(s.methods[0x30C / 4], 7u);
  EXPECT_EQ(s.Method(0x230C), 7u);  // nor do bits above 0x1FFC
}

using SurfaceReference = D3dTest;

// The third word, 7, has no place in a surface. A header at 0xFFFFFFF0 has only 16 of its 20 bytes
// left before 4 GB and gives an empty surface, like address 0.
TEST_F(SurfaceReference, FilledFromTheResourceHeader) {
  const uint32_t header = Data(20);
  WriteTable(header, {0x40001, 0x00123000, 7, 0x3000, 0x13F27F});
  const gpu::Surface s = d3d::SurfaceOf(header);
  EXPECT_EQ(s.resource, header);
  EXPECT_EQ(s.data, 0x00123000u);  // as stored, not converted
  EXPECT_EQ(s.format, 0x3000u);
  EXPECT_EQ(s.size, 0x13F27Fu);
  EXPECT_TRUE(AllZero(d3d::SurfaceOf(0)));
  EXPECT_TRUE(AllZero(d3d::SurfaceOf(0xFFFFFFF0)));
}

class ViewportConstants : public D3dTest {
 protected:
  uint32_t Viewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h, float min_z, float max_z) {
    const uint32_t at = Data(24);
    WriteTable(at, {x, y, w, h, guest::F(min_z), guest::F(max_z)});
    return at;
  }
  gpu::Viewport GuestViewport() { return guest::Read<gpu::Viewport>(0xFB280); }
};

// Constant 58 is half the width, minus half the height and the scaled depth range; 59 is the
// viewport's centre and scaled near depth. 640 by 480 gives 320, -240 and 320, 240.
TEST_F(ViewportConstants, SixteenBitDepthScalesByItsRange) {
  state().depth_surface = d3d::SurfaceOf(MakeResource(0x1000, 0x3000));
  state().scissor_count = 3;
  const uint64_t epoch = state().constants_epoch;
  CallStdcall(&sub_000EB210, {Viewport(0, 0, 640, 480, 0.0f, 1.0f)});
  EXPECT_EQ(state().constants[58], (gpu::Vec4{320, -240, 65535, 0}));
  EXPECT_EQ(state().constants[59], (gpu::Vec4{320, 240, 0, 0}));
  EXPECT_EQ(state().z_scale, 65535.0f);
  EXPECT_GT(state().constants_epoch, epoch);
  EXPECT_EQ(state().scissor_count, 0u);
  EXPECT_EQ(GuestViewport().width, 640u);
  EXPECT_EQ(GuestViewport().max_z, 1.0f);
}

TEST_F(ViewportConstants, NoDepthSurfaceScalesAsTwentyFourBitAndOffsetsMove) {
  CallStdcall(&sub_000EB8D0, {guest::F(0.5f), guest::F(-1.0f)});
  CallStdcall(&sub_000EB210, {Viewport(10, 20, 100, 50, 0.25f, 0.75f)});
  EXPECT_EQ(state().z_scale, 16777215.0f);
  EXPECT_EQ(state().constants[58], (gpu::Vec4{50, -25, 0.5f * 16777215.0f, 0}));
  EXPECT_EQ(state().constants[59], (gpu::Vec4{60.5f, 44, 0.25f * 16777215.0f, 0}));
  EXPECT_EQ(state().screen_offset, (std::array<float, 2>{0.5f, -1.0f}));
}

// While the game owns the constants, a new viewport still updates the stored viewport, depth scale
// and guest copy, but not constant 58 or the epoch. Mode 0 then recomputes from the latest
// viewport: 320 / 2 = 160 and -240 / 2 = -120.
TEST_F(ViewportConstants, GameOwnedConstantsStayUntouched) {
  state().depth_surface = d3d::SurfaceOf(MakeResource(0x1000, 0x2C00));
  CallStdcall(&sub_000EC530, {0x10});
  ASSERT_TRUE(d3d::g_own_constants);
  state().constants[58] = {1, 2, 3, 4};
  const uint64_t epoch = state().constants_epoch;
  CallStdcall(&sub_000EB210, {Viewport(0, 0, 320, 240, 0.0f, 1.0f)});
  EXPECT_EQ(state().constants[58], (gpu::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(state().constants_epoch, epoch);
  EXPECT_EQ(state().viewport.width, 320u);
  EXPECT_EQ(state().z_scale, 65535.0f);
  EXPECT_EQ(GuestViewport().width, 320u);

  CallStdcall(&sub_000EC530, {0});  // handing them back recomputes them
  EXPECT_FALSE(d3d::g_own_constants);
  EXPECT_EQ(state().constants[58], (gpu::Vec4{160, -120, 65535, 0}));
}

}  // namespace
}  // namespace d3dtest
