// The model writer's files loaded by the resource cache: the package's main
// entry leads to the model list and the template tree, and the companion's
// entry list to the model's node and item maps.
#include <bit>
#include <stdexcept>

#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "tests/fixtures/model_writer.h"
#include "tests/game-resources/cache_fixture.h"

namespace {

using namespace testing_resources;
namespace model = game::model;
namespace scene = game::scene;

int16_t Half(uint32_t at) {
  return static_cast<int16_t>(guest::Read16(at));
}
float Float(uint32_t at) {
  return std::bit_cast<float>(guest::Read32(at));
}

// Root with two children; the first child has a child of its own, written
// after the second child, so the node map is not the part order.
const std::vector<fixtures::ModelPart> kParts = {
    {.parent = -1, .translation = {0, 1, 0}},
    {.parent = 0,
     .rotation = {0, 0.5f, 0},
     .translation = {-0.5f, 0, 0},
     .item = 2,
     .mesh = fixtures::Box({0.1f, 0.2f, 0.3f}, {0, -0.2f, 0}, 0xFF3060C0),
     .colour = 0xFF3060C0},
    {.parent = 0, .scale = {2, 1, 1}, .translation = {0.5f, 0, 0}},
    {.parent = 1, .translation = {0, -1, 0}, .flags = 0x10},
};

TEST_F(CacheTest, AWrittenModelLoadsWithItsTemplateTreeAndItsMaps) {
  const fixtures::ModelFiles files = fixtures::WriteModel(kParts);
  fixtures::DiscBuilder game = SmallGame();
  game.File("m/fighter.dat", files.package).File("m/fighter.rel", files.companion);
  MountGame(game);
  const uint32_t record = Load("m/fighter", 1);
  ASSERT_NE(record, 0u);

  const uint32_t main = guest::Read32(record + model::kResourceLists);
  const uint32_t models = guest::Read32(main + model::kListsModels);
  ASSERT_NE(guest::Read32(models), 0u);
  EXPECT_EQ(guest::Read32(models + 4), 0u) << "one model";
  EXPECT_EQ(guest::Read32(main + model::kListsRenderSetting), 0u);
  const uint32_t lights = guest::Read32(main + model::kListsLights);
  ASSERT_NE(lights, 0u);
  EXPECT_EQ(guest::Read32(lights), 0u) << "an empty light list";

  // The tree: root {a {c}, b}.
  const uint32_t root = guest::Read32(guest::Read32(models));
  const uint32_t a = guest::Read32(root + scene::kTplFirstChild);
  ASSERT_NE(a, 0u);
  const uint32_t b = guest::Read32(a + scene::kTplNext);
  ASSERT_NE(b, 0u);
  const uint32_t c = guest::Read32(a + scene::kTplFirstChild);
  ASSERT_NE(c, 0u);
  EXPECT_EQ(guest::Read32(root + scene::kTplNext), 0u);
  EXPECT_EQ(guest::Read32(b + scene::kTplNext), 0u);
  EXPECT_EQ(guest::Read32(b + scene::kTplFirstChild), 0u);
  EXPECT_EQ(guest::Read32(c + scene::kTplNext), 0u);
  EXPECT_EQ(guest::Read32(c + scene::kTplFlags), 0x10u);
  EXPECT_EQ(Float(root + scene::kTplTranslation + 4), 1.0f);
  EXPECT_EQ(Float(a + scene::kTplRotation + 4), 0.5f);
  EXPECT_EQ(Float(b + scene::kTplScale), 2.0f);
  EXPECT_EQ(Float(b + scene::kTplScale + 4), 1.0f);
  EXPECT_EQ(Float(c + scene::kTplTranslation + 4), -1.0f);
  for (uint32_t t : {root, b, c}) EXPECT_EQ(guest::Read32(t + scene::kTplAttached), 0u);
  for (uint32_t t : {root, a, b, c}) {
    EXPECT_EQ(guest::Read32(t + scene::kTplClassKey), 0u);
    EXPECT_EQ(guest::Read32(t + scene::kTplMatrix), 0u);
    EXPECT_EQ(guest::Read32(t + scene::kTplControllers), 0u);
  }

  // Part a's draw list: one model of one colour and one rigid mesh keyed by
  // a's template, whose one primitive record is a triangle list of its box.
  const uint32_t list = guest::Read32(a + scene::kTplAttached);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(guest::Read32(list), 0u);
  EXPECT_EQ(guest::Read32(list + 4), 0u);
  const uint32_t source = guest::Read32(list + 8), mesh = guest::Read32(list + 12);
  EXPECT_EQ(guest::Read32(source), 0u);
  EXPECT_EQ(guest::Read32(source + 4), 1u);
  EXPECT_EQ(guest::Read32(source + 8), 0u);
  EXPECT_EQ(guest::Read32(guest::Read32(source + 12) + 4), 0xFF3060C0u);
  EXPECT_EQ(guest::Read32(source + 20), 0u);
  EXPECT_EQ(guest::Read32(mesh + 4), 0u);
  EXPECT_EQ(guest::Read32(guest::Read32(mesh + 8)), fixtures::kMeshVertexFormat);
  EXPECT_EQ(guest::Read16(mesh + 12), 0u) << "rigid, drawn from both sides";
  EXPECT_EQ(guest::Read16(mesh + 14), 1u);
  EXPECT_EQ(guest::Read32(mesh + 20), a) << "bound to the node made from a's template";
  const uint32_t primitive = guest::Read32(mesh + 16);
  EXPECT_EQ(guest::Read8(primitive + 32), 0u) << "not indexed";
  EXPECT_EQ(guest::Read8(primitive + 33), 24u);
  EXPECT_EQ(Half(primitive + 34), 36);
  EXPECT_EQ(Half(primitive + 36), fixtures::kMeshTriangles);
  EXPECT_EQ(Half(primitive + 38), 12);
  const uint32_t block = guest::Read32(primitive + 40);
  EXPECT_EQ(guest::Read32(block + 28), 0u) << "not set up yet";
  EXPECT_EQ(Float(block + 32), -0.1f);
  EXPECT_EQ(guest::Read32(block + 32 + 12), 0xFF3060C0u);
  EXPECT_EQ(Float(block + 32 + 24 * 35 + 4), 0.0f) << "the last vertex lies on the box";

  // The maps: model 0's pair, then nothing.
  const uint32_t maps = guest::Read32(record + model::kResourceMaps);
  ASSERT_NE(maps, 0u);
  const uint32_t pair = guest::Read32(maps);
  EXPECT_EQ(guest::Read32(maps + 4), 0u);
  const uint32_t node_map = guest::Read32(pair), item_map = guest::Read32(pair + 4);
  ASSERT_EQ(Half(node_map), 4);
  const int16_t pre_order[] = {0, 1, 3, 2};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Half(node_map + 2 + 2 * i), pre_order[i]) << i;
  ASSERT_EQ(Half(item_map), 4);
  const int16_t items[] = {-1, 2, -1, -1};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Half(item_map + 2 + 2 * i), items[i]) << i;
}

TEST(ModelWriter, RefusesPartsWhoseParentDoesNotComeFirst) {
  EXPECT_THROW(fixtures::WriteModel({}), std::invalid_argument);
  EXPECT_THROW(fixtures::WriteModel({{.parent = 0}}), std::invalid_argument);
  EXPECT_THROW(fixtures::WriteModel({{}, {.parent = 1}}), std::invalid_argument);
}

}  // namespace
