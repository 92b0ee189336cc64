// The defaults a new device starts from, and a texture's life through the
// library's own reference counting: device creation, the default-state
// routine, the add-reference and release routines and the texture routines
// all run as the program runs them, with nothing faked.
#include "runtime/hle/d3d8/library_internals.h"
#include "runtime/hle/d3d8/resource_hooks.h"
#include "runtime/hle/d3d8/texture_standins.h"
#include "runtime/kernel/memory.h"
#include "tests/gpu-frame/frame_fixture.h"

namespace frametest {
namespace {

using namespace d3d::guest_data;

constexpr uint32_t kDepthFormat = 0x2A;
constexpr uint32_t kLinearA8R8G8B8 = 0x12, kTextureType = 3;

uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

using DeviceDefaults = FrameTest;

TEST_F(DeviceDefaults, ChipMethodsHoldTheInterfaceDefaults) {
  CreateDevice(640, 480, 1, 1, kDepthFormat);
  const struct {
    uint32_t method, value;
    const char* what;
  } kCases[] = {
      {0x300, 0, "alpha test off"},
      {0x304, 0, "blending off"},
      {0x30C, 1, "depth test on with a depth buffer"},
      {0x33C, 0x207, "alpha comparison always"},
      {0x344, 1, "source factor one"},
      {0x348, 0, "destination factor zero"},
      {0x350, 0x8006, "blend equation add"},
      {0x354, 0x203, "depth comparison less or equal"},
      {0x358, 0x01010101, "all channels written"},
      {0x35C, 1, "depth written"},
      {0x360, 0xFFFFFFFF, "stencil write mask"},
      {0x364, 0x207, "stencil comparison always"},
      {0x36C, 0xFFFFFFFF, "stencil read mask"},
      {0x370, 0, "stencil test off"},
      {0x374, 0x1E00, "stencil depth-fail keeps"},
      {0x378, 0x1E00, "stencil pass keeps"},
      {0x37C, 0x1D01, "smooth shading"},
  };
  for (const auto& c : kCases) EXPECT_EQ(state().Method(c.method), c.value) << c.what;
}

TEST_F(DeviceDefaults, IndexedRenderStatesReachTheStateAndTheShadow) {
  // A value from an earlier device, which the defaults must replace.
  guest::Write32(RenderShadow(102), 0);
  CreateDevice(640, 480, 1, 1, kDepthFormat);
  const struct {
    uint32_t index, value;
    const char* what;
  } kCases[] = {
      {92, 0, "fog off"},
      {95, Bits(1.0f), "fog end"},
      {96, Bits(1.0f), "fog density"},
      {102, 1, "lighting on"},
      {104, 1, "local viewer"},
      {105, 1, "colour from the vertex"},
      {110, 2, "specular from the second colour"},
      {111, 1, "diffuse from the first colour"},
      {139, 0x1B02, "solid fill"},
      {143, 1, "depth test on"},
      {144, 0, "stencil test off"},
      {145, 0x1E00, "stencil fail keeps"},
      {147, 0x901, "counter-clockwise faces culled"},
      {148, 0xFFFFFFFF, "opaque white texture factor"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(state().render_states[c.index], c.value) << c.what;
    EXPECT_EQ(guest::Read32(RenderShadow(c.index)), c.value) << c.what;
  }
}

TEST_F(DeviceDefaults, DepthTestFollowsTheDepthBuffer) {
  CreateDevice();
  EXPECT_EQ(state().Method(0x30C), 0u);
  EXPECT_EQ(state().render_states[143], 0u);
  EXPECT_EQ(state().Method(0x35C), 1u) << "writes stay on, as documented";
}

// The simple states reach the mirror through the library's own table of
// methods, so their shadow words hold the defaults too; a state whose method
// has no default here is left as it was.
TEST_F(DeviceDefaults, SimpleStatesFollowTheLibraryMethodTable) {
  guest::Write32(kRenderStateMethods + 4 * 7, 0x40000 | 0x30C);
  guest::Write32(kRenderStateMethods + 4 * 23, 0x354);
  guest::Write32(kRenderStateMethods + 4 * 40, 0x358);
  guest::Write32(kRenderStateMethods + 4 * 41, 0x310);
  guest::Write32(RenderShadow(41), 0x77);
  CreateDevice(640, 480, 1, 1, kDepthFormat);
  EXPECT_EQ(guest::Read32(RenderShadow(7)), 1u);
  EXPECT_EQ(guest::Read32(RenderShadow(23)), 0x203u);
  EXPECT_EQ(guest::Read32(RenderShadow(40)), 0x01010101u);
  EXPECT_EQ(guest::Read32(RenderShadow(41)), 0x77u);
  EXPECT_EQ(state().Method(0x310), 0u);
  for (uint32_t i : {7u, 23u, 40u, 41u}) guest::Write32(kRenderStateMethods + 4 * i, 0);
  guest::Write32(RenderShadow(41), 0);
}

TEST_F(DeviceDefaults, StageZeroModulatesAndTheOthersAreOff) {
  CreateDevice();
  for (uint32_t s = 0; s < 4; ++s) {
    const auto& t = state().texture_states[s];
    SCOPED_TRACE(s);
    EXPECT_EQ(t[12], s == 0 ? 4u : 1u);  // colour: modulate, else disabled
    EXPECT_EQ(t[16], s == 0 ? 2u : 1u);  // alpha: the first argument, else disabled
    EXPECT_EQ(t[14], 2u);                // texel
    EXPECT_EQ(t[15], 1u);                // current
    EXPECT_EQ(t[18], 2u);
    EXPECT_EQ(t[19], 1u);
    EXPECT_EQ(t[20], 1u);
    EXPECT_EQ(t[28], s);  // its own coordinates
    EXPECT_EQ(t[0], 1u);  // wrap
    EXPECT_EQ(t[1], 1u);
    EXPECT_EQ(t[3], 1u);  // point filtering
    EXPECT_EQ(t[4], 1u);
    EXPECT_EQ(t[5], 0u);  // no mip filter
    EXPECT_EQ(t[8], 1u);
    EXPECT_EQ(guest::Read32(StageShadow(s, 12)), t[12]);
    EXPECT_EQ(guest::Read32(StageShadow(s, 28)), s);
  }
}

TEST_F(DeviceDefaults, TransformsAreIdentityTexturesUnboundOffsetZero) {
  CreateDevice(640, 480);
  for (uint32_t slot : {2u, 3u, 16u, 19u, 256u, 259u}) {
    for (uint32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(state().transforms[slot][i], i % 5 == 0 ? 1.0f : 0.0f)
          << "slot " << slot << " element " << i;
    }
  }
  for (uint32_t type = 0; type < 10; ++type) {
    EXPECT_EQ(guest::ReadF32(kTransforms + 64 * type), 1.0f);
    EXPECT_EQ(guest::ReadF32(kTransforms + 64 * type + 4), 0.0f);
    EXPECT_EQ(guest::ReadF32(kTransforms + 64 * type + 60), 1.0f);
  }
  for (uint32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(state().textures[s], 0u);
    EXPECT_EQ(guest::Read32(kTextures + 4 * s), 0u);
  }
  EXPECT_EQ(state().screen_offset[0], 0.0f);
  EXPECT_EQ(state().screen_offset[1], 0.0f);
  EXPECT_EQ(state().constants[59][0], 320.0f) << "the viewport offset without a screen offset";
}

// A texture the game makes, binds, releases and unbinds: the binding keeps it
// alive after the game's own release, and the unbinding frees it.
TEST_F(DeviceDefaults, BoundTextureLivesUntilItIsUnbound) {
  CreateDevice();
  const uint32_t texture =
      CallStdcall(&sub_000F0060, {64, 64, 1, 1, 0, kLinearA8R8G8B8, kTextureType});
  ASSERT_NE(texture, 0u);
  const uint32_t texels = mem::VirtualFromPhysical(guest::Read32(texture + 4));
  EXPECT_EQ(References(texture), 1u);

  EXPECT_EQ(CallStdcall(&sub_000EB370, {0, texture}), 0u);
  EXPECT_EQ(References(texture), 2u);
  EXPECT_EQ(state().textures[0], texture);
  CallStdcall(&sub_000ECAD0, {5, 0, 3});  // a draw with it bound
  CallStdcall(&sub_000EB370, {0, texture});
  EXPECT_EQ(References(texture), 2u) << "binding it again holds one reference, not two";

  CallStdcall(&sub_000ED040, {texture});  // the game lets go of it
  EXPECT_EQ(References(texture), 1u);
  EXPECT_NE(mem::AllocationSize(texels), 0u) << "still bound, still there";

  CallStdcall(&sub_000EB370, {0, 0});
  EXPECT_EQ(state().textures[0], 0u);
  EXPECT_FALSE(d3d::FreeMadeTexture(texture)) << "the unbinding freed it already";
  Drain();
}

}  // namespace
}  // namespace frametest
