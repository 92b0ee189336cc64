// A strand ribbon's push block through the push-buffer walker to the
// draw-recording renderer: one triangle strip of two vertices a sample.
#include "game/effects/strand_cloud.h"
#include "game/render_device/render_device.h"
#include "tests/game-effects/draw_fixture.h"

GUEST_DECLARE(000A93C0);  // edi = strand, (view direction)

// Every sample direction is the segment's own axis.
extern "C" void sub_0009D8C0(X86Context& ctx, uint8_t*) {
  const float d[3] = {0.0f, 1.0f, 0.0f};
  guest::WriteBytes(guest::Arg(ctx, 0), d, sizeof d);
  guest::Return(ctx);
}

namespace {

namespace sc = game::effects::strand_cloud;

class RibbonDrawTest : public draw_test::DrawTest {};

TEST_F(RibbonDrawTest, StrandBlockDrawsOneStripOfTwoVerticesASample) {
  WriteFloats(0x13FD18, {1.0f});
  WriteFloats(0x13FD00, {0.5f});
  WriteFloats(0x13FC68, {0.0f});
  WriteFloats(0x1409C4, {255.0f});
  // Two parts ten apart on x; the strand's five samples 0, 1, ..., 4 along.
  const uint32_t cloud = Data(sc::kRecordSize), parts = Data(8);
  guest::Fill(cloud, 0, sc::kRecordSize);
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t m = Data(48);
    WriteFloats(m, {1, 0, 0, 10.0f * static_cast<float>(p), 0, 1, 0, 0, 0, 0, 1, 0});
    guest::Write32(parts + 4 * p, m);
  }
  guest::Write32(cloud + sc::kPartMatrices, parts);
  guest::Write16(cloud + sc::kParts, 2);
  WriteFloats(cloud + sc::kHalfWidth, {0.5f});
  WriteFloats(cloud + sc::kAlphaScale, {1.0f});
  constexpr uint32_t m = 5;
  const uint32_t s = Data(64), distances = Data(4 * m), angles = Data(4 * m), radii = Data(4 * m),
                 segments = Data(2 * m);
  guest::Fill(s, 0, 64);
  guest::Fill(angles, 0, 4 * m);
  guest::Fill(radii, 0, 4 * m);
  guest::Fill(segments, 0, 2 * m);
  for (uint32_t i = 0; i < m; ++i) WriteFloats(distances + 4 * i, {static_cast<float>(i)});
  guest::Write32(s + sc::kCloud, cloud);
  guest::Write32(s + sc::kSampleDistances, distances);
  guest::Write32(s + sc::kSampleAngles, angles);
  guest::Write32(s + sc::kSampleRadii, radii);
  guest::Write32(s + sc::kSampleSegments, segments);
  WriteFloats(s + sc::kAlpha, {1.0f});
  guest::Write16(s + sc::kSampleCapacity, 8);
  guest::Write16(s + sc::kSamplesInUse, m);
  guest::Write16(s + sc::kNewest, m - 1);
  const uint32_t view = Data(12);
  WriteFloats(view, {0, 0, 1});

  // Position, diffuse colour and one texture pair: the game's 24-byte vertex.
  CallStdcall(sub_000EC780, {0x142});
  CallCdecl(sub_000A93C0, {view}, {.edi = s});
  ASSERT_EQ(draw_test::Draws().size(), 1u);
  const draw_test::DrawCall& d = draw_test::Draws()[0];
  EXPECT_EQ(d.count, 2 * m);
  EXPECT_EQ(d.stride, 24u);
  EXPECT_EQ(d.F(2, 0), 1.0f);
  EXPECT_EQ(d.F(2, 1), -0.5f);
  EXPECT_EQ(d.F(3, 1), 0.5f);
  EXPECT_EQ(d.W(9, 3), 0x00FFFFFFu);
}

}  // namespace
