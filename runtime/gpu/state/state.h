// The captured guest render state: one plain record of everything the game
// has set up for drawing. The Direct3D replacements write it on the guest
// thread; the recorder copies it by value and the renderers read the copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/state/shaders.h"

namespace gpu {

using Vec4 = std::array<float, 4>;
using Matrix = std::array<float, 16>;  // row-major 4 x 4, as the guest stores it

struct StreamBinding {
  uint32_t buffer;  // guest address of the vertex-buffer resource; 0 = none
  uint32_t stride;  // bytes; 0 = the vertex shader's own stride for the stream
};

// The viewport rectangle in guest pixels, laid out as the guest's own record.
struct Viewport {
  uint32_t x, y, width, height;
  float min_z, max_z;
};

struct Scissor {
  int32_t x1, y1, x2, y2;
};

// The fixed-function material in the guest's 68-byte layout.
struct Material {
  Vec4 diffuse, ambient, specular, emissive;
  float power;
};

// One light in the guest's 104-byte layout.
struct Light {
  uint32_t type;
  Vec4 diffuse, specular, ambient;
  std::array<float, 3> position, direction;
  float range, falloff;
  float attenuation0, attenuation1, attenuation2;
  float theta, phi;
};

// Depth scales of the bound depth format: 16-bit and 24-bit depth.
constexpr float kDepthScale16 = 65535.0f;
constexpr float kDepthScale24 = 16777215.0f;

// Counts of the state's tables.
constexpr unsigned kMethodWords = 2048;
constexpr unsigned kRenderStates = 166;
constexpr unsigned kStages = 4;
constexpr unsigned kStageStates = 32;
constexpr unsigned kStreams = 16;
constexpr unsigned kConstants = 192;  // guest register + 96
constexpr unsigned kPixelConstants = 16;
constexpr unsigned kScissors = 8;
constexpr unsigned kTransforms = 512;
constexpr unsigned kLights = 8;

// Transform slots by the Direct3D transform-state number.
constexpr unsigned kViewTransform = 2;
constexpr unsigned kProjectionTransform = 3;
constexpr unsigned kTextureTransform0 = 16;
constexpr unsigned kWorldTransform0 = 256;

// Vertex constants 58 and 59 carry the viewport scale and offset unless the
// game manages them itself.
constexpr unsigned kViewportScaleConstant = 58;
constexpr unsigned kViewportOffsetConstant = 59;

struct State {
  // The method mirror: word i holds the last value given for graphics-chip
  // method 4 i. Address it by method number through Method().
  std::array<uint32_t, kMethodWords> methods{};
  // Render states by the guest library's index 0 to 165.
  std::array<uint32_t, kRenderStates> render_states{};
  std::array<std::array<uint32_t, kStageStates>, kStages> texture_states{};
  std::array<uint32_t, kStages> textures{};  // texture resource per stage; 0 = none
  std::array<uint32_t, kStages> palettes{};  // palette resource per stage; 0 = none
  std::array<StreamBinding, kStreams> streams{};
  uint32_t index_buffer = 0;  // index-buffer resource; 0 = none
  uint32_t index_data = 0;    // its data word exactly as stored; 0 without one
  uint32_t base_vertex = 0;   // added to every 16-bit index
  // Bit 0 set: a vertex-program handle; otherwise a flexible-vertex-format code.
  uint32_t vs_handle = 0;
  std::shared_ptr<VertexShader> vs;
  std::shared_ptr<PixelShader> ps;
  std::array<Vec4, kConstants> constants{};
  uint64_t constants_epoch = 1;  // grows on every change of `constants`
  std::array<Vec4, kPixelConstants> ps_constants{};
  Viewport viewport{0, 0, 640, 480, 0.0f, 1.0f};
  Surface render_target{};
  Surface depth_surface{};  // resource 0 = none
  uint32_t scissor_count = 0;
  std::array<Scissor, kScissors> scissors{};
  std::array<Matrix, kTransforms> transforms{};
  Material material{};
  std::array<Light, kLights> lights{};
  uint32_t light_mask = 0;  // bit i = light i enabled
  std::array<float, 2> screen_offset{};
  float z_scale = kDepthScale24;
  // Names what the state holds, for renderers: a number no other contents of
  // any state had, given afresh whenever the state's owner changes it, or 0
  // when the owner gives none. Two draws with one state object under one
  // non-zero number were recorded with the same state. The render thread's
  // state carries one; no delta carries it.
  uint64_t contents = 0;

  // The mirror word of graphics-chip method m (the two low bits ignored).
  uint32_t& Method(uint32_t m) { return methods[(m & 0x1FFC) / 4]; }
  uint32_t Method(uint32_t m) const { return methods[(m & 0x1FFC) / 4]; }
};

static_assert(sizeof(Viewport) == 24);
static_assert(sizeof(Material) == 68);
static_assert(sizeof(Light) == 104);
static_assert(sizeof(Matrix) == 64);

}  // namespace gpu
