// The graphics library's texture creation, lock and release stand-ins.
#include <gtest/gtest.h>

#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/hle/d3d8/texture_standins.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace {

// The resource type that creation accepts; type 4 is refused further down.
constexpr uint32_t kTexture = 3;

class TextureStandins : public harness::GuestTest {
 protected:
  uint32_t Create(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                  uint32_t type = kTexture) {
    // Returns the guest address of the new texture, or 0 when the request is refused.
    return CallStdcall(sub_000F0060, {width, height, 1, levels, 0, format, type});
  }
  // Where a lock writes its answer: the row pitch in the first word and the address of the texels
  // in the second.
  uint32_t record_ = Scratch();
};

TEST_F(TextureStandins, ALinearTextureHasPaddedRowsAndLocksAtItsTexels) {
  const uint32_t texture = Create(100, 30, 1, gpu::kFormatYuy2);
  ASSERT_NE(texture, 0u);
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(texture, desc));
  EXPECT_TRUE(desc.linear);
  EXPECT_EQ(desc.width, 100u);
  EXPECT_EQ(desc.height, 30u);
  EXPECT_EQ(desc.pitch, 256u) << "200 bytes a row, padded to 64";
  EXPECT_EQ(guest::Read32(texture) & 0xFFFF, 1u) << "one reference";
  EXPECT_EQ(CallStdcall(sub_000F0170, {texture, 0, record_, 0, 0}), 0u);
  EXPECT_EQ(guest::Read32(record_), 256u);
  EXPECT_EQ(guest::Read32(record_ + 4), desc.data);
  // The storage must cover the padded rows, 256 * 30 = 7680 bytes, not just the 200 * 30 that hold
  // texels.
  EXPECT_GE(mem::AllocationSize(desc.data), 256u * 30);

  // Placed 16 bytes on, clear of the two words the lock writes.
  const uint32_t rect = record_ + 16;
  guest::Write32(rect, 3);      // left
  guest::Write32(rect + 4, 2);  // top
  CallStdcall(sub_000F0170, {texture, 0, record_, rect, 0});
  // Two rows of 256 bytes and three texels of 2 bytes: 518 bytes past the start.
  EXPECT_EQ(guest::Read32(record_ + 4), desc.data + 2 * 256 + 3 * 2);
}

TEST_F(TextureStandins, ASwizzledTextureGetsPowerOfTwoSidesAndItsLevels) {
  const uint32_t texture = Create(64, 16, 0, gpu::kFormatA8R8G8B8);
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(texture, desc));
  EXPECT_FALSE(desc.linear);
  // The longer side sets the count: 64, 32, 16, 8, 4, 2, 1 makes seven levels, numbered 0 to 6, so
  // level 7 is the first to fail.
  EXPECT_EQ(desc.levels, 7u) << "0 asks for the whole chain";
  CallStdcall(sub_000F0170, {texture, 2, record_, 0, 0});
  EXPECT_EQ(guest::Read32(record_ + 4), desc.data + gpu::LevelOffset(desc, 2));
  EXPECT_EQ(CallStdcall(sub_000F0170, {texture, 7, record_, 0, 0}), 0x8876086Cu) << "no such level";
}

TEST_F(TextureStandins, RequestsOutsideWhatIsMadeGiveNothing) {
  EXPECT_EQ(Create(0, 16, 1, gpu::kFormatA8R8G8B8), 0u);
  EXPECT_EQ(Create(16, 16, 1, gpu::kFormatA8R8G8B8, 4), 0u) << "not a texture";
  EXPECT_EQ(Create(16, 16, 1, 0x1FF), 0u);
}

TEST_F(TextureStandins, TheLastReleaseFreesWhatWasMadeOnly) {
  const uint32_t texture = Create(16, 16, 1, gpu::kFormatLinAL8);
  gpu::TextureDesc desc;
  // The description is read while the texture exists, because its data address is still needed
  // after the release.
  ASSERT_TRUE(gpu::Describe(texture, desc));
  // The count is in the low bits of the first word, so adding 1 makes it 2. The first release must
  // leave the memory alone and the second must free both the header and the texels.
  guest::At<uint32_t>(texture) += 1;  // a second reference
  CallStdcall(sub_000ED040, {texture});
  EXPECT_NE(mem::AllocationSize(texture), 0u);
  CallStdcall(sub_000ED040, {texture});
  EXPECT_EQ(mem::AllocationSize(texture), 0u);
  EXPECT_EQ(mem::AllocationSize(desc.data), 0u);

  const uint32_t other = Scratch() + 64;
  // A count of 1 under other bits, in memory that creation never handed out. Reaching zero must
  // not free it.
  guest::Write32(other, 0x40001);
  CallStdcall(sub_000ED040, {other});
  EXPECT_EQ(guest::Read32(other), 0x40000u) << "someone else's resource is only counted down";
  // Releasing a null texture only has to return.
  CallStdcall(sub_000ED040, {0});
}

}  // namespace
