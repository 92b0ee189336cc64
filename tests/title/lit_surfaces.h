// The title's surfaces chosen so that a fault in lighting, fog or texture
// addressing shows in a picture: meshes lit per vertex by the scene's
// lights, floors fine enough for a light's fall-off to show across them,
// and textures whose marks show which way up, which way round and how
// often they are laid.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fixtures/model_writer.h"

namespace title {

// A colour the game keeps in its records (a model's colours, a light's, the
// fog's) from an A8R8G8B8 word: the game's colour words hold red in their
// lowest byte, the library's and the vertices' blue (the fog's set-up
// exchanges bytes 0 and 2 on the way to the library).
constexpr uint32_t GameColour(uint32_t argb) {
  return (argb & 0xFF00FF00u) | (argb & 0xFFu) << 16 | (argb >> 16 & 0xFFu);
}

// Every part with a mesh drawn lit: its vertices carry their normals, the
// lit vertex format draws it, and its node asks for normal matrices.
void Light(std::vector<fixtures::ModelPart>& parts);
// Every part with a mesh of one colour drawn lit in its model's colour, its
// vertices keeping their size: each vertex colour carries the vertex's
// normal instead (components 0..255 for -1..1), and its model's colours
// take the part's colour in the game's order.
void LightOneColour(std::vector<fixtures::ModelPart>& parts);

// A floor facing up at height `y`, 2 * `half` wide and deep, cut into
// `cells` x `cells` quads (so a vertex-lit light's fall-off shows across
// it), its texture coordinates 0..1 over the whole floor.
std::vector<fixtures::MeshVertex> Floor(float half, int cells, float y, uint32_t colour);

// A 32 x 32 texture that is the same under no flip, turn or transposition:
// cream and teal checks of 8 texels, a red top row, a blue left column and a
// dark F in the top-left cell.
fixtures::MaterialTexture MarkedChecks();
// A 16 x 16 grey ramp, dark at the left and light at the right, with a
// white top-left texel block: a turned, flipped or clamped lookup moves the
// ramp or the mark.
fixtures::MaterialTexture MarkedRamp();

}  // namespace title
