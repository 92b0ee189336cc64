// The model and motion-bank writers together on the real instance and motion
// code: a written package, built by the engine's package builder, with its
// companion relocated as the resource cache relocates it, makes an instance
// whose ModelNodes sit on the SceneNodes its node map names, and a written
// motion moves the part its curve's channel names.
#include <vector>

#include "game/resources/package.h"
#include "tests/fixtures/model_writer.h"
#include "tests/game-model/motion_fixture.h"

namespace motion_test {
namespace {

namespace model = game::model;
namespace pk = game::resources::package;

class WrittenModel : public MotionTest {
 protected:
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    const uint32_t at = Alloc(static_cast<uint32_t>(bytes.size()));
    guest::WriteBytes(at, bytes.data(), bytes.size());
    return at;
  }
  // The cache's companion rule: the leading offset list up to its 0 word,
  // then the first two words of each record it names.
  static void Relocate(uint32_t block) {
    uint32_t n = 0;
    for (; guest::Read32(block + 4 * n) != 0; ++n)
      guest::Write32(block + 4 * n, guest::Read32(block + 4 * n) + block);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t record = guest::Read32(block + 4 * i);
      for (uint32_t w : {0u, 4u}) guest::Write32(record + w, guest::Read32(record + w) + block);
    }
  }
  // The record the loader keeps for `name`; returns the package.
  uint32_t Resource(const std::string& name, const fixtures::ModelFiles& files) {
    const uint32_t package = CallCdecl(sub_00011BF0, {GameName(name + ".dat"), Place(files.package),
                                                      static_cast<uint32_t>(files.package.size())});
    EXPECT_NE(package, 0u);
    const uint32_t companion = Place(files.companion);
    Relocate(companion);
    const uint32_t record = Alloc(68);
    WriteString(record + model::kResourceName, name);
    guest::Write32(record + model::kResourceLists,
                   CallCdecl(sub_00011A40, {package, GameName("main")}));
    guest::Write32(record + model::kResourceMaps, companion);
    model_test::Loads().records[name] = record;
    return package;
  }
};

TEST_F(WrittenModel, MakesAnInstanceWhoseNodesAWrittenMotionMoves) {
  // Root {a {c}, b}: the part order differs from the tree's pre-order.
  const std::vector<fixtures::ModelPart> parts = {{.parent = -1, .translation = {0, 1, 0}},
                                                  {.parent = 0, .translation = {0.5f, 0, 0}},
                                                  {.parent = 0},
                                                  {.parent = 1}};
  const uint32_t package = Resource("fig", fixtures::WriteModel(parts));
  ASSERT_NE(package, 0u);
  const uint32_t inst = Create("fig");
  ASSERT_NE(inst, 0u);
  ASSERT_EQ(Field(inst, model::kInstanceNodeCount), 4u);

  const uint32_t data = Field(package, pk::kData);
  const fixtures::ModelLayout layout = fixtures::ModelLayoutOf(parts);
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_NE(SceneOf(inst, i), 0u) << i;
    EXPECT_EQ(Field(Node(inst, i), model::kModelNodeSavedTemplate), data + layout.templates[i])
        << i;
  }
  EXPECT_EQ(SceneOf(inst, 0), Field(inst, model::kInstanceRoot));
  EXPECT_EQ(Field(Node(inst, 1), model::kModelNodeFlags) & model::kNodeBind, model::kNodeBind)
      << "a translated part has its bind matrix";
  EXPECT_EQ(Field(Node(inst, 2), model::kModelNodeFlags) & model::kNodeBind, 0u);

  // A motion on channel 3 (part c) moves part c alone.
  const MotionSpec walk{
      0.0f, 1.0f, {CurveOf(kPositionKeys, 3, {0, 1}, {{0, 0, 0, 0}, {2, 0, 0, 0}})}};
  const uint32_t player = Player(inst, 1, 1);
  ASSERT_NE(player, 0u);
  CallCdecl(sub_00072C90, {player, 1, 0, PreparedBank(0, {walk})});
  ASSERT_EQ(Start(player, 0), 0u);
  for (int frame = 0; frame < 30; ++frame) Update(player);
  const float x = F(Node(inst, 3) + model::kModelNodePosition);
  EXPECT_GT(x, 0.5f);
  EXPECT_LT(x, 1.5f);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(F(Node(inst, i) + model::kModelNodePosition), 0.0f) << i;
}

}  // namespace
}  // namespace motion_test
