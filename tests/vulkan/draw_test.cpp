#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "tests/vulkan/renderer_fixture.h"
#include "tests/vulkan/scene.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;

class Draws : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    r_ = Make(Offscreen());
    scene_ = MakeScene(*heap_);
  }
  void TearDown() override {
    r_.reset();
    RendererTest::TearDown();
  }
  gpu::State Quad(float x, uint32_t argb) {
    gpu::State s = scene_.base;
    ScreenQuad(s, *heap_, x, 10, 50, 50, argb);
    return s;
  }

  std::unique_ptr<VulkanBackend> r_;
  Scene scene_;
};

TEST_F(Draws, OneFramebufferKeepsOneRenderPass) {
  const gpu::State a = Quad(10, 0xFFFF0000), b = Quad(70, 0xFF00FF00);
  CallCounter<&gpu::vulkan::vkCmdBeginRenderPass> begins;
  r_->Draw(a, gpu::kTriangleStrip, 0, 4, nullptr);
  r_->Draw(b, gpu::kTriangleStrip, 0, 4, nullptr);
  r_->Draw(a, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(begins.calls(), 1u);
  // A texture upload in between ends the pass.
  r_->Draw(scene_.draws[0], gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(begins.calls(), 2u);
  r_->Present(scene_.target);
}

// The commands of each kind that draws recorded between two readings of the
// counters: pipeline, set, viewport, scissor, blend constants, stencil
// reference, vertex buffers, index buffer, draw.
using Commands = std::array<uint64_t, 9>;
Commands Recorded(const Counters& from, const Counters& to) {
  return {to.pipeline_binds - from.pipeline_binds,
          to.set_binds - from.set_binds,
          to.viewports - from.viewports,
          to.scissors - from.scissors,
          to.blend_constants - from.blend_constants,
          to.stencil_references - from.stencil_references,
          to.vertex_binds - from.vertex_binds,
          to.index_binds - from.index_binds,
          to.draw_calls - from.draw_calls};
}

TEST_F(Draws, ADrawRecordsOnlyTheStateThatChanged) {
  gpu::State a = Quad(10, 0xFFFF0000);
  // Two textures of one format: the same shaders and pipeline, other sets.
  gpu::State red = a, green = a;
  ModulateStage0(red, LinearSurface(*heap_, 16, 16).resource);
  ModulateStage0(green, LinearSurface(*heap_, 16, 16).resource);
  r_->Draw(red, gpu::kTriangleStrip, 0, 4, nullptr);  // both uploads come first
  r_->Draw(green, gpu::kTriangleStrip, 0, 4, nullptr);
  ASSERT_EQ(r_->counters().texture_uploads, 2u);
  r_->Present(scene_.target);

  Counters before = r_->counters();
  auto draw = [&](const gpu::State& s) {
    before = r_->counters();
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    return Recorded(before, r_->counters());
  };
  // The first draw of a command buffer records everything.
  EXPECT_EQ(draw(a), (Commands{1, 1, 1, 1, 1, 1, 1, 0, 1}));
  // Unchanged state, even with other vertex bytes: the draw alone.
  EXPECT_EQ(draw(a), (Commands{0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(draw(Quad(70, 0xFF00FF00)), (Commands{0, 0, 0, 0, 0, 0, 0, 0, 1}));
  // Only the texture changes: the set and the draw.
  EXPECT_EQ(draw(red), (Commands{1, 1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(draw(green), (Commands{0, 1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(draw(green), (Commands{0, 0, 0, 0, 0, 0, 0, 0, 1}));
  // One dynamic state at a time.
  gpu::State s = green;
  s.Method(0x368) = 0x42;  // stencil reference
  EXPECT_EQ(draw(s), (Commands{0, 0, 0, 0, 0, 1, 0, 0, 1}));
  s.Method(0x34C) = 0x80402010;  // blend colour
  EXPECT_EQ(draw(s), (Commands{0, 0, 0, 0, 1, 0, 0, 0, 1}));
  s.scissor_count = 1;
  s.scissors[0] = {0, 0, 320, 240};
  EXPECT_EQ(draw(s), (Commands{0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // A texture upload ends the render pass; the next pass starts from nothing.
  gpu::State fresh = s;
  ModulateStage0(fresh, LinearSurface(*heap_, 16, 16).resource);
  EXPECT_EQ(draw(fresh), (Commands{1, 1, 1, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(r_->counters().texture_uploads, 3u);
  r_->Present(scene_.target);
  // So does a new command buffer.
  EXPECT_EQ(draw(s), (Commands{1, 1, 1, 1, 1, 1, 1, 0, 1}));
  r_->Present(scene_.target);
}

TEST_F(Draws, IdenticalDrawsUploadTheirConstantsOnce) {
  gpu::State a = Quad(10, 0xFFFF0000);
  r_->Draw(a, gpu::kTriangleStrip, 0, 4, nullptr);
  r_->Draw(a, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().constant_uploads, 2u);  // the vertex and the draw constants
  a.render_states[148] = 0xFF808080;               // the texture factor is a draw constant
  r_->Draw(a, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().constant_uploads, 3u);
  r_->Present(scene_.target);
  // A new frame uploads again: the old bytes belong to another frame.
  r_->Draw(a, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().constant_uploads, 5u);
  r_->Present(scene_.target);
}

TEST_F(Draws, WidescreenNarrowsOnlyTransformedVertices) {
  const gpu::State& pretransformed = scene_.draws[0];
  const gpu::State& lit = scene_.draws[3];
  r_->Draw(pretransformed, gpu::kTriangleStrip, 0, 4, nullptr);
  r_->Draw(lit, gpu::kTriangles, 0, 3, nullptr);
  const uint64_t narrow = r_->counters().compiles;
  app::Get().width = 1920;
  app::Get().height = 1080;
  r_->Draw(pretransformed, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().compiles, narrow);
  r_->Draw(lit, gpu::kTriangles, 0, 3, nullptr);
  EXPECT_EQ(r_->counters().compiles, narrow + 1);  // the lit vertex shader's wide variant
  r_->Present(scene_.target);
}

// A draw takes the previous draw's plan only while nothing the plan was made
// from has changed: each case changes one thing of a steady textured quad
// in place and draws it again.
TEST_F(Draws, TheLastPlanIsReusedOnlyWhileWhatItWasMadeFromStands) {
  // Each case has textures of its own, all uploaded before the steady draws
  // (an upload would end the render pass).
  gpu::Surface texture, same_kind, wider;
  struct Case {
    const char* what;
    std::function<void(gpu::State&)> change;
    bool reused;
    Commands recorded;  // as Recorded() counts them
  };
  const Case cases[] = {
      {"nothing", [](gpu::State&) {}, true, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"other vertex bytes",
       [&](gpu::State& s) { ScreenQuad(s, *heap_, 70, 10, 50, 50, 0xFF00FF00); },
       true,
       {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"vertex constants",
       [](gpu::State& s) {
         s.constants[0] = {1, 2, 3, 4};
         ++s.constants_epoch;
       },
       true,
       {0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"another texture of the same kind",
       [&](gpu::State& s) { s.textures[0] = same_kind.resource; },
       true,
       {0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"the texture's header, rewritten in place",
       [&](gpu::State& s) { guest::Write32(s.textures[0] + 4, same_kind.data); },
       true,
       {0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"the texture's size",
       [&](gpu::State& s) { s.textures[0] = wider.resource; },
       false,
       {0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"the texture factor",
       [](gpu::State& s) { s.render_states[148] = 0xFF808080; },
       false,
       {0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"the blend colour",
       [](gpu::State& s) { s.Method(0x34C) = 0x80402010; },
       false,
       {0, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"the viewport",
       [](gpu::State& s) { s.viewport.width = 320; },
       false,
       {0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"a light",
       [](gpu::State& s) { s.lights[0].diffuse[1] = 0.5f; },
       false,
       {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"the pixel shader",
       [](gpu::State& s) { s.ps = std::make_shared<gpu::PixelShader>(); },
       false,
       {1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"the target's header, rewritten in place",
       [](gpu::State& s) { guest::Write32(s.render_target.resource + 16, 0); },
       false,
       {1, 1, 1, 1, 1, 1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    texture = LinearSurface(*heap_, 16, 16);
    same_kind = LinearSurface(*heap_, 16, 16);
    wider = LinearSurface(*heap_, 32, 16);
    gpu::State s = Quad(10, 0xFFFF0000);
    s.render_target = LinearSurface(*heap_, 640, 480);
    for (const gpu::Surface& t : {same_kind, wider, texture}) {
      ModulateStage0(s, t.resource);
      r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    }
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    const Counters before = r_->counters();
    c.change(s);
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    const Counters after = r_->counters();
    EXPECT_EQ(after.reused_plans - before.reused_plans, c.reused ? 1u : 0u);
    EXPECT_EQ(Recorded(before, after), c.recorded);
    r_->Present(scene_.target);
  }
}

// Whatever else the renderer does between two draws, and a texture it must
// look at every time, leave the next draw to be worked out in full.
TEST_F(Draws, OtherWorkAndPalettesKeepNoPlan) {
  const gpu::State s = Quad(10, 0xFFFF0000);
  const std::pair<const char*, std::function<void()>> between[] = {
      {"a clear", [&] { r_->Clear(s, 0, nullptr, 0xF0, 0, 1, 0); }},
      {"a present", [&] { r_->Present(scene_.target); }},
      {"a copy", [&] { r_->Copy(scene_.cpu_front, scene_.cpu_front, 0, 0, 0); }},
      {"a wait", [&] { r_->Sync(0, 0); }},
  };
  for (const auto& [what, work] : between) {
    SCOPED_TRACE(what);
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    work();
    const uint64_t reused = r_->counters().reused_plans;
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    EXPECT_EQ(r_->counters().reused_plans, reused);
  }
  gpu::State paletted = s;
  ModulateStage0(paletted, P8Stripes(*heap_), Palette(*heap_, 3));
  r_->Draw(paletted, gpu::kTriangleStrip, 0, 4, nullptr);
  const uint64_t reused = r_->counters().reused_plans;
  r_->Draw(paletted, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().reused_plans, reused);
  r_->Present(scene_.target);
}

TEST_F(Draws, AfterWarmUpAFrameMakesNoVulkanObject) {
  for (int frame = 0; frame < 4; ++frame) {
    DrawScene(*r_, scene_);
    r_->Present(scene_.target);
    r_->Present(scene_.cpu_front);
  }
  CallCounter<&gpu::vulkan::vkCreateImage> images;
  CallCounter<&gpu::vulkan::vkCreateImageView> views;
  CallCounter<&gpu::vulkan::vkCreateBuffer> buffers;
  CallCounter<&gpu::vulkan::vkAllocateMemory> memory;
  CallCounter<&gpu::vulkan::vkCreateFramebuffer> framebuffers;
  CallCounter<&gpu::vulkan::vkCreateGraphicsPipelines> pipelines;
  CallCounter<&gpu::vulkan::vkAllocateDescriptorSets> sets;
  CallCounter<&gpu::vulkan::vkCreateSampler> samplers;
  CallCounter<&gpu::vulkan::vkCreateShaderModule> modules;
  DrawScene(*r_, scene_);
  r_->Present(scene_.target);
  r_->Present(scene_.cpu_front);
  EXPECT_EQ(images.calls() + views.calls() + buffers.calls() + memory.calls() +
                framebuffers.calls() + pipelines.calls() + sets.calls() + samplers.calls() +
                modules.calls(),
            0u);
}

TEST_F(Draws, AFullFrameIsSubmittedBeforeItsRegionStartsOver) {
  // 16 MB of texels, uploaded twice in one frame under two formats.
  GuestHeap big(0x1100000);
  const gpu::Surface texels = LinearSurface(big, 2048, 2048);
  gpu::State s = Quad(10, 0xFFFFFFFF);
  ModulateStage0(s, LinearSurface(*heap_, 2048, 2048, 0x12, texels.data).resource);
  r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().mid_frame_submits, 0u);
  ModulateStage0(s, LinearSurface(*heap_, 2048, 2048, 0x1E, texels.data).resource);
  r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().mid_frame_submits, 1u);
  EXPECT_EQ(r_->counters().texture_uploads, 2u);
  r_->Present(scene_.target);
}

TEST_F(Draws, AFullDescriptorPoolIsResetOnceAfterTheFrameRan) {
  gpu::State s = Quad(10, 0xFFFFFFFF);
  CallCounter<&gpu::vulkan::vkResetDescriptorPool> resets;
  // More distinct sampler pairs than the pool has sets: address modes and
  // filters of stages 0 and 1 make 256 x 256 sampler keys.
  for (uint32_t k = 0; k < 8300; ++k) {
    const uint32_t k0 = k & 0xFF, k1 = (k >> 8) & 0xFF;
    for (int stage = 0; stage < 2; ++stage) {
      const uint32_t key = stage ? k1 : k0;
      auto& ts = s.texture_states[stage];
      ts[0] = key & 7;
      ts[1] = (key >> 3) & 7;
      ts[4] = (key >> 6) & 1 ? 2 : 1;
      ts[3] = (key >> 7) & 1 ? 2 : 1;
    }
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
  }
  EXPECT_EQ(resets.calls(), 1u);
  EXPECT_EQ(r_->counters().mid_frame_submits, 1u);
  EXPECT_EQ(harness::LogText().find("vkAllocateDescriptorSets failed"), std::string::npos);
  r_->Present(scene_.target);
}

TEST_F(Draws, AnUploadOverAThirdIsRefused) {
  GuestHeap big(0x1A00000);
  const gpu::Surface texels = LinearSurface(big, 4096, 1600);  // 25 MB
  gpu::State s = Quad(10, 0xFFFFFFFF);
  ModulateStage0(s, texels.resource);
  r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
  EXPECT_EQ(r_->counters().texture_uploads, 0u);
  EXPECT_NE(harness::LogText().find("over a frame's third; refused"), std::string::npos);
  r_->Present(scene_.target);
}

// A point list draws with a vertex shader that writes the point size (the
// validation layer, on in every test here, reports one that does not), from
// the point-size render state, one pixel where the state is unset.
TEST_F(Draws, PointsAreDrawnWithThePointSizeState) {
  const struct {
    float size;  // 0: the state never set
    bool reaches;
  } cases[] = {{0.0f, false}, {8.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    gpu::State s = Quad(100, 0xFFFFFFFF);
    std::memcpy(&s.render_states[kRsPointSize], &c.size, 4);
    r_->Clear(s, 0, nullptr, 0xF3, 0xFF000000, 1.0f, 0);
    r_->Draw(s, gpu::kPoints, 0, 4, nullptr);
    const Picture p = PresentAndRead(*r_, scene_.target);
    // The 640x480 guest picture fills the 1280x720 window's height.
    ASSERT_EQ(p.width, 1280u);
    ASSERT_EQ(p.height, 720u);
    const auto lit = [&](uint32_t x, uint32_t y) {
      return Pixel(p, 160 + 3 * x / 2, 3 * y / 2) != 0xFF000000u;
    };
    // Three guest pixels from the corner at (100, 10): inside an 8-pixel point.
    EXPECT_EQ(lit(103, 13), c.reaches);
    EXPECT_EQ(lit(97, 7), c.reaches);
    EXPECT_FALSE(lit(107, 10));  // past its edge
  }
}

}  // namespace
}  // namespace vulkan_test
