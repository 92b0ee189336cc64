// The title's part-event tables on the game's impact routine: every part from
// 3 to 20 posts event 3 with its matrix through the body the title names (an
// entry that names no body would stop the game at its impact), whichever
// title choices the build made.
#include <string>
#include <vector>

#include "game/effects/effect_events.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"
#include "tests/title/title.h"

STAND_IN_ROUTINE(0009DA70)
STAND_IN_ROUTINE(0007BFF0)

namespace {

constexpr uint32_t kEventValue = 0x9C03A0, kEventMatrix = 0x9C03A4;

std::vector<uint32_t>& Posted() {
  static std::vector<uint32_t> s_posted;
  return s_posted;
}

// The part's matrix: 0x1000 plus the part.
void PartMatrix(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x1000 + guest::Arg(ctx, 2);
  guest::Return(ctx);
}

// The send to the priority-16 tasks: the matrix it carries.
void Broadcast(X86Context& ctx, uint8_t*) {
  Posted().push_back(guest::Read32(kEventMatrix));
  ctx.eax = 0;
  guest::Return(ctx);
}

class PartEventTables : public harness::GuestTest {
 protected:
  static void SetUpTestSuite() {
    title::MapImageRange();
    title::WritePartEventTables();
  }
  void SetUp() override {
    GuestTest::SetUp();
    harness::StandIn(0x9DA70, &PartMatrix);
    harness::StandIn(0x7BFF0, &Broadcast);
    Posted().clear();
  }
};

TEST_F(PartEventTables, EveryPartFromThreeToTwentyPostsItsEvent) {
  const uint32_t actor = Scratch();
  for (uint32_t part = 3; part <= 20; ++part) {
    SCOPED_TRACE(part);
    guest::Write32(kEventValue, 0xFFFFFFFF);
    Posted().clear();
    CallCdecl(sub_00045810, {actor, part, 0, 0, 0});
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0], 0x1000 + part);
    EXPECT_EQ(guest::Read32(kEventValue), 0u);
  }
}

}  // namespace
