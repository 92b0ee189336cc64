// The hit exchange's decisions, with its helpers replaced by recording
// stand-ins: which hits are applied, the clash and its flashes, and the
// status clean-up.
#include <cstdio>

#include "tests/game-actors/actor_fixture.h"

GUEST_DECLARE(0004D460);

namespace actors_test {
namespace {

// Per attacker: live, scale and the hit test's result.
std::map<uint32_t, uint32_t> s_live, s_scale, s_hit;

// An attacker with no entry reads as 0, so an actor the test never set up is not live and scores
// no hit.
uint32_t Lookup(const std::map<uint32_t, uint32_t>& m, uint32_t key) {
  const auto it = m.find(key);
  return it != m.end() ? it->second : 0;
}

void Log(const std::string& line) {
  Calls().push_back(line);
}

}  // namespace
}  // namespace actors_test

using actors_test::Log;
using actors_test::Lookup;

extern "C" void sub_0004CFB0(X86Context& ctx, uint8_t*) {
  Log("refresh");
  guest::Return(ctx);
}
extern "C" void sub_0004B810(X86Context& ctx, uint8_t*) {
  ctx.eax = Lookup(actors_test::s_live, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
// The constant 0x77 comes back in the first clash test, which expects it in kActorHitFlags of both
// actors.
extern "C" void sub_0004B630(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x77;
  guest::Return(ctx);
}
extern "C" void sub_0004B730(X86Context& ctx, uint8_t*) {
  ctx.eax = Lookup(actors_test::s_scale, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
extern "C" void sub_0004D220(X86Context& ctx, uint8_t*) {
  ctx.eax = Lookup(actors_test::s_hit, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
// The line holds the attacker, then arguments 2 and 3, which the tests expect to be the scale and
// the hit result; argument 1 is not recorded.
extern "C" void sub_0004B900(X86Context& ctx, uint8_t*) {
  Log("apply " + std::to_string(guest::Arg(ctx, 0)) + " " + std::to_string(guest::Arg(ctx, 2)) +
      " " + std::to_string(guest::Arg(ctx, 3)));
  guest::Return(ctx);
}
// Two of the values arrive in ecx and edi rather than on the stack, so a caller that swaps the
// registers shows up as swapped names in the log.
extern "C" void sub_0004C6A0(X86Context& ctx, uint8_t*) {
  Log("clash " + std::to_string(ctx.ecx) + " " + std::to_string(ctx.edi) + " " +
      std::to_string(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
// %g prints at most six significant digits, so the float nearest to 1.05 appears as plain 1.05 in
// the expected strings.
extern "C" void sub_000C1580(X86Context& ctx, uint8_t*) {
  char line[96];
  std::snprintf(line, sizeof line, "flash %u %g %g", guest::Arg(ctx, 0), guest::ArgF32(ctx, 3),
                guest::ArgF32(ctx, 4));
  Log(line);
  guest::Return(ctx);
}

namespace actors_test {
namespace {

using testing::ElementsAre;

class Exchange : public ActorTest {
 protected:
  // The three maps live at namespace scope and outlast a test, so they are emptied here; otherwise
  // a hit from one test would still be answered in the next.
  void SetUp() override {
    ActorTest::SetUp();
    s_live.clear();
    s_scale.clear();
    s_hit.clear();
    WriteFloats(0x1419DC, {2.0f});
    A = std::to_string(a_);
    B = std::to_string(b_);
  }
  void Run() { EXPECT_EQ(CallCdecl(sub_0004D460, {a_}), 1u); }
  void Hitting(uint32_t x, uint32_t spark, uint32_t hit) {
    s_live[x] = 1;
    s_scale[x] = 128;
    s_hit[x] = hit;
    Set(x + kActorSpark, static_cast<int32_t>(spark));
  }
  std::string A, B;
};

// Both hit tests succeed, with results 1 and 4, yet no hit is applied. ElementsAre also fixes the
// order: both refreshes, the transition, three flashes, then one clash call for each direction.
// Sparks of 10 and 12 give transition 25, while 40 and 40 give 60 further down.
TEST_F(Exchange, ClashWithoutPriority) {
  Hitting(a_, 10, 1);
  Hitting(b_, 12, 4);
  Run();
  EXPECT_THAT(Calls(),
              ElementsAre("refresh", "refresh", "transition 25 4", "flash 4096 100 1.05",
                          "flash 1043 24 0.9", "flash 385 50 0.9", "clash " + A + " " + B + " 128",
                          "clash " + B + " " + A + " 128"));
  EXPECT_EQ(guest::Read32(b_ + kActorHitFlags), 0x77u);
  EXPECT_EQ(guest::Read32(a_ + kActorHitFlags), 0x77u);
  // Both with priority: still a clash.
  Calls().clear();
  Set(a_ + kActorAttack, 0x20000);
  Set(b_ + kActorAttack, 0x20000);
  Hitting(a_, 40, 1);
  Hitting(b_, 40, 1);
  Run();
  EXPECT_EQ(CallsOf("transition")[0], "transition 60 4");
  EXPECT_TRUE(CallsOf("apply").empty());
}

// Bit 0x20000 on b alone decides the exchange: a's hit is dropped although its test succeeded, and
// b's is applied with scale 128 and result 4.
TEST_F(Exchange, PriorityOrBothApplied) {
  Hitting(a_, 10, 1);
  Hitting(b_, 12, 4);
  Set(b_ + kActorAttack, 0x20000);
  Run();
  EXPECT_THAT(CallsOf("apply"), ElementsAre("apply " + B + " 128 4"));
  Calls().clear();
  // With b neither live nor hitting, its priority bit is still set but no longer matters, and a's
  // hit goes through.
  s_hit[b_] = 0;
  s_live[b_] = 0;
  Run();
  EXPECT_THAT(CallsOf("apply"), ElementsAre("apply " + A + " 128 1"));
}

// No hit is set up here, so the clean-up is shown to run on every exchange and not just after a
// contact. For b, 0x60002000 becomes 0x20000000: bit 30 and 0x2000 go, bit 29 stays.
TEST_F(Exchange, StatusCleanUpAndChainCounters) {
  Set(a_ + kActorMoveFlags, 0x10800000);  // bit 28 keeps bit 30; bit 23 sets 0x2002
  Set(b_ + kActorStatus, 0x60002000);
  Set(b_ + kActorMoveFlags, 0x8000);  // keeps bit 29
  guest::Write16(a_ + kActorChain, 3);
  guest::Write16(b_ + kActorChain2, 4);
  Run();
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0x40002002u);
  EXPECT_EQ(guest::Read32(b_ + kActorStatus), 0x20000000u);
  EXPECT_EQ(guest::Read16(a_ + kActorChain), 3);  // both sides still in a chain
  EXPECT_EQ(guest::Read16(b_ + kActorChain2), 4);
  // Only b's move flags change, yet a's chain counter drops to 0 as well: a counter lasts only
  // while the other side is still in the chain.
  Set(b_ + kActorMoveFlags, 0);
  Run();
  EXPECT_EQ(guest::Read32(b_ + kActorStatus), 0u);
  EXPECT_EQ(guest::Read16(a_ + kActorChain), 0);
}

}  // namespace
}  // namespace actors_test
