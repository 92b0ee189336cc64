// The primitive group drawn in a view: items of every kind through the
// recording draw, the real builders, binding, states and matrix routines,
// with the view's matrix, line width, render-state reset and fog bracket
// recorded.
#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/angles/angle_tables.h"
#include "game/render_device/camera_view.h"
#include "tests/game-overlay/group_fixture.h"

// The quad facing test calls these two itself, to build the turn it expects from the guest's own
// matrix code.
GUEST_DECLARE(000331E0);  // (out, axis letter, radians)
GUEST_DECLARE(00032870);  // MatrixMultiply(a, b, out)

namespace overlay_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

// One entry per recorded draw, in draw order, so a single match checks count, order and type
// together. Tests assert on it before they index Draws(), as a missing draw would otherwise be
// read out of range.
std::vector<uint32_t> Types() {
  std::vector<uint32_t> t;
  for (const Drawn& d : Draws()) t.push_back(d.type);
  return t;
}
// Flattens the positions to x, y, z triples, so vertex n starts at index 3n. Colours and texture
// pairs are left out.
std::vector<float> Xyz(const Drawn& d) {
  std::vector<float> out;
  for (const Vertex& v : d.vertices) out.insert(out.end(), {v.x, v.y, v.z});
  return out;
}

TEST_F(GroupDrawing, AnEmptyGroupDrawsNothingButResetsThePassBits) {
  // All eight low bits are set so that the clearing shows: the phase 2 pass takes 0xFF to 0x0F,
  // dropping bits 4 to 7 even though nothing is queued.
  guest::Write32(kRenderWord, 0xFF);
  CallCdecl(sub_000B8360, {entry_, 2});
  EXPECT_THAT(Draws(), ElementsAre());
  EXPECT_EQ(guest::Read32(kRenderWord), 0x0Fu);
  EXPECT_THAT(CallsOf("broadcast"), ElementsAre("broadcast(FFFFFFFF)"));

  // The word is set again because the first pass cleared it. With a line now queued, a silent pass
  // is due to its phase and not to an empty group, and the word must stay at 0xFF.
  guest::Write32(kRenderWord, 0xFF);
  CallCdecl(sub_000B4E40, {Vec(0, 0, 0), Vec(1, 1, 1), 1, 2, 6, 0});
  for (const uint32_t phase : {0u, 1u, 3u}) CallCdecl(sub_000B8360, {entry_, phase});
  EXPECT_THAT(Draws(), ElementsAre()) << "only phase 2 draws";
  EXPECT_EQ(guest::Read32(kRenderWord), 0xFFu);
}

TEST_F(GroupDrawing, ALineGoesAsTwoVerticesWithItsWidthAndTheViewUploadedAsItIs) {
  // Builders take colours with alpha in the low byte, while vertices carry it in the high byte:
  // 0x11223344 is sent as 0x44112233. Each end of the line has its own colour.
  CallCdecl(sub_000B4E40, {Vec(1, 2, 3), Vec(4, 5, 6), 0x11223344, 0xAABBCCDD, 9, 0});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kLineList));
  EXPECT_THAT(Xyz(Draws()[0]), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(Draws()[0].vertices[0].colour, 0x44112233u);
  EXPECT_EQ(Draws()[0].vertices[1].colour, 0xDDAABBCCu);
  EXPECT_EQ(g_uploaded, g_view_matrix);
  EXPECT_THAT(CallsOf("line width"), ElementsAre("line width(9,5)"));
}

TEST_F(GroupDrawing, APolylineOfNoPointsDrawsNothingAndOneOfMoreThan96IsLeftOutWithALogLine) {
  // Room for one point more than the limit of 96: three floats, 12 bytes, for each point and one
  // word for each colour.
  const uint32_t points = Alloc(97 * 12), colours = Alloc(97 * 4);
  for (uint32_t i = 0; i < 97 * 3; ++i) guest::WriteF32(points + 4 * i, static_cast<float>(i));
  // Each colour holds its index above an opaque alpha. Point 95 gets 0x5FFF, which reaches the
  // vertex as 0xFF00005F, so a colour taken from the wrong slot would show.
  for (uint32_t i = 0; i < 97; ++i) guest::Write32(colours + 4 * i, 0x100 * i + 0xFF);
  // Counts 0, 97 and 96 probe both ends of the range. Only the last of these is drawn, and the one
  // that is too long must not stop the items queued after it.
  CallCdecl(sub_000B4EB0, {points, colours, 0, 6, 0});
  CallCdecl(sub_000B4EB0, {points, colours, 97, 6, 0});
  CallCdecl(sub_000B4EB0, {points, colours, 96, 6, 0});
  // With 0x100 in the last argument the second argument is the colour itself. Without it, the same
  // argument is the address of one colour per point.
  CallCdecl(sub_000B4EB0, {points, 0x123456FF, 3, 6, 0x100});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kLineStrip, kLineStrip));
  EXPECT_EQ(Draws()[0].vertices.size(), 96u);
  // Point i starts at float 3i of the running sequence, so the x of the last point is 285.
  EXPECT_EQ(Draws()[0].vertices[95].x, 95.0f * 3);
  EXPECT_EQ(Draws()[0].vertices[95].colour, 0xFF00005Fu);
  EXPECT_EQ(Draws()[1].vertices[2].colour, 0xFF123456u) << "one colour for all";
  const std::string log = harness::LogText();
  EXPECT_NE(log.find("kind 2 needs 97 vertices"), std::string::npos) << log;
}

TEST_F(GroupDrawing, ACircleOfEightSegmentsSendsNinePointsTheLastOnTheFirst) {
  CallCdecl(sub_000B5260, {Vec(10, 20, 30), 0x204060FF, guest::F(2.0f), 8, 6, 0});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kLineStrip));
  const std::vector<Vertex>& v = Draws()[0].vertices;
  ASSERT_EQ(v.size(), 9u);
  // Exact equality is meant here: the ninth point must land on the first without rounding error,
  // or the outline would not close.
  EXPECT_EQ(v[8].x, v[0].x);
  EXPECT_EQ(v[8].y, v[0].y);
  std::vector<float> expected;
  for (int i = 0; i < 9; ++i) {
    // The angle runs negative from +y towards -x. At i = 2 it is -90 degrees, which gives (-2, 0,
    // 0) for the radius of 2.
    const double a = -2 * std::numbers::pi * i / 8;
    expected.insert(expected.end(), {float(2 * std::sin(a)), float(2 * std::cos(a)), 0.0f});
  }
  EXPECT_THAT(Xyz(Draws()[0]), Pointwise(FloatNear(1e-5f), expected));
  EXPECT_EQ(v[3].colour, 0xFF204060u);
  // The circle faces the screen at the centre placed through the view.
  EXPECT_THAT(g_uploaded, ElementsAre(1, 0, 0, 110, 0, 1, 0, 70, 0, 0, 1, 37));
}

TEST_F(GroupDrawing, ARunOfUntexturedItemsUnbindsTheTextureOnce) {
  const uint32_t a = Vec(0, 0, 0), b = Vec(1, 1, 1), size = Vec(4, 2, 0);
  // Six draws but three binds. The first line unbinds, and the next line, the polyline and the
  // circle rely on that. The quad issues its own bind even with texture 0, which ends the run, so
  // the last line has to unbind again.
  CallCdecl(sub_000B4E40, {a, b, 1, 1, 6, 0});
  CallCdecl(sub_000B4E40, {a, b, 1, 1, 6, 0});
  CallCdecl(sub_000B4EB0, {a, 1, 1, 6, 0x100});
  CallCdecl(sub_000B5260, {a, 1, guest::F(1.0f), 4, 6, 0});
  CallCdecl(sub_000B5030, {0, a, size, 1, 0, 0, 0, 0, 0});
  CallCdecl(sub_000B4E40, {a, b, 1, 1, 6, 0});
  Draw();
  EXPECT_THAT(Types(),
              ElementsAre(kLineList, kLineList, kLineStrip, kLineStrip, kQuadList, kLineList));
  EXPECT_THAT(CallsOf("bind"), ElementsAre("bind(0,0,0,0,0)", "bind(0,0,0,0,0)", "bind(0,0,0,0,0)"))
      << "the first line, the quad and the line after it";
}

TEST_F(GroupDrawing, TheDebugBoxDrawsItsOutlineThreeEdgesAndSixFacesInOrder) {
  const uint32_t m = Identity();
  // The outline strip's ten vertices make nine segments, and the three single lines bring them to
  // the twelve edges of a box. Its corners are a = (0, 0, 0) and b = (1, 2, 3).
  CallCdecl(sub_000B8730, {0, m, Vec(0, 0, 0), Vec(1, 2, 3), 0x112233FF, 0x3F0000});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kLineStrip, kLineList, kLineList, kLineList, kTriangleStrip,
                                   kTriangleStrip, kTriangleStrip, kTriangleStrip, kTriangleStrip,
                                   kTriangleStrip));
  EXPECT_EQ(Draws()[0].vertices.size(), 10u);
  EXPECT_THAT(Xyz(Draws()[1]), ElementsAre(1, 0, 0, 1, 0, 3));
  using F = std::vector<float>;
  std::vector<F> faces;
  // Draws 0 to 3 are the outline and the three edges, so the faces start at 4. Each is a strip of
  // four corners whose two triangles share the edge between the second and third.
  for (size_t i = 4; i < Draws().size(); ++i) faces.push_back(Xyz(Draws()[i]));
  EXPECT_THAT(faces, ElementsAre(F{0, 0, 3, 1, 0, 3, 0, 2, 3, 1, 2, 3},    // z = b.z
                                 F{0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 3},    // x = a.x
                                 F{0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 0},    // z = a.z
                                 F{1, 0, 0, 1, 2, 0, 1, 0, 3, 1, 2, 3},    // x = b.x
                                 F{0, 2, 0, 1, 2, 0, 0, 2, 3, 1, 2, 3},    // y = b.y
                                 F{0, 0, 0, 1, 0, 0, 0, 0, 3, 1, 0, 3}));  // y = a.y
  // The faces keep the red, green and blue of the edge colour but take alpha 0x3F from the last
  // argument.
  EXPECT_EQ(Draws()[4].vertices[0].colour, 0x3F112233u);
}

TEST_F(GroupDrawing, TheViewSlotPassDrawsListBInTheRememberedView) {
  CallCdecl(sub_000B4E40, {Vec(0, 0, 0), Vec(1, 1, 1), 1, 1, 6, 0});
  // The group's flag byte decides which list a builder adds to. Setting it between the two calls
  // puts the line in list A and the polyline in list B, so a pass over the wrong list would show
  // as a line.
  guest::Write8(group_, group::kListB);
  CallCdecl(sub_000B4EB0, {Vec(0, 0, 0), 1, 1, 6, 0x100});
  guest::Write32(kPrimitiveView, kOtherView);
  Draw();
  EXPECT_THAT(Types(), ElementsAre(kLineStrip));
  EXPECT_THAT(CallsOf("view matrix"), ElementsAre("view matrix(7100)"));
}

TEST_F(GroupDrawing, ACentredQuadTurnsAboutItsCentreAndTakesTheDefaultCorners) {
  const uint32_t size = Vec(4, 2, 0);
  // A size of 4 by 2 gives corners at x = -2 and 2, y = -1 and 1 around the origin. The centre is
  // not in the vertices but in the uploaded matrix, where (1, 2, 3) moves the view's offsets 100,
  // 50, 7 to 101, 52, 10. The zero texture pointer selects the default corner pairs.
  CallCdecl(sub_000B5030, {0x1, Vec(1, 2, 3), size, 0xFF0000FF, 0, 0, 0, 0, 0});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kQuadList));
  EXPECT_THAT(Xyz(Draws()[0]), ElementsAre(-2, 1, 0, 2, 1, 0, 2, -1, 0, -2, -1, 0));
  std::vector<float> uv;
  for (const Vertex& v : Draws()[0].vertices) uv.insert(uv.end(), {v.u, v.v});
  EXPECT_THAT(uv, ElementsAre(0, 0, 1, 0, 1, 1, 0, 1));
  EXPECT_THAT(g_uploaded, ElementsAre(1, 0, 0, 101, 0, 1, 0, 52, 0, 0, 1, 10))
      << "no facing flags: the quad keeps the world's axes";
}

TEST_F(GroupDrawing, AQuadFacingTheViewTakesTheViewsColumnsAndTurnsTheOtherWay) {
  // The linear entries are far from an identity, so a column kept from the view differs from one
  // replaced by a unit axis. In each case below, the columns not named in its comment become unit
  // axes.
  g_view_matrix = {0, -1, 2, 100, 1, 0, 3, 50, 4, 5, 1, 7};
  struct Case {
    uint16_t shape;
    std::array<float, 9> linear;
  };
  const Case cases[] = {
      {0x20, {1, -1, 2, 0, 0, 3, 0, 5, 1}},  // columns 1 and 2
      {0x40, {0, 0, 2, 1, 1, 3, 4, 0, 1}},   // columns 0 and 2
      {0x80, {0, -1, 0, 1, 0, 0, 4, 5, 1}},  // columns 0 and 1
      {0xC0, {0, 0, 2, 1, 1, 3, 4, 0, 1}},   // 0x40 wins
      {0x60, {0, -1, 2, 1, 0, 3, 4, 5, 1}},  // all three
  };
  for (const Case& c : cases) {
    CallCdecl(sub_000B4D40);
    CallCdecl(sub_000B5030, {c.shape, Vec(1, 0, 0), Vec(1, 1, 0), 1, 0, 0, 0, 0, 0});
    Draw();
    // Facing changes only the linear part. The offsets are the centre (1, 0, 0) taken through the
    // full view: 0 + 100, 1 + 50 and 4 + 7.
    const std::array<float, 12> expected = {c.linear[0], c.linear[1], c.linear[2], 100,
                                            c.linear[3], c.linear[4], c.linear[5], 51,
                                            c.linear[6], c.linear[7], c.linear[8], 11};
    EXPECT_EQ(g_uploaded, expected) << "shape " << c.shape;
  }
  // A turn about z by the angle's negative, in the world's axes.
  g_view_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  CallCdecl(sub_000B4D40);
  // The view is now an identity without offset and the quad sits at the origin, so the upload is
  // the turn alone. The angle is given in degrees: 30 must come out as a turn of about -0.5236
  // radians.
  CallCdecl(sub_000B5030, {0x8 | 0x2, Vec(0, 0, 0), Vec(1, 1, 0), 1, 0, 0, guest::F(30.0f), 0, 0});
  Draw();
  const std::array<float, 12> turned = g_uploaded;
  const uint32_t x = Alloc(48), z = Alloc(48);
  const float radians = static_cast<float>(-30 * std::numbers::pi / 180);
  CallCdecl(sub_000331E0, {x, 'x', guest::F(radians)});
  CallCdecl(sub_000331E0, {z, 'z', guest::F(radians)});
  // The product is written over the x turn, which is why x is the matrix read back.
  CallCdecl(sub_00032870, {x, z, x});
  std::array<float, 12> expected;
  guest::ReadBytes(x, expected.data(), 48);
  EXPECT_THAT(turned, Pointwise(FloatNear(1e-6f), expected));
}

TEST_F(GroupDrawing, AStripInItsOwnFrameTakesItsPairsAndScreenSourcesAreFogFree) {
  const uint32_t points = Alloc(36), uv = Alloc(24), orientation = Alloc(16);
  for (uint32_t i = 0; i < 9; ++i) guest::WriteF32(points + 4 * i, static_cast<float>(i));
  for (uint32_t i = 0; i < 6; ++i) guest::WriteF32(uv + 4 * i, 0.5f * i);
  // Only this strip gets an orientation and a position, so the orientation calls must appear once.
  // Its source has no id in the low bits, while the fan's 0x10000009 has one and must leave the
  // fog alone.
  CallCdecl(sub_000B6CB0,
            {points, 0x01020304, uv, orientation, Vec(5, 6, 7), 3, 0x10000000, 0, 0x100});
  CallCdecl(sub_000B6FB0, {points, 0x01020304, 0, 0, 0, 3, 0x10000009, 0, 0x100});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kTriangleStrip, kTriangleFan));
  std::vector<float> pairs;
  for (const Vertex& v : Draws()[0].vertices) pairs.insert(pairs.end(), {v.u, v.v});
  EXPECT_THAT(pairs, ElementsAre(0, 0.5f, 1, 1.5f, 2, 2.5f));
  EXPECT_EQ(Draws()[1].vertices[2].u, 0.0f) << "no pairs";
  EXPECT_THAT(CallsOf("fog"), ElementsAre("fog off", "fog restore"))
      << "only the strip without a texture id samples the screen";
  EXPECT_THAT(CallsOf("orientation"), ElementsAre("orientation angles", "orientation build"));
}

TEST_F(GroupDrawing, ATexturedDiscIsAFanFromTheCentreWithItsColoursAndPairs) {
  const uint32_t colours = Alloc(6 * 4), uv = Alloc(6 * 8);
  for (uint32_t i = 0; i < 6; ++i) guest::Write32(colours + 4 * i, 0x10 + i);
  for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(uv + 4 * i, static_cast<float>(i));
  // Four segments need six vertices: the centre, four rim points and the first rim point again.
  // That repeated point still reads its own entries, colour 0x15 and the pair starting at 10. The
  // start angle of 90 degrees puts the first rim point at (-1, 0, 0).
  CallCdecl(sub_000B52D0, {Vec(0, 0, 0), colours, uv, guest::F(1.0f), guest::F(90.0f), 4, 0, 0, 0});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kTriangleFan));
  const std::vector<Vertex>& v = Draws()[0].vertices;
  ASSERT_EQ(v.size(), 6u);
  EXPECT_THAT(Xyz(Draws()[0]),
              Pointwise(FloatNear(1e-5f), std::vector<float>{0, 0, 0, -1, 0, 0, 0, -1, 0, 1, 0, 0,
                                                             0, 1, 0, -1, 0, 0}));
  EXPECT_EQ(v[5].colour, 0x15000000u);
  EXPECT_EQ(v[5].u, 10.0f);
}

TEST_F(GroupDrawing, TheDebugDiscIsAFanOfEighteenPointsAndSixteenSpokes) {
  const uint32_t m = Identity();
  // Byte 28 is the eighth float, the y offset of the 3 by 4 matrix. With the 0.5 passed below, the
  // whole disc must lie at y = 1.5.
  guest::WriteF32(m + 28, 1.0f);
  CallCdecl(sub_000B8DC0, {m, guest::F(0.5f), 0xDEAD, 0xAAAAAAFF, 0x555555FF});
  Draw();
  ASSERT_EQ(Draws().size(), 17u);
  EXPECT_EQ(Draws()[0].type, kTriangleFan);
  const std::vector<Vertex>& fan = Draws()[0].vertices;
  ASSERT_EQ(fan.size(), 18u);
  EXPECT_EQ(fan[0].colour, 0xFFAAAAAAu);
  EXPECT_EQ(fan[1].colour, 0xFF555555u);
  for (const Vertex& p : fan) EXPECT_EQ(p.y, 1.5f);
  // Rim points start at fan[1] and are 22.5 degrees apart, so fan[5] is four steps on, at 90
  // degrees and radius 2.
  EXPECT_THAT((std::vector<float>{fan[5].x, fan[5].z}),
              Pointwise(FloatNear(1e-5f), std::vector<float>{-2, 0}))
      << "a quarter turn from +z towards -x";
  EXPECT_EQ(fan[17].x, fan[1].x);
  EXPECT_EQ(fan[17].z, fan[1].z);
  // Spoke i ends on rim point i. The closing point, fan[17], repeats fan[1] and gets no spoke of
  // its own.
  for (size_t i = 1; i < 17; ++i) {
    EXPECT_EQ(Draws()[i].type, kLineList);
    EXPECT_EQ(Draws()[i].vertices[1].x, fan[i].x);
    EXPECT_EQ(Draws()[i].vertices[1].z, fan[i].z);
  }
  const uint32_t first = guest::Read32(group_ + group::kHeadA);
  EXPECT_EQ(guest::Read16(first + prim::kFlags), 0x216);
}

TEST_F(GroupDrawing, TheDebugDiscWithoutAMatrixAddsNothing) {
  // A zero matrix address is accepted and queues neither the fan nor the spokes.
  CallCdecl(sub_000B8DC0, {0, guest::F(0.2f), 0, 0x404040C8, 0x808080C8});
  Draw();
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
}  // namespace overlay_test

namespace overlay_test {
namespace {

// The points a screen-placed disc projects for its texture coordinates: the
// origin for the centre, then its rim scaled by the two floats times the
// radius, from angle zero whatever the disc's start angle.
TEST_F(GroupDrawing, AScreenPlacedDiscProjectsItsScaledRimFromAngleZero) {
  const uint32_t scale = Alloc(8);
  guest::WriteF32(scale, 2.0f);
  guest::WriteF32(scale + 4, 3.0f);
  // The third argument points at the two scale floats here, not at a pair for each vertex as in
  // the textured disc.
  CallCdecl(sub_000B52D0,
            {Vec(0, 0, 0), 0x11, scale, guest::F(1.0f), guest::F(90.0f), 4, 0x10000000, 0, 0x500});
  Draw();
  ASSERT_THAT(Types(), ElementsAre(kTriangleFan));
  std::vector<float> projected;
  for (const std::string& call : CallsOf("project(")) {
    // The recorder logs the arguments as the hexadecimal bits of floats, so they are parsed as
    // words and cast back without loss.
    uint32_t x = 0, y = 0;
    ASSERT_EQ(std::sscanf(call.c_str(), "project(%X,%X,", &x, &y), 2) << call;
    projected.insert(projected.end(), {std::bit_cast<float>(x), std::bit_cast<float>(y)});
  }
  // The centre comes first, then five rim points with x scaled by 2 and y by 3. Angle zero gives
  // (0, 3) and a quarter turn gives (-2, 0).
  EXPECT_THAT(projected, Pointwise(FloatNear(1e-5f),
                                   std::vector<float>{0, 0, 0, 3, -2, 0, 0, -3, 2, 0, 0, 3}));
  EXPECT_THAT(Xyz(Draws()[0]).at(3), FloatNear(-1, 1e-6f)) << "the rim itself starts at 90";
  EXPECT_THAT(CallsOf("fog"), ElementsAre("fog off", "fog restore"));
}

}  // namespace
}  // namespace overlay_test
