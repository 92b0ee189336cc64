/*
 * Passes matrices and a material from guest memory to the replaced setters and checks the captured
 * copies. A guest transform type is translated to a slot in the captured state but indexes the
 * device copy directly, 64 bytes per matrix. A bad type or address must leave the captured
 * matrices as they were.
 */
#include "tests/gpu-state/d3d_fixture.h"

D3D_HOOK(000EAEC0);  // set transform
D3D_HOOK(000EAFD0);  // set material

namespace d3dtest {
namespace {

using TransformHooks = D3dTest;

uint32_t Counting(uint32_t at, uint32_t words, float from) {
  for (uint32_t i = 0; i < words; ++i) guest::WriteF32(at + 4 * i, from + static_cast<float>(i));
  return at;
}

// Type 2 maps to slot 16 and 5 to 19, a shift of 14; 6 and 9 shift by 250.
TEST_F(TransformHooks, GuestTypesLandInTheirSlotsAndTheDeviceCopy) {
  struct Case {
    uint32_t type, slot;
  };
  for (const Case c :
       {Case{0, 2}, Case{1, 3}, Case{2, 16}, Case{5, 19}, Case{6, 256}, Case{9, 259}}) {
    const uint32_t matrix = Counting(Data(64), 16, 10.0f * c.type);
    EXPECT_EQ(CallStdcall(&sub_000EAEC0, {c.type, matrix}), 0u);
    gpu::Matrix expected;
    for (int i = 0; i < 16; ++i) expected[i] = 10.0f * c.type + i;
    EXPECT_EQ(state().transforms[c.slot], expected) << "type " << c.type;
    EXPECT_EQ(guest::Read<gpu::Matrix>(0xFB000 + 64 * c.type), expected) << "type " << c.type;
  }
  EXPECT_EQ(guest::ReadF32(0xFB180), 60.0f);  // type 6, first element
}

TEST_F(TransformHooks, TypeTenChangesNothing) {
  const uint32_t matrix = Counting(Data(64), 16, 1.0f);
  CallStdcall(&sub_000EAEC0, {10, matrix});
  const gpu::State untouched;
  EXPECT_EQ(state().transforms, untouched.transforms);
  EXPECT_EQ(guest::Read32(0xFB000 + 64 * 10), 0u);
}

// A matrix is 64 bytes and only 16 remain at that address.
TEST_F(TransformHooks, MatrixPastTheWindowIsRefused) {
  CallStdcall(&sub_000EAEC0, {0, 0xFFFFFFF0});
  EXPECT_EQ(state().transforms[2], gpu::Matrix{});
  EXPECT_NE(harness::LogText().find("d3d: transform: guest range FFFFFFF0"), std::string::npos);
}

// 68 bytes are 17 floats: four vectors of four, then the power, so finding 17 there shows that the
// last word arrived.
TEST_F(TransformHooks, MaterialTakesAllSixtyEightBytes) {
  const uint32_t material = Counting(Data(68), 17, 1.0f);
  CallStdcall(&sub_000EAFD0, {material});
  EXPECT_EQ(state().material.diffuse, (gpu::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(state().material.emissive, (gpu::Vec4{13, 14, 15, 16}));
  EXPECT_EQ(state().material.power, 17.0f);
}

}  // namespace
}  // namespace d3dtest
