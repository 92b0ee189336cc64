// PoolGrow takes a whole batch with one MemAlloc: a fake MemAlloc records the
// requests and serves them with the real body.
#include <vector>

#include "tests/game-memory/engine_arena.h"

namespace {
std::vector<uint32_t> s_requests;
}  // namespace

extern "C" void sub_0001A7F0(X86Context& ctx, uint8_t* base) {
  s_requests.push_back(guest::Arg(ctx, 0));
  __imp__sub_0001A7F0(ctx, base);
}

namespace {

using game::pools::Pool;

class PoolGrowTest : public testing_engine::EngineArenaTest {};

TEST_F(PoolGrowTest, ABatchOf550Takes30800BytesAtOnce) {
  const Pool pool{PoolAt(0)};
  CallCdecl(sub_0001C520, {pool.at, 56, 4});
  s_requests.clear();
  EXPECT_EQ(CallCdecl(sub_0001C390, {pool.at, 550}), 550u);
  ASSERT_EQ(s_requests.size(), 1u);
  EXPECT_EQ(s_requests[0], 30800u);
  EXPECT_EQ(guest::Read32(game::pools::kRegion + 12), kArenaBytes - 30800);
  EXPECT_EQ(pool.free(), 550u);
  const uint32_t first = pool.free_head();
  EXPECT_EQ(game::engine_heap::Block{first - 32}.size(), 30848u);
  EXPECT_EQ(guest::Read32(first), first + 56);
  EXPECT_EQ(guest::Read32(first + 549 * 56), 0u);
}

TEST_F(PoolGrowTest, AFailedMemAllocAddsNothing) {
  const Pool pool{PoolAt(0)};
  CallCdecl(sub_0001C520, {pool.at, 56, 4});
  EXPECT_EQ(CallCdecl(sub_0001C390, {pool.at, 5000}), 0u);
  EXPECT_EQ(pool.free(), 0u);
  EXPECT_EQ(pool.free_head(), 0u);
  EXPECT_NE(CallCdecl(sub_0001C460, {pool.at}), 0u);  // one element still fits
}

}  // namespace
