// The light constant block helpers, and the node base class registration.
#include <gmock/gmock.h>

#include <cmath>

#include "game/classes/class_registry.h"
#include "tests/game-render-device/render_fixture.h"

using namespace render_test;
using namespace game::render_device;
using guest::F;

namespace {

using Vec4 = gpu::Vec4;

class LightConstantsTest : public RenderTest {
 protected:
  // The image constants get values easy to tell apart, so a cone term built from the wrong one
  // misses its expected number. 90 is the largest cone angle accepted.
  void SetUp() override {
    RenderTest::SetUp();
    WriteFloats(0x14125C, {90.0f});
    WriteFloats(0x141258, {3.0f});
    WriteFloats(0x141254, {4.0f});
    WriteFloats(0x140BE0, {0.25f});
    WriteFloats(0x141250, {5.0f});
    WriteFloats(0x140BE4, {6.0f});
    WriteFloats(0x140EBC, {7.0f});
    // Kinds 1..6 name the six bodies in code order.
    WriteTable(0x34FEC, {0x34E80, 0x34EA0, 0x34EC0, 0x34EE0, 0x34F00, 0x34F20});
    block_ = Data(80);
    // A nonzero fill, so a zero expected in a row proves the helper wrote it.
    guest::Fill(block_, 0xEE, 80);
  }
  // The offset is in bytes. The five 16-byte rows hold position at 0, direction at 16, cone terms
  // at 32, attenuation terms at 48 and colour at 64.
  Vec4 Row(uint32_t offset) const { return guest::Read<Vec4>(block_ + offset); }
  uint32_t block_ = 0;
};

TEST_F(LightConstantsTest, PositionDirectionColourAndGivenTerms) {
  CallCdecl(sub_000350E0, {block_, F(1), F(2), F(3)});
  // The direction is stored negated: (1, -2, 0) becomes (-1, 2, -0).
  CallCdecl(sub_00035100, {block_, F(1), F(-2), F(0)});
  CallCdecl(sub_00035130, {block_, 0x80FF0033});
  EXPECT_EQ(Row(0), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(Row(16), (Vec4{-1, 2, -0.0f, 0}));
  const float k = kByteToUnitValue;
  // Colour bytes are unpacked from the lowest up and scaled by 1/255: 0x33, 0x00, 0xFF, then 0x80
  // as the fourth component.
  EXPECT_EQ(Row(64), (Vec4{0x33 * k, 0, 0xFF * k, 0x80 * k}));
  CallCdecl(sub_00034E00, {block_, F(1), F(2), F(3), F(4), F(5), F(6)});
  EXPECT_EQ(Row(32), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(Row(48), (Vec4{4, 5, 6, 0}));
  EXPECT_EQ(CallCdecl(sub_000351A0, {0x1234}), 0x1234u);
}

// At 60 degrees q is 0.5, so kind 4 expects 4 * 0.5 * 0.25 = 0.5, then 8 and -4. Kinds outside 1
// to 6, an angle of 0 and angles above 90 all give the constant term 1 alone.
TEST_F(LightConstantsTest, ConeTermsByKindAndTheDefaultOutsideTheAngles) {
  const double q = std::cos(60.0 * M_PI / 180.0);  // 0.5: R = 2, S = 4
  struct Case {
    uint32_t kind;
    float angle;
    Vec4 terms;
  };
  const Case cases[] = {
      {0, 60, {1, 0, 0, 0}},
      {7, 60, {1, 0, 0, 0}},
      {3, 90.5f, {1, 0, 0, 0}},  // above the largest angle: the default
      {3, 0.0f, {1, 0, 0, 0}},
      {1, 60, {static_cast<float>(q * 3), 4, 0, 0}},
      {2, 60, {-1, 2, 0, 0}},
      {3, 60, {0, -1, 2, 0}},
      {4, 60, {static_cast<float>(4 * q * (q - 0.25)), 8, -4, 0}},
      {5, 60, {static_cast<float>(4 * q * 5), static_cast<float>((q + 1) * 4 * 6), 20, 0}},
      {6, 60, {static_cast<float>(1 - 8 * q * q), static_cast<float>(4 * q * 6), 28, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CallCdecl(sub_00034E40, {block_, F(c.angle), c.kind});
    // Compared with a tolerance because the expected terms use a double-precision cosine, while
    // the image's degree factor is a float.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Row(32)[i], c.terms[i], 1e-5) << i;
  }
}

// The terms are the constant, linear and quadratic factors of a divisor that brings the light down
// to the falloff at the range. For range 2 and falloff 0.5, mode 1 gives 1 + 0.5 * 2 = 2, mode 3
// gives 1 + 0.25 * 4 = 2, and mode 2 takes half of each: 1 + 0.25 * 2 + 0.125 * 4 = 2.
TEST_F(LightConstantsTest, AttenuationTermsByMode) {
  struct Case {
    float range, falloff;
    uint32_t mode;
    Vec4 terms;
  };
  const Case cases[] = {
      {2, 0.5f, 1, {1, 0.5f, 0, 0}},  {2, 0.5f, 2, {1, 0.25f, 0.125f, 0}},
      {2, 0.5f, 3, {1, 0, 0.25f, 0}}, {-1, 0.5f, 1, {1, 0, 0, 0}},  // a negative range: mode 0
      {2, 1.0f, 1, {1, 0, 0, 0}},                                   // no falloff below 1
      {2, 0.5f, 4, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CallCdecl(sub_00035010, {block_, F(c.range), F(c.falloff), c.mode});
    EXPECT_EQ(Row(48), c.terms);
  }
}

TEST_F(LightConstantsTest, NodeBaseClassRegistersUnderTheRoot) {
  const game::classes::Descriptor root{game::classes::kRootClass};
  // The root descriptor is filled in before the call because the node class takes its descriptor
  // size and five slots from it.
  root.flags() = 1;
  root.descriptor_size() = 60;
  for (uint32_t k = 0; k < 5; ++k) root.slot(k) = 0x70000 + k;
  CallCdecl(sub_0001C570);
  const game::classes::Descriptor node{game::classes::kNodeBaseClass};
  EXPECT_TRUE(node.registered());
  EXPECT_EQ(node.parent(), game::classes::kRootClass);
  EXPECT_EQ(node.instance_size(), 8u);
  EXPECT_EQ(node.descriptor_size(), 60u);
  EXPECT_EQ(node.category(), 0x13FCDCu);
  EXPECT_EQ(node.name(), 0x140B20u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(node.slot(k), 0x70000 + k);
}

}  // namespace
