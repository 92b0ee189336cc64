/*
 * Sets up one renderer and one guest heap for the whole process and gives tests the steps to draw
 * with them and read the result. A test takes a state from DrawState, lets Rectangle or Strip bind
 * four vertices to it, passes it to Draw and reads the pixels through Lock. Vertices must be bound
 * before Draw, which always draws four as a strip.
 */
#include "tests/d3d12/windows/device_fixture.h"

#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <cstring>

#include "runtime/app/native_window.h"
#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/d3d12/create_d3d12.h"
#include "runtime/gpu/formats/texture_desc.h"

namespace d3d12_device_test {

namespace {

constexpr unsigned kFvfXyzRhw = 0x004, kFvfDiffuse = 0x040, kFvfTex1 = 0x100,
                   kFvfTexCoord0Size3 = 1u << 16;
constexpr unsigned kTsColorOp = 12, kTsColorArg1 = 14, kTsAlphaOp = 16, kTsAlphaArg1 = 18;
constexpr unsigned kOpDisable = 1, kOpSelect1 = 2, kArgDiffuse = 0, kArgTexture = 2;

}  // namespace

gpu::Backend* DeviceTest::s_renderer = nullptr;
vulkan_test::GuestHeap* DeviceTest::s_heap = nullptr;

// GoogleTest calls this for each suite, and the early return lets later suites share the first
// one's renderer and heap. Guest memory must be up before its base is read and the heap is made.
void DeviceTest::SetUpTestSuite() {
  if (s_renderer) return;
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplWin32_Init(app::NativeWindow());
  ASSERT_TRUE(mem::Init());
  kernel::g_base = mem::Base();
  app::Get().render_scale = 1;
  s_heap = new vulkan_test::GuestHeap(0x3000000);
  // Ownership passes to the static pointer, so the renderer outlives each suite.
  s_renderer = gpu::CreateD3D12Backend().release();
  ASSERT_TRUE(s_renderer->Init(640, 480));
}

gpu::State DeviceTest::DrawState(const gpu::Surface& target, const gpu::Surface& depth,
                                 uint32_t texture, uint32_t palette) {
  gpu::State s = vulkan_test::BaseState(target, depth);
  auto& ts = s.texture_states[0];
  ts[kTsColorOp] = kOpSelect1;
  ts[kTsColorArg1] = texture ? kArgTexture : kArgDiffuse;
  ts[kTsAlphaOp] = kOpSelect1;
  ts[kTsAlphaArg1] = texture ? kArgTexture : kArgDiffuse;
  // Disabling stage 1 ends the chain, so stage 0's selected argument is the final colour.
  s.texture_states[1][kTsColorOp] = kOpDisable;
  s.textures[0] = texture;
  s.palettes[0] = palette;
  return s;
}

void DeviceTest::Rectangle(gpu::State& state, float x, float y, float width, float height,
                           uint32_t argb, float z, float u0, float v0, float u1, float v1,
                           float w) {
  const Vertex v[4] = {{x, y, z, argb, u0, v0, w},
                       {x + width, y, z, argb, u1, v0, w},
                       {x, y + height, z, argb, u0, v1, w},
                       {x + width, y + height, z, argb, u1, v1, w}};
  // A negative w, the default, means two texture coordinates; 0 already counts as a third.
  Strip(state, v, w >= 0);
}

void DeviceTest::Strip(gpu::State& state, const Vertex (&v)[4], bool three_coordinates) {
  std::vector<float> floats;
  for (const Vertex& p : v) {
    float color;
    // The colour's bits are copied, not converted, because the vertex stream carries it as a
    // packed 32-bit word among floats.
    std::memcpy(&color, &p.argb, 4);
    floats.insert(floats.end(), {p.x, p.y, p.z, 1.0f, color, p.u, p.v});
    if (three_coordinates) floats.push_back(p.w);
  }
  state.vs_handle =
      kFvfXyzRhw | kFvfDiffuse | kFvfTex1 | (three_coordinates ? kFvfTexCoord0Size3 : 0);
  // The stride must match the format bits above: seven floats are 28 bytes, and the third
  // coordinate makes 32.
  vulkan_test::BindVertices(state, Heap(), floats, three_coordinates ? 32 : 28);
}

void DeviceTest::Draw(const gpu::State& state) {
  Renderer().Draw(state, gpu::kTriangleStrip, 0, 4, nullptr);
}

void DeviceTest::ClearColor(const gpu::Surface& target, uint32_t argb) {
  Renderer().Clear(vulkan_test::BaseState(target, {}), 0, nullptr, 0xF0, argb, 1.0f, 0);
}

uint32_t DeviceTest::Width(const gpu::Surface& surface) {
  unsigned w, h;
  gpu::SurfaceSize(surface, w, h);
  return w;
}

std::vector<uint32_t> DeviceTest::Lock(const gpu::Surface& surface) {
  unsigned w, h;
  gpu::SurfaceSize(surface, w, h);
  // The top byte of size holds the pitch in 64-byte units, less one: 0 gives 64 bytes, a row of 16
  // pixels.
  const uint32_t pitch = ((surface.size >> 24) + 1) * 64;
  // The loop reads guest memory directly, so the sync has to come first.
  Renderer().Sync(surface.data, 0);
  std::vector<uint32_t> words;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      words.push_back(guest::Read32(surface.data + y * pitch + x * 4));
  return words;
}

}  // namespace d3d12_device_test
