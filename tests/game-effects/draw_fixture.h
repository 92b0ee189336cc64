// The particle drawing on the real Direct3D replacements: the guest draw
// from user memory reaches a renderer that keeps every draw's primitive,
// count, stride, vertex bytes and the state it was drawn with. Render-state
// wrappers of the device layer are recording fakes, so that the tests count
// what gets past the caches. Particles, banks and attachments are written in
// guest memory; a camera fixture gives a known view matrix and projection.
#pragma once

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/effects/effect_attachment.h"
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/emitter_template.h"
#include "game/effects/particle_draw.h"
#include "tests/game-render-device/render_fixture.h"
#include "tests/harness/trace_text.h"

namespace draw_test {

using namespace game::effects;
namespace pf = game::effects::particle;
namespace ds = game::effects::draw_state;
namespace fl = game::effects::draw_flags;

// What the renderer received for one draw.
struct DrawCall {
  uint32_t primitive = 0, count = 0, stride = 0;
  std::vector<uint8_t> bytes;
  uint32_t texture = 0, palette = 0;
  gpu::Vec4 reg30{}, reg31{};
  uint32_t stage0[20]{};

  float F(uint32_t vertex, uint32_t field) const {
    float f;
    std::memcpy(&f, &bytes[vertex * stride + 4 * field], 4);
    return f;
  }
  uint32_t W(uint32_t vertex, uint32_t field) const {
    uint32_t w;
    std::memcpy(&w, &bytes[vertex * stride + 4 * field], 4);
    return w;
  }
};
std::vector<DrawCall>& Draws();
// "name(arg,arg)" lines of the recording fakes, in call order.
std::vector<std::string>& Log();
std::vector<std::string> LogOf(const std::string& prefix);
// A recording fake's body: appends "name(first args arguments)" to Log()
// and returns 0.
void RecordCall(X86Context& ctx, const char* name, int args);
// A word as the recording fakes print it.
using harness::Hex;
// The scene light sub_00019820 hands out (0: none).
extern uint32_t g_scene_light;
// The view matrix sub_00014600 hands out.
extern float g_view[12];

// The image constants as the tests set them.
constexpr float kFloor = 0.01f, kLimit = 64.0f, kScale = 2.0f, kCeiling = 255.0f, kSmall = 1e-3f;

class DrawTest : public render_test::RenderTest {
 protected:
  void SetUp() override;

  // A particle record appended to `list` (its order marked dirty).
  struct P {
    uint32_t flags = 0, list = 0;
    float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0}, size = 1.0f, angle = 0, draw_parameter = 0;
    uint8_t colour_a[4] = {10, 20, 30, 40}, colour_b[4] = {0, 0, 0, 0};
    uint8_t bank = 0, set = 0, frame = 0, draw_byte = 0xFF, draw_mode = 0;
    uint8_t pair1[2] = {0, 0}, pair2[2] = {0, 0}, pair3[2] = {0, 0};
    uint32_t emitter = 0, attachment = 0;
  };
  uint32_t Particle(const P& p);

  // A bank's texture-set table with `sets` sets of `frames` textures
  // (palettised when `palettes` is not 0) and `palettes` palettes each.
  // Returns the address of set 0.
  uint32_t Bank(uint32_t bank, uint32_t sets, uint32_t frames, uint32_t palettes = 0);
  static uint32_t TextureOf(uint32_t set, uint32_t frame) { return set + 24 + 20 * frame; }
  // A frame table for the bank: set 0's frame `frame` has `shape`.
  void ShapeFor(uint32_t bank, uint32_t frame, uint32_t shape, uint32_t frames = 4);
  // A ParticleShape of one piece of code `code` with the (x, y) vertices.
  uint32_t Shape(uint32_t code, const std::vector<std::pair<float, float>>& vertices);

  // An attachment with origin, angles, scale and matrix state.
  uint32_t Attachment(const float (&origin)[3], uint8_t state, uint8_t camera_facing = 0);

  // The walk for one pass over every list.
  void Walk(uint32_t pass, uint32_t mask = 0xFFFF) { CallCdecl(sub_0002F3D0, {mask, pass}); }
  static float F32(uint32_t at) { return guest::ReadF32(at); }
  static std::vector<float> Constant4(uint32_t reg) {
    const gpu::Vec4 v = state().constants[reg];
    return {v[0], v[1], v[2], v[3]};
  }
  // Sets the view matrix and the projection record of kind 0 (perspective)
  // or 1.
  static void Camera(const std::vector<float>& view, float kind);
};

}  // namespace draw_test
