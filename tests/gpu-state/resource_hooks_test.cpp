/*
 * Binds textures, palettes, vertex streams and an index buffer through the replaced setters and
 * follows the bindings to three places: the captured state, the library's own words in guest
 * memory, and the reference count in the resource header. A new resource starts with its creator's
 * reference, so one bound to a single slot reads 2. Binding another resource or 0 must give the
 * slot's reference back.
 */
#include "tests/gpu-state/d3d_fixture.h"

D3D_HOOK(000EB370);  // set texture
D3D_HOOK(000EB520);  // set palette
D3D_HOOK(000EC3C0);  // set stream source
D3D_HOOK(000EB5B0);  // set indices

namespace d3dtest {
namespace {

using namespace d3d::guest_data;

using ResourceHooks = D3dTest;

// 5 & 3 = 1, so the second stage's words are filled. The flag set beforehand survives: 0x1 |
// 0x4800 = 0x4801.
TEST_F(ResourceHooks, TextureStageIsMaskedAndTheLibraryDataFollows) {
  const uint32_t texture = MakeResource(0x80010000);
  guest::Write32(kDirtyFlags, 0x1);
  EXPECT_EQ(CallStdcall(&sub_000EB370, {5, texture}), 0u);
  EXPECT_EQ(state().textures[1], texture);
  EXPECT_EQ(guest::Read32(kTextures + 4), texture);
  EXPECT_EQ(guest::Read32(0xFB32C), texture);
  EXPECT_EQ(guest::Read32(kDirtyFlags), 0x4801u);
  EXPECT_EQ(References(texture), 2u);  // its creator's and the stage's
  EXPECT_EQ(guest::Read32(texture) & ~0xFFFFu, kTextureCommon) << "the type bits stay";
}

// The count starts at 0, the first bind makes it 1 and the second must leave it at 1. Swapping in
// the other texture then moves the slot's reference: the old count falls to 0 and the new one
// rises from 1 to 2.
TEST_F(ResourceHooks, RebindingTheSameResourceKeepsItsCount) {
  const uint32_t texture = MakeResource(0x80010000);
  guest::Write32(texture, kTextureCommon);  // only the stage will hold it
  CallStdcall(&sub_000EB370, {0, texture});
  CallStdcall(&sub_000EB370, {0, texture});
  EXPECT_EQ(References(texture), 1u) << "its last reference was dropped in between";

  const uint32_t other = MakeResource(0x80020000);
  CallStdcall(&sub_000EB370, {0, other});
  EXPECT_EQ(References(texture), 0u);
  EXPECT_EQ(References(other), 2u);
  CallStdcall(&sub_000EB370, {0, 0});
  EXPECT_EQ(References(other), 1u);
  EXPECT_EQ(state().textures[0], 0u);
  EXPECT_EQ(guest::Read32(kTextures), 0u);
}

// Stages 7 and 3 are the same slot, so the second bind adds no reference: the creator's and the
// slot's make 2.
TEST_F(ResourceHooks, PaletteBindsPerStageWithoutDirtyFlags) {
  const uint32_t palette = MakeResource(0x80030000);
  CallStdcall(&sub_000EB520, {7, palette});
  EXPECT_EQ(state().palettes[3], palette);
  EXPECT_EQ(guest::Read32(kPalettes + 12), palette);
  EXPECT_EQ(guest::Read32(kDirtyFlags), 0u);
  CallStdcall(&sub_000EB520, {3, palette});
  EXPECT_EQ(References(palette), 2u);
}

// Library entries are 12 bytes, stride first and buffer at offset 8, so stream 1 starts at 0xF9438
// + 12. A repeat bind with stride 32 updates the stride but not the count.
TEST_F(ResourceHooks, StreamSourceFillsTheLibraryStreamTable) {
  const uint32_t buffer = MakeResource(0x80040000);
  EXPECT_EQ(CallStdcall(&sub_000EC3C0, {17, buffer, 24}), 0u);  // stream 17 is stream 1
  EXPECT_EQ(state().streams[1].buffer, buffer);
  EXPECT_EQ(state().streams[1].stride, 24u);
  EXPECT_EQ(guest::Read32(0xF9438 + 12), 24u);
  EXPECT_EQ(guest::Read32(0xF9438 + 12 + 8), buffer);
  EXPECT_EQ(References(buffer), 2u);
  CallStdcall(&sub_000EC3C0, {1, buffer, 32});
  EXPECT_EQ(References(buffer), 2u);
  EXPECT_EQ(state().streams[1].stride, 32u);
}

TEST_F(ResourceHooks, IndicesCarryTheirDataWordAndBaseVertex) {
  const uint32_t buffer = MakeResource(0x00050000);
  CallStdcall(&sub_000EB5B0, {buffer, 100});
  CallStdcall(&sub_000EB5B0, {buffer, 100});
  EXPECT_EQ(References(buffer), 2u);
  EXPECT_EQ(state().index_buffer, buffer);
  EXPECT_EQ(state().index_data, 0x00050000u);  // as stored, not converted
  EXPECT_EQ(state().base_vertex, 100u);
  EXPECT_EQ(guest::Read32(kIndexBuffer), buffer);
  EXPECT_EQ(guest::Read32(0xFAB78), buffer);
  EXPECT_EQ(guest::Read32(kIndexData), 0x00050000u);
  EXPECT_EQ(guest::Read32(kBaseVertex), 100u);
}

TEST_F(ResourceHooks, NoIndexBufferClearsItsWordsButKeepsTheBaseVertex) {
  const uint32_t buffer = MakeResource(0x00050000);
  CallStdcall(&sub_000EB5B0, {buffer, 100});
  CallStdcall(&sub_000EB5B0, {0, 7});
  EXPECT_EQ(state().index_buffer, 0u);
  EXPECT_EQ(state().index_data, 0u);
  EXPECT_EQ(state().base_vertex, 7u);
  EXPECT_EQ(guest::Read32(kIndexBuffer), 0u);
  EXPECT_EQ(guest::Read32(kIndexData), 0u);
  EXPECT_EQ(guest::Read32(0xFA80C), 7u);
  EXPECT_EQ(References(buffer), 1u);
}

// A 20-byte header at 0xFFFFFFFC would run past the end of the 32-bit space, so the data word is
// left 0; the base vertex is an argument and is stored anyway.
TEST_F(ResourceHooks, IndexBufferHeaderPastTheWindowIsRefused) {
  CallStdcall(&sub_000EB5B0, {0xFFFFFFFC, 3});
  EXPECT_EQ(state().index_data, 0u);
  EXPECT_EQ(state().base_vertex, 3u);
  EXPECT_NE(harness::LogText().find("past 4 GB"), std::string::npos);
}

// The refused header is on no committed memory: binding another buffer
// releases it without touching it.
TEST_F(ResourceHooks, ARefusedIndexBufferIsReleasedWithoutBeingRead) {
  CallStdcall(&sub_000EB5B0, {0xFFFFFFFC, 3});
  CallStdcall(&sub_000EB5B0, {0, 0});
  EXPECT_EQ(state().index_buffer, 0u);
}

}  // namespace
}  // namespace d3dtest
