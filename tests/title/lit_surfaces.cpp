/*
 * Light and LightOneColour change the parts they are given in place and skip those without a mesh,
 * while Floor and the two textures build new data from their arguments or from fixed patterns.
 * Floor returns a plain triangle list with no shared vertices, and the textures are filled row by
 * row from y = 0.
 */
#include "tests/title/lit_surfaces.h"

#include <algorithm>
#include <cmath>

#include "tests/title/choices.h"

namespace title {

using fixtures::MeshVertex;

void Light(std::vector<fixtures::ModelPart>& parts) {
  for (fixtures::ModelPart& part : parts) {
    if (part.mesh.empty()) continue;
    part.normals = true;
    part.format = kLitFormat;
    part.flags |= kNormalsRequest;
  }
}

void LightOneColour(std::vector<fixtures::ModelPart>& parts) {
  auto component = [](float n) {
    // Maps -1 to 0, 0 to 128 (127.5 rounds away from zero) and 1 to 255, so the normal (0, 1, 0)
    // becomes 0xFF80FF80. The clamp keeps a slightly overlong normal from spilling into the next
    // byte.
    return static_cast<uint32_t>(std::lround((std::clamp(n, -1.0f, 1.0f) + 1) * 127.5f));
  };
  for (fixtures::ModelPart& part : parts) {
    if (part.mesh.empty()) continue;
    for (MeshVertex& v : part.mesh)
      v.colour = 0xFF000000u | component(v.nx) << 16 | component(v.ny) << 8 | component(v.nz);
    // This swaps red and blue in place, so a second call on the same parts would swap them back.
    part.colour = GameColour(part.colour);
    part.format = kColourNormalFormat;
    part.flags |= kNormalsRequest;
  }
}

std::vector<MeshVertex> Floor(float half, int cells, float y, uint32_t colour) {
  std::vector<MeshVertex> out;
  const float step = 2 * half / static_cast<float>(cells);
  auto corner = [&](int i, int k) {
    const float u = static_cast<float>(i) / static_cast<float>(cells);
    const float v = static_cast<float>(k) / static_cast<float>(cells);
    return MeshVertex{-half + step * static_cast<float>(i),
                      y,
                      -half + step * static_cast<float>(k),
                      colour,
                      u,
                      v,
                      0,
                      1,
                      0};
  };
  for (int i = 0; i < cells; ++i)
    for (int k = 0; k < cells; ++k) {
      // Wound so that the front faces up.
      const MeshVertex q[4] = {corner(i, k), corner(i, k + 1), corner(i + 1, k + 1),
                               corner(i + 1, k)};
      // Two triangles share the diagonal from corner 0 to corner 2; 8 cells a side give 8 * 8 * 6
      // = 384 vertices.
      for (int n : {0, 1, 2, 0, 2, 3}) out.push_back(q[n]);
    }
  return out;
}

fixtures::MaterialTexture MarkedChecks() {
  // The F: its stem and two bars, in the first cell.
  auto f = [](uint32_t x, uint32_t y) {
    return (x == 2 && y >= 2 && y <= 6) || (y == 2 && x >= 2 && x <= 5) ||
           (y == 4 && x >= 2 && x <= 4);
  };
  fixtures::MaterialTexture t{32, 32, {}};
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      uint32_t c = ((x / 8) + (y / 8)) % 2 == 0 ? 0xFFF0E8C8u : 0xFF208080u;
      if (x < 2) c = 0xFF2040C0u;
      // Later tests win: the corner texel (0, 0) ends in the row's colour, not the column's.
      if (y < 2) c = 0xFFC02020u;
      if (f(x, y)) c = 0xFF202020u;
      t.argb.push_back(c);
    }
  return t;
}

fixtures::MaterialTexture MarkedRamp() {
  fixtures::MaterialTexture t{16, 16, {}};
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      // Runs from 48 to 228, so it fits a byte and stays darker than the white mark.
      const uint32_t g = 0x30 + x * 12;
      t.argb.push_back(x < 4 && y < 4 ? 0xFFFFFFFFu : 0xFF000000u | g << 16 | g << 8 | g);
    }
  return t;
}

}  // namespace title
