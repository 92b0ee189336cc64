// Pixel-shader binding. The game's handle points (at +8) to its 240-byte
// definition of the register combiners; a shader object is made from a copy
// of it and kept while the definition stays the same, so the recorder and the
// renderers' caches can compare shaders by identity. A definition the game
// changed in place yields a new object.
#include <cstring>
#include <mutex>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/args.h"

namespace d3d {

namespace {

using namespace guest_data;

constexpr uint32_t kDefinitionField = 8;  // handle + 8: address of the definition
constexpr uint32_t kDefinitionBytes = 4 * gpu::kPixelDefinitionWords;

// Where runs of definition words land in the method mirror.
struct MethodRun {
  uint32_t first_word, count, method;
};
constexpr MethodRun kMethodRuns[] = {
    {0, 8, 0x260},   {8, 2, 0x288},   {10, 8, 0xA60},  {18, 8, 0xA80},
    {26, 8, 0xAA0},  {34, 8, 0xAC0},  {42, 1, 0x17F8}, {43, 2, 0x1E20},
    {45, 8, 0x1E40}, {53, 1, 0x1E60}, {55, 1, 0x1E74}, {56, 1, 0x1E78},
};
// Definition word 54 is a render state rather than a method.
constexpr uint32_t kRenderStateWord = 54;
constexpr uint32_t kRenderStateOfWord = 136;

std::shared_ptr<gpu::PixelShader> FromDefinition(uint32_t handle) {
  // Shaders made from definitions, one per handle, for the rest of the run.
  static PixelShaderTable s_made;
  if (!guest::CheckRange(handle, kDefinitionField + 4, "d3d: pixel shader")) return nullptr;
  const uint32_t def = guest::Read32(handle + kDefinitionField);
  if (!guest::CheckRange(def, kDefinitionBytes, "d3d: pixel shader definition")) return nullptr;
  std::shared_ptr<gpu::PixelShader>& made = s_made[handle];
  if (!made || std::memcmp(made->def.data(), guest::Host(def), kDefinitionBytes) != 0) {
    made = std::make_shared<gpu::PixelShader>();
    made->handle = handle;
    guest::ReadBytes(def, made->def.data(), kDefinitionBytes);
  }
  return made;
}

void CopyDefinition(const gpu::PixelShader& shader) {
  for (const MethodRun& run : kMethodRuns) {
    for (uint32_t i = 0; i < run.count; ++i) {
      g_state.Method(run.method + 4 * i) = shader.def[run.first_word + i];
    }
  }
  const uint32_t value = shader.def[kRenderStateWord];
  g_state.render_states[kRenderStateOfWord] = value;
  guest::Write32(RenderShadow(kRenderStateOfWord), value);
}

}  // namespace

void hle_D3DDevice_SetPixelShader(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_state.ps.reset();
  if (handle == 0) return;
  const auto known = g_ps.find(handle);
  g_state.ps = known != g_ps.end() ? known->second : FromDefinition(handle);
  if (g_state.ps) CopyDefinition(*g_state.ps);
}

}  // namespace d3d

GUEST_REPLACEMENT(000F5800) {
  d3d::hle_D3DDevice_SetPixelShader(kernel::Args(ctx)[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}
