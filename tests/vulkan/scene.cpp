/*
 * Prepares a fixed set of draws in guest memory and replays them into a backend. MakeScene copies
 * one base state per draw, gives the copy its own vertices and its texture, lighting or combiner
 * setup, and stores it beside its primitive type and vertex count. DrawScene clears, then walks
 * both lists by the same index, so they must stay equally long and in order. The states refer to
 * guest memory, which has to stay in place as long as the scene is drawn.
 */
#include "tests/vulkan/scene.h"

#include <memory>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/dirty/dirty.h"

namespace vulkan_test {
namespace {

constexpr unsigned kRsLighting = 102, kRsAmbient = 115;
// Register-combiner words of the pixel-shader definition.
constexpr int kDefAlphaIn = 0, kDefAlphaOut = 26, kDefRgbIn = 34, kDefRgbOut = 45, kDefControl = 53;
constexpr uint32_t kRegV0 = 4, kRegC0 = 1, kRegR0 = 12, kAlphaBit = 0x10, kInvert = 1 << 5;

gpu::Matrix Identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

}  // namespace

Scene MakeScene(GuestHeap& heap) {
  Scene s;
  s.target = LinearSurface(heap, 640, 480);
  s.depth = LinearSurface(heap, 640, 480, 0x2E);
  s.cpu_front = LinearSurface(heap, 320, 240);
  // Red rises from left to right and green from top to bottom, both from 0 to 255: x = 319, y = 0
  // gives 0xFFFF0060. A row is 320 * 4 = 1280 bytes.
  for (uint32_t y = 0; y < 240; ++y)
    for (uint32_t x = 0; x < 320; ++x)
      guest::Write32(s.cpu_front.data + y * 1280 + 4 * x,
                     0xFF000000u | (x * 255 / 319) << 16 | (y * 255 / 239) << 8 | 0x60);
  gpu::MarkDirty(s.cpu_front.resource);
  s.base = BaseState(s.target, s.depth);
  const gpu::State& base = s.base;
  const Scene& scene = s;
  auto add = [&s](const gpu::State& state, unsigned type, unsigned count) {
    s.draws.push_back(state);
    s.primitives.emplace_back(type, count);
  };

  gpu::State swizzled = base;
  ScreenQuad(swizzled, heap, 40, 40, 160, 160, 0xFFFFFFFF);
  ModulateStage0(swizzled, SwizzledChecker(heap));
  add(swizzled, gpu::kTriangleStrip, 4);

  gpu::State dxt = base;
  ScreenQuad(dxt, heap, 240, 40, 160, 160, 0xFFFFFFFF);
  ModulateStage0(dxt, Dxt1Blocks(heap));
  add(dxt, gpu::kTriangleStrip, 4);

  gpu::State palette = base;
  // The one quad with a tinted vertex colour: red and blue are 0xC0 instead of 0xFF.
  ScreenQuad(palette, heap, 440, 40, 160, 160, 0xFFC0FFC0);
  ModulateStage0(palette, P8Stripes(heap), Palette(heap, 11));
  add(palette, gpu::kTriangleStrip, 4);

  gpu::State lit = base;
  lit.vs_handle = kFvfXyz | kFvfNormal;
  BindVertices(lit, heap,
               {-0.9f, -0.1f, 0.5f, 0, 0, -1,  //
                -0.6f, -0.8f, 0.5f, 0, 0, -1,  //
                -0.3f, -0.1f, 0.5f, 0, 0, -1},
               24);
  // With identity matrices the positions are already clip coordinates: across a viewport 640 wide,
  // x = -0.9 lands at (-0.9 + 1) / 2 * 640 = 32.
  lit.transforms[gpu::kWorldTransform0] = Identity();
  lit.transforms[gpu::kViewTransform] = Identity();
  lit.transforms[gpu::kProjectionTransform] = Identity();
  lit.render_states[kRsLighting] = 1;
  lit.render_states[kRsAmbient] = 0xFF202020;
  lit.light_mask = 1;
  lit.lights[0].type = 3;
  lit.lights[0].diffuse = {1.0f, 0.6f, 0.2f, 1.0f};
  // Points straight against the vertex normals (0, 0, -1), so the diffuse term is at its full
  // strength.
  lit.lights[0].direction = {0.0f, 0.0f, 1.0f};
  lit.material.diffuse = {1, 1, 1, 1};
  lit.material.ambient = {1, 1, 1, 1};
  add(lit, gpu::kTriangles, 3);

  gpu::State combiner = base;
  combiner.vs_handle = kFvfXyzRhw | kFvfDiffuse;
  BindVertices(combiner, heap, {240, 260, 0.5f, 1, 0, 400, 260, 0.5f, 1, 0,  //
                                240, 420, 0.5f, 1, 0, 400, 420, 0.5f, 1, 0},
               20);
  const uint32_t colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // The vertices are given as floats, so the packed colours are written over the zeros afterwards.
  // Each follows four floats in a 20-byte vertex: for v = 2 at 20 * 2 + 16 = 56.
  for (int v = 0; v < 4; ++v)
    guest::Write32(guest::Read32(combiner.streams[0].buffer + 4) + 20 * v + 16, colors[v]);
  combiner.ps = std::make_shared<gpu::PixelShader>();
  auto& def = combiner.ps->def;
  def[kDefControl] = 1 | 1 << 12;
  def[kDefRgbIn] = kRegV0 << 24 | kRegC0 << 16;                         // v0 * c0
  def[kDefRgbOut] = kRegR0 << 4;                                        // A*B to r0
  // Register 0 inverted supplies the factor 1.
  def[kDefAlphaIn] = (kRegV0 | kAlphaBit) << 24 | (0 | kInvert) << 16;  // v0.a * 1
  def[kDefAlphaOut] = kRegR0 << 4;
  combiner.Method(0xA60) = 0xFF80FF40;
  add(combiner, gpu::kTriangleStrip, 4);

  // The target itself as a texture of the quad drawn into it.
  gpu::State own = base;
  // A second header over the target's own memory, so the texture and the render target share one
  // address.
  const gpu::Surface view = LinearSurface(heap, 640, 480, 0x12, scene.target.data);
  ScreenQuad(own, heap, 440, 260, 160, 120, 0xFFFFFFFF, 640, 480);
  ModulateStage0(own, view.resource);
  add(own, gpu::kTriangleStrip, 4);
  return s;
}

void DrawScene(gpu::Backend& r, const Scene& scene) {
  r.Clear(scene.base, 0, nullptr, 0xF3, 0xFF203040, 1.0f, 0);
  // The order matters: the last draw samples the target that the earlier ones have drawn into.
  for (size_t i = 0; i < scene.draws.size(); ++i)
    r.Draw(scene.draws[i], scene.primitives[i].first, 0, scene.primitives[i].second, nullptr);
}

}  // namespace vulkan_test
