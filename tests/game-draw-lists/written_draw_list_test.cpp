// A part's draw list as the model writer writes it, built by the engine's
// package builder and made by the real draw-list, model and mesh code: one
// opaque list whose model sets the part's colour and whose one rigid mesh
// draws the part's box as one triangle list of 24-byte vertices.
#include <cstring>

#include "game/draw_lists/draw_list.h"
#include "game/resources/package.h"
#include "tests/fixtures/model_writer.h"
#include "tests/game-model/model_fixture.h"

namespace drawing_test {
namespace {

namespace dl = game::draw_lists;
using game::meshes::kDrawVertices;
using ::testing::ElementsAre;

TEST_F(ModelTest, AWrittenPartsDrawListDrawsItsBoxInItsColour) {
  CallCdecl(sub_000157E0);
  const std::vector<fixtures::ModelPart> parts = {
      {},
      {.parent = 0, .mesh = fixtures::Box({1, 1, 1}, {0, 0, 0}, 0xFF808080), .colour = 0xFF204060}};
  const std::vector<uint8_t> image = fixtures::WriteModel(parts).package;
  const uint32_t at = Alloc(static_cast<uint32_t>(image.size()));
  std::memcpy(guest::Host(at), image.data(), image.size());
  const uint32_t name = Alloc(8);
  WriteString(name, "m.dat");
  const uint32_t package = CallCdecl(sub_00011BF0, {name, at, static_cast<uint32_t>(image.size())});
  ASSERT_NE(package, 0u);
  const uint32_t description =
      guest::Read32(package + 32) + fixtures::ModelLayoutOf(parts).draw_lists[1];

  const uint32_t list = CallCdecl(sub_000156B0, {description});
  ASSERT_NE(list, 0u);
  EXPECT_EQ(guest::Read32(list + dl::kFlags), 0x2u) << "the opaque pass";
  EXPECT_EQ(guest::Read32(list + dl::kNext), 0u);
  ASSERT_NE(guest::Read32(list + dl::kModel), 0u);
  Calls().clear();
  CallCdecl(sub_000155D0, {list, Matrix(kIdentity), Matrix(kIdentity), 0});
  const auto colours = CallsTo(kColourConstants);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0].args[1], 0xFF204060u) << "the model's first colour";
  const auto draws = CallsTo(kDrawVertices);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_THAT(Args(draws[0], 3), ElementsAre(kTriangleList, 0u, 36u));
  EXPECT_EQ(d3d::g_state.streams[0].stride, 24u);
}

}  // namespace
}  // namespace drawing_test
