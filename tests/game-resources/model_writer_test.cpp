// The model writer's files loaded by the resource cache: the package's main
// entry leads to the model list and the template tree, and the companion's
// entry list to the model's node and item maps.
#include <array>
#include <bit>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "tests/fixtures/model_writer.h"
#include "tests/game-resources/cache_fixture.h"

namespace {

using namespace testing_resources;
namespace model = game::model;
namespace scene = game::scene;

// Writes small models with the fixture writer, mounts the resulting package and companion files on
// a test disc, loads them through the resource cache and checks the structures left in guest
// memory. Control runs the same way in the loading tests: part descriptions go to WriteModel, its
// two files onto the disc, then MountGame and Load give a record from which pointers are followed
// word by word. The part list at the top is shared, and tests that need other parts change a copy,
// so the expected tree shape stays root {a {c}, b} wherever it is used. Byte offsets in the checks
// spell out the file layout, so a change of layout in the writer has to be matched here. One
// further test loads nothing and checks that the writer throws on bad parent indices.
int16_t Half(uint32_t at) {
  return static_cast<int16_t>(guest::Read16(at));
}
// Reinterprets the four bytes rather than converting the number, so a stored 1.0f reads back as
// exactly 1.0f and plain equality works for values the writer copies unchanged.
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

// Loads the unchanged part list without extras, so the optional structures are checked in their
// empty form: no render setting, no materials, no controllers and a light list with nothing in it.
TEST_F(CacheTest, AWrittenModelLoadsWithItsTemplateTreeAndItsMaps) {
  const fixtures::ModelFiles files = fixtures::WriteModel(kParts);
  fixtures::DiscBuilder game = SmallGame();
  // Both files share the base name that Load is given without an extension. Renaming one means
  // renaming the other and the Load argument.
  game.File("m/fighter.dat", files.package).File("m/fighter.rel", files.companion);
  MountGame(game);
  const uint32_t record = Load("m/fighter", 1);
  // The fatal form ends the test here; the lines below would otherwise read through address 0. The
  // same holds for the other ASSERT_NE checks on pointers.
  ASSERT_NE(record, 0u);

  const uint32_t main = guest::Read32(record + model::kResourceLists);
  // The model list is an array of pointers ended by a zero word, so one model takes two words: the
  // entry at +0 and the end at +4.
  const uint32_t models = guest::Read32(main + model::kListsModels);
  ASSERT_NE(guest::Read32(models), 0u);
  EXPECT_EQ(guest::Read32(models + 4), 0u) << "one model";
  EXPECT_EQ(guest::Read32(main + model::kListsRenderSetting), 0u);
  // An empty list differs from an absent one: the pointer is set, and the first word it leads to
  // is already the zero that ends the list.
  const uint32_t lights = guest::Read32(main + model::kListsLights);
  ASSERT_NE(lights, 0u);
  EXPECT_EQ(guest::Read32(lights), 0u) << "an empty light list";

  // The tree: root {a {c}, b}.
  const uint32_t root = guest::Read32(guest::Read32(models));
  // Templates form a first-child and next-sibling tree. Part 1 is the root's first child, part 2
  // is reached as its sibling, and part 3 hangs below part 1.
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
  // Vectors are three consecutive floats, so +4 picks y. The parts use values that differ from the
  // usual 0 or 1 where they can, so a wrong field would show.
  EXPECT_EQ(Float(root + scene::kTplTranslation + 4), 1.0f);
  EXPECT_EQ(Float(a + scene::kTplRotation + 4), 0.5f);
  EXPECT_EQ(Float(b + scene::kTplScale), 2.0f);
  EXPECT_EQ(Float(b + scene::kTplScale + 4), 1.0f);
  EXPECT_EQ(Float(c + scene::kTplTranslation + 4), -1.0f);
  // Part a is left out because it is the one with a mesh; its attached pointer must be non-zero
  // and is followed below.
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
  // The draw list names its two halves separately: the model source, with flags, materials and
  // colours, at +8 and the mesh at +12.
  const uint32_t source = guest::Read32(list + 8), mesh = guest::Read32(list + 12);
  EXPECT_EQ(guest::Read32(source), 0u);
  // This word is the part's model_flags, which is 1 when the part leaves it unset. The materials
  // test sets 0x2001 and reads it back from the same place.
  EXPECT_EQ(guest::Read32(source + 4), 1u);
  // Head of the material chain, zero because this part lists no materials.
  EXPECT_EQ(guest::Read32(source + 8), 0u);
  EXPECT_EQ(guest::Read32(guest::Read32(source + 12) + 4), 0xFF3060C0u);
  EXPECT_EQ(guest::Read32(source + 20), 0u);
  EXPECT_EQ(guest::Read32(mesh + 4), 0u);
  EXPECT_EQ(guest::Read32(guest::Read32(mesh + 8)), fixtures::kMeshVertexFormat);
  EXPECT_EQ(guest::Read16(mesh + 12), 0u) << "rigid, drawn from both sides";
  EXPECT_EQ(guest::Read16(mesh + 14), 1u);
  // What the word at +20 leads to depends on the kind at +12: a template for 0, a morph record for
  // 0x1000 and a bone array for 0x2000. Check the kind before reading further.
  EXPECT_EQ(guest::Read32(mesh + 20), a) << "bound to the node made from a's template";
  const uint32_t primitive = guest::Read32(mesh + 16);
  EXPECT_EQ(guest::Read8(primitive + 32), 0u) << "not indexed";
  // Bytes per vertex. The position fills bytes 0 to 11 and the colour follows at 12, which the
  // offsets below rely on.
  EXPECT_EQ(guest::Read8(primitive + 33), 24u);
  // A box has 6 faces of 2 triangles with 3 vertices each, and without an index list all 36 are
  // stored. The 12 read below is the triangle count, 36 / 3.
  EXPECT_EQ(Half(primitive + 34), 36);
  EXPECT_EQ(Half(primitive + 36), fixtures::kMeshTriangles);
  EXPECT_EQ(Half(primitive + 38), 12);
  const uint32_t block = guest::Read32(primitive + 40);
  EXPECT_EQ(guest::Read32(block + 28), 0u) << "not set up yet";
  // Vertex data starts 32 bytes into the block. The box has half sizes 0.1, 0.2, 0.3 around (0,
  // -0.2, 0), so its lowest x is 0 - 0.1.
  EXPECT_EQ(Float(block + 32), -0.1f);
  EXPECT_EQ(guest::Read32(block + 32 + 12), 0xFF3060C0u);
  // Vertex 35 is the last of 36, at 24 * 35 = 840 bytes into the data, and +4 is its y. The top of
  // the box is at -0.2 + 0.2 = 0.
  EXPECT_EQ(Float(block + 32 + 24 * 35 + 4), 0.0f) << "the last vertex lies on the box";

  // The maps: model 0's pair, then nothing.
  const uint32_t maps = guest::Read32(record + model::kResourceMaps);
  ASSERT_NE(maps, 0u);
  // The pair holds the node map at +0 and the item map at +4. The list of pairs ends with a zero
  // word, as the model list does.
  const uint32_t pair = guest::Read32(maps);
  EXPECT_EQ(guest::Read32(maps + 4), 0u);
  const uint32_t node_map = guest::Read32(pair), item_map = guest::Read32(pair + 4);
  // Each map is a 16-bit count followed by that many signed 16-bit values, hence the + 2 in the
  // loops. The count must match before the entries are compared.
  ASSERT_EQ(Half(node_map), 4);
  // Walking root, a, c, b depth first visits parts 0, 1, 3, 2. Part 3 was written last, so a map
  // in plain part order would fail at index 2.
  const int16_t pre_order[] = {0, 1, 3, 2};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Half(node_map + 2 + 2 * i), pre_order[i]) << i;
  ASSERT_EQ(Half(item_map), 4);
  // Part 1 carries item 2; the parts that set no item read as -1, which needs the signed read.
  const int16_t items[] = {-1, 2, -1, -1};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Half(item_map + 2 + 2 * i), items[i]) << i;
}

// A stage's extras: its first light set (a template per light with its
// position and parameter records), its render setting (the fog template and
// its screen placement) and its first value set (a record per part in the
// parts' tree, the animated part's holding a value node with its track).
TEST_F(CacheTest, AWrittenModelCarriesItsLightsFogAndValueSet) {
  fixtures::ModelExtras extras{
      .lights = {{.flags = 0x7, .colour = 0xFF102030},
                 {.flags = 0x5,
                  .colour = 0xFF405060,
                  .position = {1, 2, 3},
                  .parameters = {1, 2, 3, 4, 5, 6}}},
      .fog = true,
      .fog_setting = {.mode = 3,
                      .first = 5,
                      .second = 9,
                      .colour = 0xFF808080,
                      .placement_flags = 7,
                      .x = -40,
                      .y = 300},
      .animations = {{.part = 3,
                      .end = 60,
                      .loop = true,
                      .tracks = {{.channel = 3, .stream = {0x11, 1, 2, 3, 4, 5}}}}}};
  // The last element of the block is set, so the check at the end of the placement record also
  // proves that the whole block was written: element 15 lies at 15 * 4 = 60 bytes.
  extras.fog_setting.block[15] = 1;
  const fixtures::ModelFiles files = fixtures::WriteModel(kParts, extras);
  fixtures::DiscBuilder game = SmallGame();
  game.File("m/stage.dat", files.package).File("m/stage.rel", files.companion);
  MountGame(game);
  const uint32_t record = Load("m/stage", 1);
  ASSERT_NE(record, 0u);
  const uint32_t main = guest::Read32(record + model::kResourceLists);

  const uint32_t lights = guest::Read32(main + model::kListsLights);
  EXPECT_EQ(guest::Read32(lights + 4), 0u) << "one light set";
  const uint32_t set = guest::Read32(lights);
  ASSERT_NE(set, 0u);
  EXPECT_EQ(guest::Read32(set + 4), 0u) << "no animations";
  // The set's first word leads to the first light, and lights are chained through their word at
  // +4, with zero after the second.
  const uint32_t first = guest::Read32(set);
  const uint32_t second = guest::Read32(first + 4);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(guest::Read32(second + 4), 0u);
  EXPECT_EQ(guest::Read16(first + 8), 0x7u);
  EXPECT_EQ(guest::Read32(first + 12), 0xFF102030u);
  EXPECT_EQ(guest::Read16(second + 8), 0x5u);
  EXPECT_EQ(guest::Read16(second + 10), 0u) << "not raw";
  const uint32_t point = guest::Read32(second + 16), parameters = guest::Read32(second + 24);
  EXPECT_EQ(guest::Read32(point), 0u) << "a plain point";
  // A point template keeps x, y and z at +4, +8 and +12, so this is y of {1, 2, 3}.
  EXPECT_EQ(Float(point + 8), 2.0f);
  EXPECT_EQ(guest::Read32(point + 16), 0u) << "no controllers";
  EXPECT_EQ(guest::Read32(second + 20), 0u) << "no target";
  // The sixth parameter, at 5 * 4 = 20 bytes. It is compared as an integer, not as a float.
  EXPECT_EQ(guest::Read32(parameters + 20), 6u);

  const uint32_t setting = guest::Read32(main + model::kListsRenderSetting);
  ASSERT_NE(setting, 0u);
  const uint32_t fog = guest::Read32(setting);
  EXPECT_EQ(guest::Read32(fog), 3u);
  // The fog distances are given as 5 and 9 and stored as floats, while the mode before them is an
  // integer word.
  EXPECT_EQ(Float(fog + 8), 5.0f);
  EXPECT_EQ(Float(fog + 12), 9.0f);
  EXPECT_EQ(guest::Read32(fog + 16), 0xFF808080u);
  const uint32_t placement = guest::Read32(fog + 4);
  EXPECT_EQ(guest::Read32(placement), 7u);
  // Read as signed because the placement may lie left of the origin; unsigned, -40 would come back
  // as 65496.
  EXPECT_EQ(Half(placement + 4), -40);
  EXPECT_EQ(guest::Read16(placement + 6), 300u);
  EXPECT_EQ(Float(placement + 8 + 60), 1.0f);

  // The value set's records follow the tree root {a {c}, b}; c (part 3) is
  // the animated one.
  const uint32_t entry = guest::Read32(guest::Read32(main + model::kListsModels));
  // The model entry has four words used here: the template tree at +0, then the lists of node,
  // model and mesh value sets at +4, +8 and +12. The last two are zero when nothing of that kind
  // animates.
  const uint32_t sets = guest::Read32(entry + 4);
  ASSERT_NE(sets, 0u);
  EXPECT_EQ(guest::Read32(sets + 4), 0u);
  EXPECT_EQ(guest::Read32(entry + 8), 0u);
  EXPECT_EQ(guest::Read32(entry + 12), 0u);
  const uint32_t root = guest::Read32(sets), a = guest::Read32(root);
  // Value records use their own link order: first child at +0, next sibling at +4, value node at
  // +8. They carry no part number, so position in the tree is what ties a record to its part.
  const uint32_t b = guest::Read32(a + 4), c = guest::Read32(a);
  ASSERT_NE(b, 0u);
  ASSERT_NE(c, 0u);
  // Parts that do not animate still get a record, since the tree must keep the shape of the parts;
  // they just have no value node.
  for (uint32_t r : {root, a, b}) EXPECT_EQ(guest::Read32(r + 8), 0u);
  const uint32_t node = guest::Read32(c + 8);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(guest::Read32(node), 0x20000000u) << "looping";
  EXPECT_EQ(Float(node + 4), 60.0f);
  const uint32_t track = guest::Read32(node + 8);
  EXPECT_EQ(guest::Read32(track), 0u);
  // The stream's length in bytes: the six given for the track. The last of them is read at index 5
  // below.
  EXPECT_EQ(guest::Read32(track + 4), 6u);
  EXPECT_EQ(guest::Read8(track + 12), 3u);
  const uint32_t stream = guest::Read32(track + 16);
  EXPECT_EQ(guest::Read8(stream), 0x11u);
  EXPECT_EQ(guest::Read8(stream + 5), 5u);
}

// A part's model with a material chain (the second with its own combiner
// block and a 2 x 2 texture, whose texels the writer swizzles), a part whose
// mesh blends three key frames, and the first value set's lists of model
// and mesh entries: the material with id 7 and the morphing mesh animate.
TEST_F(CacheTest, AWrittenModelCarriesMaterialsMorphsAndTheirAnimations) {
  // Copied because the shared list is const and the other tests expect it unchanged.
  std::vector<fixtures::ModelPart> parts = kParts;
  parts[1].model_flags = 0x2001;
  parts[1].format = 0x600;
  std::vector<uint8_t> combiner(32, 0);
  combiner[8] = 0x85;
  combiner[31] = 0x40;
  parts[1].materials = {
      {.id = 3, .flags = 0x40010, .rotation = {0, 0, 0.25f}, .v_divisor = 2, .v_address = 2},
      {.id = 7,
       .flags = 0x10,
       .u_offset = 0.5f,
       .u_repeat = 4,
       .v_repeat = 2,
       .factor = 0.5f,
       .texture = {2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}},
       .combiner = combiner}};
  // One position for each of the 36 vertices that Box makes. A mesh with another vertex count
  // needs key frames of that length.
  const std::vector<std::array<float, 3>> frame(36, {1, 2, 3});
  parts[3].mesh = fixtures::Box({0.1f, 0.1f, 0.1f}, {0, 0, 0}, 0xFF808080);
  parts[3].morph = {.flags = fixtures::kMorphBlends, .keyframes = {frame, frame, frame}};
  // The part and the material id together select what animates: part 1 has materials 3 and 7, and
  // the entry using these values names 7.
  const fixtures::PartAnimation turn{
      .part = 1, .end = 30, .tracks = {{.channel = 5, .stream = {0x11, 1, 2}}}};
  fixtures::ModelExtras extras{.material_animations = {{.material = 7, .values = turn}},
                               .mesh_animations = {{.part = 3, .end = 90, .loop = true}}};
  extras.mesh_animations[0].tracks = {{.channel = 1, .stream = {0x11}}};
  const fixtures::ModelFiles files = fixtures::WriteModel(parts, extras);
  fixtures::DiscBuilder game = SmallGame();
  game.File("m/stage.dat", files.package).File("m/stage.rel", files.companion);
  MountGame(game);
  const uint32_t record = Load("m/stage", 1);
  ASSERT_NE(record, 0u);
  const uint32_t main = guest::Read32(record + model::kResourceLists);
  const uint32_t entry = guest::Read32(guest::Read32(main + model::kListsModels));
  const uint32_t root = guest::Read32(entry);
  const uint32_t a = guest::Read32(root + scene::kTplFirstChild);
  const uint32_t c = guest::Read32(a + scene::kTplFirstChild);

  // Part a's model source: its flags and its two material descriptions.
  const uint32_t list = guest::Read32(a + scene::kTplAttached);
  const uint32_t source = guest::Read32(list + 8), mesh = guest::Read32(list + 12);
  EXPECT_EQ(guest::Read32(source + 4), 0x2001u);
  EXPECT_EQ(guest::Read32(guest::Read32(mesh + 8)), 0x600u);
  const uint32_t first = guest::Read32(source + 8);
  ASSERT_NE(first, 0u);
  // Materials are chained through +4 in the order given, so the first is id 3 and the second id 7.
  const uint32_t second = guest::Read32(first + 4);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(guest::Read32(second + 4), 0u) << "two materials";
  EXPECT_EQ(guest::Read32(first), 0u) << "the default class";
  EXPECT_EQ(guest::Read16(first + 8), 3u);
  EXPECT_EQ(Float(first + 24), 0.25f) << "rotation z";
  EXPECT_EQ(Float(first + 32), 2.0f) << "v divisor";
  EXPECT_EQ(Float(first + 36), 1.0f) << "w scale";
  EXPECT_EQ(guest::Read32(first + 56), 2u) << "v addressing";
  EXPECT_EQ(guest::Read32(first + 64), 0x40010u);
  // The first material leaves its factor unset and gets 1; the second sets 0.5, read at the same
  // offset below.
  EXPECT_EQ(Float(first + 68), 1.0f);
  EXPECT_EQ(guest::Read32(first + 76), 0u) << "no texture";
  EXPECT_EQ(guest::Read32(first + 88), 0u) << "no combiner block";
  EXPECT_EQ(guest::Read16(second + 8), 7u);
  EXPECT_EQ(Float(second + 40), 0.5f) << "u offset";
  // The repeats are single bytes at +60 and +61, unlike the float offsets and divisors before
  // them.
  EXPECT_EQ(guest::Read8(second + 60), 4u);
  EXPECT_EQ(guest::Read8(second + 61), 2u);
  EXPECT_EQ(Float(second + 68), 0.5f);
  for (uint32_t k : {80u, 84u}) EXPECT_EQ(guest::Read32(second + k), 0u) << k;
  const uint32_t texture = guest::Read32(second + 76);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(guest::Read16(texture + 4), 2u);
  EXPECT_EQ(guest::Read16(texture + 6), 2u);
  EXPECT_EQ(guest::Read32(texture + 8), 6u) << "swizzled A8R8G8B8";
  EXPECT_EQ(guest::Read32(texture + 12), 0u) << "no mipmaps";
  const uint32_t block = guest::Read32(texture);
  EXPECT_EQ(guest::Read32(block + 28), 0u) << "not set up yet";
  // Swizzled: (0,0), (1,0), (0,1), (1,1).
  const uint32_t texels[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  // At 2 x 2 the swizzled order equals row order, so the texels match their input order. In a
  // texture 4 texels wide, (0,1) would move from index 4 in rows to index 2, and the expected
  // table would have to change too.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(guest::Read32(block + 32 + 4 * i), texels[i]) << i;
  const uint32_t combined = guest::Read32(second + 88);
  ASSERT_NE(combined, 0u);
  EXPECT_EQ(guest::Read8(combined + 8), 0x85u);
  // The word covers bytes 28 to 31 in little-endian order, so byte 31, set to 0x40, becomes the
  // top byte: 0x40000000.
  EXPECT_EQ(guest::Read32(combined + 28), 0x40000000u);

  // Part c's mesh morphs: the morph kind and a record of three key frames,
  // each a block of a position per vertex.
  const uint32_t morphing = guest::Read32(guest::Read32(c + scene::kTplAttached) + 12);
  EXPECT_EQ(guest::Read16(morphing + 12), 0x1000u);
  const uint32_t morph = guest::Read32(morphing + 20);
  EXPECT_EQ(guest::Read16(morph), 1u);
  EXPECT_EQ(guest::Read16(morph + 2), 3u);
  const uint32_t frames = guest::Read32(morph + 12);
  for (uint32_t f = 0; f < 3; ++f) {
    const uint32_t positions = guest::Read32(frames + 4 * f);
    ASSERT_NE(positions, 0u) << f;
    EXPECT_EQ(guest::Read32(positions + 28), 0u);
    // Key frames hold positions without other vertex data, 12 bytes each. Vertex 35 starts at 420
    // bytes past the 32-byte block header, and +8 is its z, 3.
    EXPECT_EQ(Float(positions + 32 + 12 * 35 + 8), 3.0f) << f;
  }

  // The first value set's three lists: node values (none animate), model
  // entries (a's draw list: its material 7) and mesh entries (c's mesh).
  const uint32_t values = guest::Read32(guest::Read32(entry + 4));
  const uint32_t models = guest::Read32(guest::Read32(entry + 8));
  const uint32_t meshes = guest::Read32(guest::Read32(entry + 12));
  ASSERT_NE(values, 0u);
  ASSERT_NE(models, 0u);
  ASSERT_NE(meshes, 0u);
  // Each of the three lists holds one set, followed by the zero that ends it.
  for (uint32_t k : {4u, 8u, 12u}) EXPECT_EQ(guest::Read32(guest::Read32(entry + k) + 4), 0u);
  // The model tree has the same links as the node tree: the root's first child is a, and a's first
  // child is c.
  const uint32_t model_a = guest::Read32(models), model_c = guest::Read32(model_a);
  EXPECT_EQ(guest::Read32(models + 8), 0u);
  const uint32_t drawn = guest::Read32(model_a + 8);
  ASSERT_NE(drawn, 0u);
  EXPECT_EQ(guest::Read32(drawn), 0u) << "one draw list";
  EXPECT_EQ(guest::Read32(drawn + 4), 0u) << "the model keeps no value node";
  const uint32_t material = guest::Read32(drawn + 8);
  ASSERT_NE(material, 0u);
  EXPECT_EQ(guest::Read32(material), 0u);
  // Only the animated material has a record, matched by this id. Material 3 of the same part is
  // absent, which the zero link just before confirms.
  EXPECT_EQ(guest::Read32(material + 4), 7u);
  const uint32_t node = guest::Read32(material + 8);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(Float(node + 4), 30.0f);
  EXPECT_EQ(guest::Read8(guest::Read32(node + 8) + 12), 5u);
  for (uint32_t k : {12u, 16u, 20u}) EXPECT_EQ(guest::Read32(material + k), 0u) << k;
  EXPECT_EQ(guest::Read32(model_c + 8), 0u);
  // Two steps down first-child links, root to a to c, because the animated mesh belongs to part 3.
  const uint32_t mesh_c = guest::Read32(guest::Read32(meshes));
  const uint32_t mesh_list = guest::Read32(mesh_c + 8);
  ASSERT_NE(mesh_list, 0u);
  const uint32_t mesh_entry = guest::Read32(mesh_list + 4);
  ASSERT_NE(mesh_entry, 0u);
  EXPECT_EQ(guest::Read32(mesh_entry), 0u);
  // A mesh entry keeps its value node at +4, whereas a material record keeps it at +8 after the
  // id.
  const uint32_t mesh_node = guest::Read32(mesh_entry + 4);
  EXPECT_EQ(guest::Read32(mesh_node), 0x20000000u) << "looping";
  EXPECT_EQ(Float(mesh_node + 4), 90.0f);
}

// The light set's animations (the set's second word leads to a record per
// light, each with its value node), the resource's camera view (the main
// entry's second word leads to a word holding the view data, whose eye and
// target are point templates) and a skinned mesh (its bone array, each
// bone's pairs keyed by the part's template, ended by a key of 0).
TEST_F(CacheTest, AWrittenModelCarriesLightAnimationsACameraAndASkin) {
  const fixtures::PartAnimation pulse{
      .end = 30, .loop = true, .tracks = {{.channel = 18, .stream = {0x11, 1, 2, 3}}}};
  fixtures::ModelExtras extras{.lights = {{.flags = 0x9}, {.flags = 0xD}},
                               .light_animations = {pulse, pulse}};
  extras.camera = fixtures::ModelCamera{.eye = {0, 3, 7}, .target = {0, 1, 0}, .far = 50};
  std::vector<fixtures::ModelPart> parts = kParts;
  // One inner list per bone, each number a weight for the part's own template. The first bone has
  // one weight, the second splits its weight as 0.25 + 0.75 = 1.
  parts[1].skin = {{1.0f}, {0.25f, 0.75f}};
  const fixtures::ModelFiles files = fixtures::WriteModel(parts, extras);
  fixtures::DiscBuilder game = SmallGame();
  game.File("m/lamp.dat", files.package).File("m/lamp.rel", files.companion);
  MountGame(game);
  const uint32_t record = Load("m/lamp", 1);
  ASSERT_NE(record, 0u);
  const uint32_t main = guest::Read32(record + model::kResourceLists);

  const uint32_t set = guest::Read32(guest::Read32(main + model::kListsLights));
  // The set's second word, zero in the stage test without light animations, leads here to the list
  // of animation trees.
  const uint32_t first = guest::Read32(set + 4);
  ASSERT_NE(first, 0u);
  // Light animation records are a plain chain: next at +0, value node at +4. The loop steps along
  // it once per light, so the check after it proves the chain ends at two.
  uint32_t animation = guest::Read32(first);
  for (int light = 0; light < 2; ++light) {
    ASSERT_NE(animation, 0u) << light;
    const uint32_t node = guest::Read32(animation + 4);
    ASSERT_NE(node, 0u) << light;
    EXPECT_EQ(Float(node + 4), 30.0f) << light;
    // Reading 16 bits instead of the byte used in the other tests also checks that the byte after
    // the channel is zero.
    EXPECT_EQ(guest::Read16(guest::Read32(node + 8) + 12), 18u) << light;
    EXPECT_EQ(guest::Read32(animation + 8), 0u) << light;
    animation = guest::Read32(animation);
  }
  EXPECT_EQ(animation, 0u) << "a record per light";

  const uint32_t owner = guest::Read32(main + 4);
  ASSERT_NE(owner, 0u);
  const uint32_t view = guest::Read32(owner);
  ASSERT_NE(view, 0u);
  EXPECT_EQ(guest::Read16(view + 4), 0x1u) << "the default up vector";
  EXPECT_EQ(Half(view + 6), 1) << "a perspective";
  EXPECT_EQ(Half(view + 10), 640);
  EXPECT_EQ(Half(view + 14), 480);
  EXPECT_EQ(Float(view + 44), 50.0f);
  // Eye and target use the same point layout as the lights, so +8 is y: 3 for the eye and 1 for
  // the target.
  EXPECT_EQ(Float(guest::Read32(view + 24) + 8), 3.0f);
  EXPECT_EQ(Float(guest::Read32(view + 28) + 8), 1.0f);

  const uint32_t models = guest::Read32(main + model::kListsModels);
  const uint32_t a = guest::Read32(guest::Read32(guest::Read32(models)) + scene::kTplFirstChild);
  const uint32_t mesh = guest::Read32(guest::Read32(a + scene::kTplAttached) + 12);
  EXPECT_EQ(guest::Read16(mesh + 12), 0x2000u);
  const uint32_t bones = guest::Read32(mesh + 20);
  ASSERT_NE(bones, 0u);
  // The bone array is pointers ended by zero, so with two bones the third word is the end.
  EXPECT_EQ(guest::Read32(bones + 8), 0u) << "two bones";
  // A bone's pairs are 8 bytes, a template key and then a float weight. The second bone therefore
  // has keys at +0 and +8 and its ending zero key at +16.
  const uint32_t blended = guest::Read32(bones + 4);
  EXPECT_EQ(guest::Read32(blended), a);
  EXPECT_EQ(Float(blended + 4), 0.25f);
  EXPECT_EQ(guest::Read32(blended + 8), a);
  EXPECT_EQ(Float(blended + 12), 0.75f);
  EXPECT_EQ(guest::Read32(blended + 16), 0u);
  EXPECT_EQ(Float(guest::Read32(bones) + 4), 1.0f);
}

TEST(ModelWriter, RefusesPartsWhoseParentDoesNotComeFirst) {
  // An empty list has no root and is refused.
  EXPECT_THROW(fixtures::WriteModel({}), std::invalid_argument);
  // A parent index must be lower than the part's own. Here part 0 names itself, and in the next
  // case part 1 does.
  EXPECT_THROW(fixtures::WriteModel({{.parent = 0}}), std::invalid_argument);
  EXPECT_THROW(fixtures::WriteModel({{}, {.parent = 1}}), std::invalid_argument);
}

}  // namespace

namespace {

// A lit part's vertex block, loaded: its stride and its vertices' words.
struct LitVertex {
  // Mirrors the stored order: position at 0, normal at 12, colour at 24, u and v at 28 and 32,
  // together 36 bytes.
  std::array<float, 3> position, normal;
  uint32_t colour;
  float u, v;
};

}  // namespace

// Checks the box face by face from the loaded block, without relying on the order of the faces or
// of the vertices within a face.
TEST_F(CacheTest, ALitPartsVerticesCarryTheirFacesOutwardNormalsAndCoordinatesAcrossEachFace) {
  // The half sizes all differ and the centre is off the origin, so mixed-up axes or a lost centre
  // would move a face away from its expected plane.
  constexpr std::array<float, 3> kHalf{0.1f, 0.2f, 0.3f}, kCentre{0, -0.2f, 0.5f};
  std::vector<fixtures::ModelPart> parts = {{.parent = -1},
                                            {.parent = 0,
                                             .mesh = fixtures::Box(kHalf, kCentre, 0xFF3060C0),
                                             .colour = 0xFF3060C0,
                                             .format = 0xA00,
                                             .normals = true}};
  const fixtures::ModelFiles files = fixtures::WriteModel(parts);
  fixtures::DiscBuilder game = SmallGame();
  game.File("m/lit.dat", files.package).File("m/lit.rel", files.companion);
  MountGame(game);
  const uint32_t record = Load("m/lit", 1);
  ASSERT_NE(record, 0u);
  const uint32_t main = guest::Read32(record + model::kResourceLists);
  const uint32_t root = guest::Read32(guest::Read32(guest::Read32(main + model::kListsModels)));
  const uint32_t list =
      guest::Read32(guest::Read32(root + scene::kTplFirstChild) + scene::kTplAttached);
  const uint32_t mesh = guest::Read32(list + 12);
  EXPECT_EQ(guest::Read32(guest::Read32(mesh + 8)), 0xA00u);
  const uint32_t primitive = guest::Read32(mesh + 16);
  ASSERT_EQ(guest::Read8(primitive + 33), 36u) << "position, normal, colour, coordinates";
  // The vertex count, which happens to equal the stride of 36 bytes checked above.
  ASSERT_EQ(Half(primitive + 34), 36);
  const uint32_t block = guest::Read32(primitive + 40) + 32;

  // Per face (six runs of six vertices): one outward normal along the axis
  // the face lies across, every vertex on that side of the box, and the
  // face's four corners at the four corners of the texture.
  for (uint32_t face = 0; face < 6; ++face) {
    std::vector<LitVertex> vs;
    for (uint32_t k = 0; k < 6; ++k) {
      // Face 2, vertex 1 is vertex 13, at 36 * 13 = 468 bytes into the data. This relies on the
      // six vertices of a face being stored together.
      const uint32_t at = block + 36 * (6 * face + k);
      LitVertex v{};
      for (uint32_t i = 0; i < 3; ++i) {
        v.position[i] = Float(at + 4 * i);
        v.normal[i] = Float(at + 12 + 4 * i);
      }
      v.colour = guest::Read32(at + 24);
      v.u = Float(at + 28);
      v.v = Float(at + 32);
      vs.push_back(v);
    }
    // Stays -1 if the normal is all zero, and the assertion below then stops the test before -1 is
    // used as an index.
    int axis = -1;
    for (int i = 0; i < 3; ++i)
      if (vs[0].normal[i] != 0) axis = i;
    ASSERT_GE(axis, 0) << "face " << face;
    const float sign = vs[0].normal[axis];
    EXPECT_EQ(std::abs(sign), 1.0f);
    // A face's two triangles share two corners, so six vertices give four distinct pairs; the set
    // drops the repeats.
    std::set<std::pair<float, float>> corners;
    for (const LitVertex& v : vs) {
      EXPECT_EQ(v.normal, vs[0].normal) << "face " << face;
      // The expected plane is computed, so a few units of rounding are allowed. For the face with
      // normal -y it is -0.2 - 0.2 = -0.4.
      EXPECT_FLOAT_EQ(v.position[axis], kCentre[axis] + sign * kHalf[axis]) << "face " << face;
      EXPECT_EQ(v.colour, 0xFF3060C0u);
      corners.insert({v.u, v.v});
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}))
        << "face " << face;
  }
}
