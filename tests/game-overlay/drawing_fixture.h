// The drawing tests' world: the overlay's image tables and floats written,
// a frame pool, the registry, recording stand-ins of the renderer's state
// wrappers, view routines and constant upload (drawing_fixture.cpp), a
// recording draw at the draw-from-memory address, and the library's own
// reference routines counting references for the real SetTexture and
// SetPalette.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/overlay/vertices.h"
#include "tests/game-overlay/overlay_fixture.h"

namespace overlay_test {

struct Drawn {
  uint32_t type;
  std::vector<Vertex> vertices;
};

// What the stand-ins saw, in order: "name(args in hex)".
std::vector<std::string>& Calls();
std::vector<Drawn>& Draws();
std::map<uint32_t, int>& References();
// The matrix the view routine hands out, the far depth it answers, and the
// last matrix uploaded to the constants.
extern std::array<float, 12> g_view_matrix;
extern float g_far;
extern std::array<float, 12> g_uploaded;

// Blend-mode cases and pass-blending cases in the order the routines list
// them, as the tests' tables name them.
constexpr uint32_t kBlendBodies[] = {0xB2A90, 0xB2AA6, 0xB2ABC, 0xB2AFF, 0xB2AD2};
constexpr uint32_t kPassBodies[] = {0xB2B9A, 0xB2BB0, 0xB2BC3, 0xB2BD9, 0xB2BE6};

class DrawingTest : public OverlayTest {
 protected:
  void SetUp() override;

  // A bundle of `pages` pages of `textures` 20-byte objects each, the first
  // object of each page in `format`, and two palette objects after them.
  uint32_t MakeBundle(uint32_t pages, uint32_t textures, uint32_t format, uint16_t width,
                      uint16_t height);
  static uint32_t PageOf(uint32_t bundle, uint32_t page) {
    return guest::Read32(bundle + 4 + 4 * page);
  }
  static uint32_t Stage0(uint32_t state) { return guest::Read32(StageState(0, state)); }
  // Calls containing `prefix`.
  static std::vector<std::string> CallsOf(const std::string& prefix);
};

}  // namespace overlay_test
