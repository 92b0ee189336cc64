// The per-frame light set-up and the upload of five registers per light,
// seen in the captured Direct3D state, with the light constant-block helpers
// of the device layer.
#include <cmath>

#include "tests/game-lights/light_tables.h"
#include "tests/game-lights/lights_fixture.h"

namespace lights_test {
namespace {

using namespace game::lights;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

// Runs the per-frame light set-up on listed lights and reads back the table slots, the masks and
// the Direct3D constants. Listed() creates a light, gives it a position and adds it to the global
// list; SetUpFrame() then assigns slots in list order and uploads. A light's five registers start
// at 34 + 5 * slot. The camera must exist before a frame is set up, and since it moves points by
// (0, 0, 10), expected eye-space positions have 10 added to z.
class LightUploadTest : public LightsTest {
 protected:
  void SetUp() override {
    LightsTest::SetUp();
    WriteLightTables();
    // An identity camera moved by (0, 0, 10).
    camera_ = Alloc(160);
    // Three rows of four floats with the translation in the last column.
    WriteFloats(camera_ + 84, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10});
  }
  // A listed light at (x, y, z).
  uint32_t Listed(uint16_t flags, float x, float y = 0, float z = 0, uint32_t colour = 0xFF808080) {
    // The shared order key 0 keeps lights in the order they were added, which the slot checks
    // depend on.
    const uint32_t l = NewLight(flags, 0, colour);
    CallCdecl(sub_0001A420, {l, MakeVector(x, y, z)});
    CallCdecl(sub_0001A6F0, {l});
    return l;
  }
  void SetUpFrame() { CallCdecl(sub_00019FC0, {camera_}); }
  static uint32_t Slot(uint32_t i) { return guest::Read32(TableSlot(i)); }

  uint32_t camera_ = 0;
};

TEST_F(LightUploadTest, TenColouredLightsFillEightSlotsAndTheAmbientFindsSlotEight) {
  std::vector<uint32_t> lights;
  for (int i = 0; i < 10; ++i) lights.push_back(Listed(0x0006, static_cast<float>(i)));
  const uint32_t ambient = Listed(0x0004, 0);
  SetUpFrame();
  EXPECT_EQ(guest::Read32(kCount), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Slot(i), lights[i]);
    EXPECT_EQ(guest::Read32(lights[i] + kSlotBit), 1u << i);
    EXPECT_THAT(Constant(34 + 5 * i), ElementsAre(static_cast<float>(i), 0, 10, 0)) << i;
  }
  // The ambient light is eleventh in the list, so the search for it has to go on after the eight
  // coloured slots are full.
  EXPECT_EQ(Slot(kAmbientSlot), ambient);
  EXPECT_EQ(guest::Read32(ambient + kSlotBit), kAmbientBit);
  EXPECT_EQ(guest::Read32(kDiffuseMask), 0xFFu);
  EXPECT_EQ(guest::Read32(kPositionalMask), 0xFFu);
  // Register 74 is 34 + 5 * 8, where a ninth light would begin.
  EXPECT_THAT(Constant(74), ElementsAre(0, 0, 0, 0)) << "nothing past the eighth light";
}

TEST_F(LightUploadTest, AnEarlierAmbientKeepsSlotEight) {
  const uint32_t first = Listed(0x0004, 0, 0, 0, 0x40FF8000);
  for (int i = 0; i < 10; ++i) Listed(0x0006, static_cast<float>(i));
  Listed(0x0004, 0);
  SetUpFrame();
  EXPECT_EQ(Slot(kAmbientSlot), first);
  // Channels are stored from the low byte up: 0x40FF8000 gives 0x00, 0x80, 0xFF and then the top
  // byte 0x40.
  EXPECT_THAT(Floats4(kAmbientColour),
              Pointwise(FloatNear(1e-6), {0.0f, 128 * kByteToUnit, 1.0f, 64 * kByteToUnit}));
}

TEST_F(LightUploadTest, SpecularDiffuseLightTakesTheBitAfterTheColouredCount) {
  const uint32_t a = Listed(0x0005, 0, 0, 1);
  const uint32_t b = Listed(0x000E, 0, 0, 0);
  SetUpFrame();
  EXPECT_EQ(guest::Read32(kCount), 2u);
  EXPECT_EQ(guest::Read32(b + kSlotBit), 2u);
  // Two coloured lights hold bits 1 and 2, so the specular part of b takes the next one, 1 << 2.
  EXPECT_EQ(guest::Read32(b + kSpecularBit), 4u);
  EXPECT_EQ(guest::Read32(a + kSpecularBit), 0u);
  EXPECT_EQ(guest::Read32(kSpecularMask), 4u);
  EXPECT_EQ(guest::ReadF32(b + kSpecularValue), 50.0f);
  EXPECT_THAT(Floats4(b + kEyeVector), ElementsAre(0, 0, 10, Floats4(b + kEyeVector)[3]));
  // The upload carries the prepared specular terms.
  EXPECT_THAT(Constant(39 + 2), ElementsAre(0, 0, 1, 0));
  // The terms are h, 0, 1 - h, 0 with h = value * 0.5; the value 50 gives 25 and -24.
  EXPECT_THAT(Constant(39 + 3), ElementsAre(25, 0, -24, 0));
}

TEST_F(LightUploadTest, AnOffLightIsNeverRegisteredNorUploaded) {
  Listed(0x0026, 5);
  const uint32_t on = Listed(0x0006, 7);
  SetUpFrame();
  EXPECT_EQ(guest::Read32(kCount), 1u);
  // The light that is off comes first in the list yet uses up no slot, so the second one gets slot
  // 0 and registers 39 and up stay zero.
  EXPECT_EQ(Slot(0), on);
  EXPECT_THAT(Constant(34), ElementsAre(7, 0, 10, 0));
  EXPECT_THAT(Constant(39), ElementsAre(0, 0, 0, 0));
}

TEST_F(LightUploadTest, ALightWithoutPositionObjectSitsAtTheOrigin) {
  const uint32_t l = NewLight(0x0006);
  CallCdecl(sub_0001A6F0, {l});
  SetUpFrame();
  EXPECT_THAT(Constant(34), ElementsAre(0, 0, 10, 0));
}

TEST_F(LightUploadTest, ARepeatedDrawValueRecomputesTheSpecularTermsOnce) {
  const uint32_t l = Listed(0x000A, 0);
  SetUpFrame();
  ASSERT_NE(guest::Read32(l + kSpecularBit), 0u);
  const std::string report = "noop(" + Hex(l + kUploadBlock) + ")";
  // Calls made during the frame set-up are dropped, so the count below covers just the two draws.
  // The recorded noop call marks a recomputation.
  Calls().clear();
  for (int i = 0; i < 2; ++i) {
    // The first call changes the value from the one set by the frame to 2 and recomputes; the
    // second finds 2 already stored. Slot 3 puts the registers at 34 + 15.
    CallCdecl(sub_00019990, {l, 3, guest::Read32(l + kColour), guest::F(2.0f)});
  }
  EXPECT_EQ(CountCalls(report), 1u);
  EXPECT_EQ(guest::ReadF32(l + kSpecularValue), 2.0f);
  // h = value * 0.5
  EXPECT_THAT(Constant(34 + 15 + 3), ElementsAre(1, 0, 0, 0));
  EXPECT_THAT(Constant(34 + 15 + 2), ElementsAre(0, 0, 1, 0));
}

TEST_F(LightUploadTest, HalfVectorsForOneObject) {
  const uint32_t l = Listed(0x000A, 5, 0, -5);  // eye space (5, 0, 5)
  SetUpFrame();
  const uint32_t object = Alloc(48);
  WriteFloats(object, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5});
  CallCdecl(sub_00019A90, {object});
  const float h = std::sqrt(0.5f);
  // Seen from the object at (0, 0, 5), the light lies along (1, 0, 0) and the eye along (0, 0,
  // -1). Their sum (1, 0, -1), normalized, is (h, 0, -h).
  EXPECT_THAT(Floats4(l + kUploadBlock + kR1), Pointwise(FloatNear(1e-6), {h, 0.0f, -h, 0.0f}));
  EXPECT_NE(guest::Read16(l + kFlags) & kConstantsChanged, 0);
}

TEST_F(LightUploadTest, DirectionalAndSpotBlocks) {
  const uint32_t d = Listed(0x0005, 0, 1, 0);
  const uint32_t s = NewLight(0x0007);
  CallCdecl(sub_0001A420, {s, MakeVector(0, 0, 0)});
  CallCdecl(sub_0001A470, {s, MakeVector(0, 0, -3)});
  CallCdecl(sub_000195F0, {s, guest::F(0), 0, guest::F(0.5f), guest::F(10), 1, 0});
  CallCdecl(sub_0001A6F0, {s});
  SetUpFrame();
  EXPECT_THAT(Floats4(d + kDiffuseBlock + kR0), ElementsAre(0, 1, 10, 0));
  EXPECT_THAT(Floats4(d + kDiffuseBlock + kR2), ElementsAre(1, 0, 0, 0));
  // The axis points from the target back to the light: (0, 0, 0) minus (0, 0, -3), normalized.
  EXPECT_THAT(Floats4(s + kDiffuseBlock + kR1), ElementsAre(0, 0, 1, 0));
  // The second term is the reciprocal of the range, 1 / 10.
  EXPECT_THAT(Floats4(s + kUploadBlock + kR3),
              Pointwise(FloatNear(1e-6), {1.0f, 0.1f, 0.0f, 0.0f}));
  EXPECT_THAT(
      Floats4(s + kDiffuseBlock + kR4),
      Pointwise(FloatNear(1e-6), {128 * kByteToUnit, 128 * kByteToUnit, 128 * kByteToUnit, 1.0f}));
}

TEST_F(LightUploadTest, KindBitsAndSlots) {
  struct Case {
    uint32_t in, slot;
  };
  // 1, 16 and 256 map to their bit positions 0, 4 and 8. The other inputs come back unchanged,
  // even the single bit 512.
  for (const Case c : {Case{1, 0}, {16, 4}, {256, 8}, {0, 0}, {3, 3}, {512, 512}}) {
    EXPECT_EQ(CallCdecl(sub_00019390, {c.in}), c.slot) << c.in;
  }
  EXPECT_EQ(CallCdecl(sub_00019510, {8}), 256u);
  EXPECT_EQ(CallCdecl(sub_00019510, {9}), 0u);
  guest::Write32(TableSlot(0), 0x1234);
  guest::Write32(TableSlot(8), 0x5678);
  EXPECT_EQ(CallCdecl(sub_00019820, {0}), 0x1234u);
  EXPECT_EQ(CallCdecl(sub_00019820, {256}), 0x5678u);
  EXPECT_EQ(CallCdecl(sub_00019820, {3}), 0u);
  EXPECT_EQ(CallCdecl(sub_00019210, {8}), 0u);
}

}  // namespace
}  // namespace lights_test
