// Texture matrices, their constants by coordinate kind, and the stage,
// register and coordinate-set assignment of a chain.
#include <cmath>

#include "game/render_device/camera_view.h"
#include "tests/game-materials/materials_fixture.h"

namespace materials_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::HasSubstr;
using testing::Pointwise;

// Distance from a routine's register number to its place in the captured constants: register 10 is
// read back as Constant(106).
constexpr uint32_t kBias = 96;

class TextureMatrixTest : public MaterialsTest {
 protected:
  // Stages in chain order; 255 stands for a material that got none.
  std::vector<int32_t> Stages(const std::vector<uint32_t>& chain) {
    std::vector<int32_t> out;
    for (uint32_t m : chain) out.push_back(Word(m, kStage));
    return out;
  }
  // Passes the head alone, as the routine follows the links itself, and returns the number of
  // stages taken. The vector must not be empty, because chain[0] is read.
  uint32_t Assign(const std::vector<uint32_t>& chain) {
    return CallCdecl(sub_00025830, {chain[0]});
  }
  // Three rows of four floats, with the translation last in each row: elements 3, 7 and 11.
  static std::vector<float> Matrix(uint32_t m) {
    std::vector<float> v(12);
    guest::ReadBytes(m + kMatrix, v.data(), 48);
    return v;
  }
};

TEST_F(TextureMatrixTest, TenPlainMaterialsTakeStagesZeroToSeven) {
  const auto chain = Chain({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Eight is the limit: the ninth and tenth materials are not counted and keep 255.
  EXPECT_EQ(Assign(chain), 8u);
  EXPECT_THAT(Stages(chain), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 255, 255));
  for (int k = 0; k < 8; ++k) {
    // Three registers for each stage's matrix, so stage 7 starts at 64 + 21 = 85 and no two ranges
    // overlap.
    EXPECT_EQ(Word(chain[k], kRegisterBase), 64 + 3 * k);
    EXPECT_EQ(Word(chain[k], kCoordinateSet), k);
  }
}

TEST_F(TextureMatrixTest, ALastStageMaterialTakesTheStageAfterSeven) {
  const auto chain = Chain({0, 0, 4, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Assign(chain), 8u);
  // The plain materials are numbered as if the third were absent: 0 and 1, then 2 to 6. With 7
  // given to the third, nothing is left for the ninth.
  EXPECT_THAT(Stages(chain), ElementsAre(0, 1, 7, 2, 3, 4, 5, 6, 255));
  EXPECT_EQ(Word(chain[2], kCoordinateSet), 7);
  EXPECT_EQ(Word(chain[2], kRegisterBase), 60) << "no constants of its own";
}

TEST_F(TextureMatrixTest, MultiStageMaterialsAndSets) {
  const auto chain = Chain({kMultiStage, 3, 0, kMultiStage, 1});
  EXPECT_EQ(Assign(chain), 5u) << "the multi-stage material counts twice";
  // A multi-stage material at the head gets 255. The three single-stage ones take 0 to 2, and the
  // later multi-stage one comes after them at 3, even though kind 1 follows it in the chain: 3 + 2
  // = 5 stages.
  EXPECT_THAT(Stages(chain), ElementsAre(255, 0, 1, 3, 2));
  // Not the 64 + 3 * 3 = 73 that its stage would give.
  EXPECT_EQ(Word(chain[3], kRegisterBase), 57);
  // Kinds 1..3 first, then plain ones, then the multi-stage material's two.
  EXPECT_EQ(Word(chain[1], kCoordinateSet), 0);
  EXPECT_EQ(Word(chain[4], kCoordinateSet), 1);
  EXPECT_EQ(Word(chain[2], kCoordinateSet), 2);
  EXPECT_EQ(Word(chain[3], kCoordinateSet), 3);
  EXPECT_EQ(CallCdecl(sub_00025830, {0}), 0u);
}

TEST_F(TextureMatrixTest, VAddressingModeTwoMovesTheVTranslation) {
  const uint32_t m = NewMaterial(0);
  // Three divisors, then three offsets. The scale is repeat over divisor, 1 / 2 for u and 2 / 4
  // for v, so both come to 0.5.
  WriteFloats(m + kUDivisor, {2.0f, 4.0f, 1.0f, 0.5f, 0.25f, 0.0f});
  guest::Write8(m + kURepeat, 1);
  guest::Write8(m + kVRepeat, 2);
  CallCdecl(sub_00024000, {m});
  // Scale (1/2, 2/4, 1) after the translation (-0.5, -0.25, 0).
  const std::vector<float> expected = {0.5f, 0, 0, -0.25f, 0, 0.5f, 0, -0.125f, 0, 0, 1, 0};
  // The offsets are scaled as well: -0.5 * 0.5 = -0.25 in u and -0.25 * 0.5 = -0.125 in v.
  EXPECT_THAT(Matrix(m), Pointwise(FloatNear(1e-6), expected));
  guest::Write32(m + kVAddress, 2);
  CallCdecl(sub_00024000, {m});
  // w = 1 / (2 / 4) = 2 joins the v offset before the scale.
  EXPECT_NEAR(Matrix(m)[7], -(2.0f + 0.25f) * 0.5f, 1e-6);
  // Replaces the u divisor alone. Without the threshold, the division by 0 would put an infinity
  // into the matrix.
  WriteFloats(m + kUDivisor, {0.0f});
  CallCdecl(sub_00024000, {m});
  EXPECT_EQ(Matrix(m)[0], 0.0f) << "a divisor below the threshold gives scale 0";
}

TEST_F(TextureMatrixTest, ConstantsByKind) {
  const uint32_t plain = NewMaterial(0), multi = NewMaterial(kMultiStage);
  // No assignment runs in this test, so the bases are set by hand, ten apart, to keep the uploads
  // from overlapping.
  guest::Write32(plain + kRegisterBase, 10);
  guest::Write32(multi + kRegisterBase, 20);
  // This routine takes its material in EAX, not on the stack. The description's scales of 1 and
  // offsets of 0 make the matrix an identity, so each register shows which row it received.
  CallCdecl(sub_00024FB0, {}, {.eax = plain});
  EXPECT_EQ(guest::Read32(plain + kFlags) & kMatrixStale, 0u);
  EXPECT_THAT(Constant(kBias + 10), ElementsAre(1, 0, 0, 0));
  EXPECT_THAT(Constant(kBias + 12), ElementsAre(0, 0, 1, 0));
  CallCdecl(sub_00024FB0, {}, {.eax = multi});
  EXPECT_THAT(Constant(kBias + 21), ElementsAre(0, 1, 0, 0));
  EXPECT_THAT(Constant(kBias + 22), ElementsAre(0, 0, 0, 0)) << "two registers only";

  const uint32_t normal = NewMaterial(kNormal);
  guest::Write32(normal + kRegisterBase, 30);
  CallCdecl(sub_00024FB0, {}, {.eax = normal});
  // Row (1, 0, 0, 0): (1 * 0.5, 0 * 0.25, 0, 0.5 + 0 + 0 + 0).
  EXPECT_THAT(Constant(kBias + 30), ElementsAre(0.5f, 0, 0, 0.5f));

  const uint32_t last = NewMaterial(kLastStage);
  guest::Write32(last + kRegisterBase, 40);
  CallCdecl(sub_00024FB0, {}, {.eax = last});
  EXPECT_NE(guest::Read32(last + kFlags) & kMatrixStale, 0u) << "never rebuilt";
  EXPECT_THAT(Constant(kBias + 40), ElementsAre(0, 0, 0, 0));
}

TEST_F(TextureMatrixTest, LightBasedWithAndWithoutADirectionalLight) {
  const uint32_t m = NewMaterial(kLightBased);
  guest::Write32(m + kRegisterBase, 10);
  // Twelve different numbers, so that a misplaced row would show: the second row, 5 to 8, must
  // land one register after the base.
  WriteFloats(0x14C6BC, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  WriteFloats(0x14C6EC, {-1, -2, -3, -4});
  CallCdecl(sub_00024FB0, {}, {.eax = m});
  EXPECT_THAT(Constant(kBias + 11), ElementsAre(5, 6, 7, 8));
  // Here the register comes from the argument, 50, and what is uploaded starts with the four
  // floats that lie 48 bytes after the rows above.
  CallCdecl(sub_00025230, {50}, {.eax = m});
  EXPECT_THAT(Constant(kBias + 50), ElementsAre(-1, -2, -3, -4));

  const uint32_t view = Alloc(160);
  // An identity view leaves the light's direction as it is, which keeps the expected rows easy to
  // work out.
  WriteFloats(view + 84, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Write32(game::render_device::view::kCurrent, view);
  const uint32_t light = NewLight(0x0005);
  CallCdecl(sub_0001A420, {light, MakeVector(0, 0, 0)});
  CallCdecl(sub_0001A470, {light, MakeVector(1, 0, 0)});
  CallCdecl(sub_0001A6F0, {light});
  CallCdecl(sub_00024FB0, {}, {.eax = m});
  // d = normalise((1, 0, -1)) * 2; rows scaled by m00 = 1 and m10 = 0.
  const float s = 2.0f * std::sqrt(0.5f);
  // s = 2 * 0.7071 = 1.4142. The second row is 0 throughout because its factor m10 is 0.
  EXPECT_THAT(Constant(kBias + 10), Pointwise(FloatNear(1e-6), {s, 0.0f, -s, 0.5f}));
  EXPECT_THAT(Constant(kBias + 11), Pointwise(FloatNear(1e-6), {0.0f, 0.0f, 0.0f, 0.0f}));
  // The stored rows are no longer used once there is a directional light: this one would have been
  // 9 to 12.
  EXPECT_THAT(Constant(kBias + 12), ElementsAre(0, 0, 0, 1));
}

TEST_F(TextureMatrixTest, CameraBasedUploadsAtTheGivenRegister) {
  const uint32_t m = NewMaterial(kCamera);
  guest::Write32(m + kRegisterBase, 10);
  const uint32_t view = Alloc(160), inverse = Alloc(48);
  guest::Write32(view + 136, inverse);
  // The last column, 5, 6 and 7, tells the rows apart after the upload.
  WriteFloats(inverse, {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7});
  guest::Write32(game::render_device::view::kCurrent, view);
  CallCdecl(sub_00025230, {67}, {.eax = m});
  EXPECT_THAT(Constant(kBias + 67), ElementsAre(1, 0, 0, 5));
  EXPECT_THAT(Constant(kBias + 69), ElementsAre(0, 0, 1, 7));
  // The material's own base of 10 is ignored in favour of the register passed in.
  EXPECT_THAT(Constant(kBias + 10), ElementsAre(0, 0, 0, 0));
}

TEST_F(TextureMatrixTest, StageMappingAndBases) {
  for (uint32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(CallCdecl(sub_00024DB0, {n}), n);
    EXPECT_EQ(CallCdecl(sub_00023F80, {}, {.eax = n}), 64 + 3 * n);
  }
  // The first number out of range gives 0, the same answer as stage 0, so a caller can't tell the
  // two apart by the result.
  EXPECT_EQ(CallCdecl(sub_00024DB0, {8}), 0u);
  WriteString(0x140C54, "material.c");
  WriteString(0x140C80, "stage out of range");
  EXPECT_EQ(CallCdecl(sub_00023F80, {}, {.eax = 8}), 0u);
  EXPECT_THAT(harness::LogText(), HasSubstr("material.c(599)"));
  // The fixture's format "%s(%d)" has room for a file name and a number only, so the message text
  // must stay out of the log.
  EXPECT_THAT(harness::LogText(), testing::Not(HasSubstr("stage out of range")));
}

}  // namespace
}  // namespace materials_test
