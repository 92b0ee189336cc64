// A part's mesh as the model writer writes it, built by the engine's package
// builder: the mesh chain made from its source record draws the part's box,
// one triangle list from its vertex block, with the first shader of its row.
#include <cstring>

#include "game/resources/package.h"
#include "tests/fixtures/model_writer.h"
#include "tests/game-meshes/drawing_fixture.h"

namespace drawing_test {
namespace {

using namespace game::meshes;
using ::testing::ElementsAre;

TEST_F(DrawingTest, AWrittenPartsMeshDrawsItsBoxAsOneTriangleList) {
  const std::vector<fixtures::ModelPart> parts = {
      {}, {.parent = 0, .mesh = fixtures::Box({1, 1, 1}, {0, 0, 0}, 0xFF808080)}};
  const std::vector<uint8_t> image = fixtures::WriteModel(parts).package;
  const uint32_t at = Alloc(static_cast<uint32_t>(image.size()));
  std::memcpy(guest::Host(at), image.data(), image.size());
  const uint32_t name = Alloc(8);
  WriteString(name, "m.dat");
  const uint32_t package = CallCdecl(sub_00011BF0, {name, at, static_cast<uint32_t>(image.size())});
  ASSERT_NE(package, 0u);
  const uint32_t data = guest::Read32(package + 32);
  const uint32_t list = data + fixtures::ModelLayoutOf(parts).draw_lists[1];

  const uint32_t mesh = Create(guest::Read32(list + 12));
  ASSERT_NE(mesh, 0u);
  CallCdecl(sub_0001D6D0, {mesh, Matrix(kIdentity), Matrix(kIdentity), 0});
  std::vector<uint32_t> shaders;
  for (const Call& c : CallsTo(0xDCE30)) shaders.push_back(c.args[0]);
  EXPECT_THAT(shaders, ElementsAre(2u));
  const auto draws = CallsTo(kDrawVertices);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_THAT(Args(draws[0], 3), ElementsAre(kTriangleList, 0u, 36u));
  EXPECT_EQ(d3d::g_state.streams[0].stride, 24u);
  const uint32_t primitive = guest::Read32(guest::Read32(list + 12) + 16);
  EXPECT_EQ(d3d::g_state.streams[0].buffer, guest::Read32(primitive + 40));
}

}  // namespace
}  // namespace drawing_test
