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
// The reference count of a texture header (the low 16 bits of its common
// word), which the library's own add-reference and release keep.
uint32_t References(uint32_t resource);
// The matrix the view routine hands out, the far depth it answers, and the
// last matrix uploaded to the constants.
extern std::array<float, 12> g_view_matrix;
extern float g_far;
extern std::array<float, 12> g_uploaded;

// Blend-mode cases and pass-blending cases in the order the routines list
// them, as the tests' tables name them.
constexpr uint32_t kBlendBodies[] = {0xB2A90, 0xB2AA6, 0xB2ABC, 0xB2AFF, 0xB2AD2};
constexpr uint32_t kPassBodies[] = {0xB2B9A, 0xB2BB0, 0xB2BC3, 0xB2BD9, 0xB2BE6};
constexpr uint32_t kOpBodies[] = {0xB93E2, 0xB944E, 0xB9495, 0xB94BC, 0xB94DD, 0xB94F8, 0xB954E,
                                  0xB957C, 0xB95A3, 0xB95BE, 0xB95D9, 0xB9642, 0xB9661, 0xB9680,
                                  0xB969D, 0xB96CB, 0xB96FA, 0xB972A, 0xB975C, 0xB9826, 0xB98AF,
                                  0xB990F, 0xB996F, 0xB99CF, 0xB9A4D, 0xB9ACD, 0xB9BA2, 0xB9C5F,
                                  0xB9C60, 0xB9C6A, 0xB9DA5, 0xB9DC7, 0xB9DFF};
constexpr uint32_t kSkipCase = 27, kEndCase = 28;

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
  // The list player's op tables as the game image holds them: ops 129..159
  // their own cases, 0 the end case, every other op the skip case.
  static void WriteListOpTables();
};

}  // namespace overlay_test
