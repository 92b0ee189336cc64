// FreeListPoolCreate asks the GameHeap for one block of the pool's size: a
// fake GameHeapAlloc records the request and serves it with the real body.
#include <vector>

#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "tests/harness/guest_test.h"

namespace {
std::vector<std::pair<uint32_t, uint32_t>> s_requests;  // (heap, size)
}  // namespace

extern "C" void sub_00079FF0(X86Context& ctx, uint8_t* base) {
  s_requests.emplace_back(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  __imp__sub_00079FF0(ctx, base);
}

namespace {

class FreeListPoolCreateTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    s_requests.clear();
  }
};

TEST_F(FreeListPoolCreateTest, ThirtyElementsOf16BytesAskFor1096) {
  MapImage();
  const uint32_t memory = Scratch();
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, memory, 0x10000});
  const uint32_t pool = CallCdecl(sub_0007A410, {30, 16});
  ASSERT_EQ(s_requests.size(), 1u);
  EXPECT_EQ(s_requests[0].first, game::heap::kGameHeap);
  EXPECT_EQ(s_requests[0].second, 1096u);
  EXPECT_EQ(pool, memory + 32);
  EXPECT_EQ(game::heap::Block{memory}.size(), 1152u);
  EXPECT_EQ(guest::Read32(pool + 4), pool + 16);
  EXPECT_EQ(guest::Read32(pool + 16), pool + 16 + 36);
}

}  // namespace
