// The value animators: every kind's step, the frame counters, removal in the
// middle of a walk, kinds outside the table, and the bounce's landing script.
#include <bit>
#include <cmath>
#include <numbers>

#include "game/angles/angle_tables.h"
#include "tests/game-script-objects/objects_fixture.h"

namespace objects_test {
namespace {

class Animators : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    head_ = Alloc(16);
    WriteTable(head_, {node::kHead, head_, head_});
  }
  // A new animator of `kind` at the end of the list, its words from +16 on.
  uint32_t Add(int16_t kind, std::initializer_list<uint32_t> words) {
    const uint32_t a = Take(kAnimatorPool);
    guest::Fill(a, 0, 72);
    guest::Write16(a, static_cast<uint16_t>(kind));
    WriteTable(a + 16, words);
    const uint32_t last = guest::Read32(head_ + node::kPrevious);
    WriteTable(a + 4, {a, last, head_});
    guest::Write32(last + node::kNext, a + 4);
    guest::Write32(head_ + node::kPrevious, a + 4);
    return a;
  }
  void Walk() { CallCdecl(sub_00094920, {}, {.eax = head_}); }
  std::vector<uint32_t> Listed() const {
    std::vector<uint32_t> out;
    for (uint32_t n = guest::Read32(head_ + node::kNext); guest::Read32(n) != node::kHead;
         n = guest::Read32(n + node::kNext))
      out.push_back(guest::Read32(n));
    return out;
  }
  static uint32_t B(float f) { return std::bit_cast<uint32_t>(f); }
  static float FloatAt(uint32_t a) { return guest::ReadF32(a); }
  uint32_t Matrix() {
    const uint32_t m = Alloc(48);
    WriteFloats(m, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
    return m;
  }
  uint32_t head_ = 0;
};

TEST_F(Animators, EachKindStepsItsValue) {
  const uint32_t i = Alloc(4), f = Alloc(4), v = Alloc(12), w = Alloc(12), colour = Alloc(4);
  const uint32_t m = Matrix();
  guest::Write32(i, 10);
  guest::WriteF32(f, 1.5f);
  const uint32_t add = Add(0, {3, i, 9});
  Add(1, {B(0.25f), f, 9});
  const uint32_t ramp = Add(2, {5, 2, i, 9});
  const uint32_t rampf = Add(3, {B(1.0f), B(0.5f), f, 9});
  Add(4, {B(1), B(2), B(3), v, 9});
  const uint32_t move = Add(5, {B(1), B(1), B(1), B(0.5f), B(0), B(-1), w, 9});
  Add(6, {B(10), B(20), B(30), B(1), B(1), B(1), m, 9});
  Add(7, {B(300.2f), B(-2.0f), B(0), B(255), B(0.5f), B(0.5f), B(0), B(0), colour, 9});
  Walk();
  EXPECT_EQ(guest::Read32(i), 10u + 3 + 5);
  EXPECT_EQ(guest::Read32(ramp + 16), 7u);
  EXPECT_FLOAT_EQ(FloatAt(f), 1.5f + 0.25f + 1.0f);
  EXPECT_FLOAT_EQ(FloatAt(rampf + 16), 1.5f);
  EXPECT_FLOAT_EQ(FloatAt(v + 8), 3.0f);
  EXPECT_FLOAT_EQ(FloatAt(w), 1.0f);
  EXPECT_FLOAT_EQ(FloatAt(move + 16), 1.5f);
  EXPECT_FLOAT_EQ(FloatAt(move + 24), 0.0f);
  EXPECT_FLOAT_EQ(FloatAt(m + 12), 11.0f);
  EXPECT_FLOAT_EQ(FloatAt(m + 28), 22.0f);
  EXPECT_FLOAT_EQ(FloatAt(m + 44), 33.0f);
  // Colour: 300.7 -> 300 -> 44; -1.5 -> -1 -> 0xFF; 0.5; 255.
  EXPECT_EQ(guest::Read32(colour), 0xFF00FF2Cu);
  EXPECT_EQ(guest::Read32(add + 24), 8u);
}

TEST_F(Animators, CircleFollowsTheSineTable) {
  const uint32_t table = Alloc(0x10000);
  for (uint32_t k = 0; k < 16384; ++k)
    guest::WriteF32(table + 4 * k, static_cast<float>(std::sin(2 * std::numbers::pi * k / 16384)));
  guest::Write32(angles::kSineTablePointer, table);
  const uint32_t m = Matrix();
  const uint32_t c = Add(8, {B(100), 0, B(50), B(10), 0x3000, 0x1000, 0x10, m, 9});
  Walk();
  EXPECT_EQ(guest::Read32(c + 32), 0x4000u);  // a quarter turn
  EXPECT_EQ(guest::Read32(c + 36), 0x1010u);
  EXPECT_NEAR(FloatAt(m + 12), 100.0f, 1e-4);
  EXPECT_NEAR(FloatAt(m + 44), 60.0f, 1e-4);
  EXPECT_FLOAT_EQ(FloatAt(m + 28), 2.0f);
}

TEST_F(Animators, CountersRemoveAnimatorsInTheSameWalkWithoutStoppingIt) {
  const uint32_t i = Alloc(4);
  const uint32_t free = FreeCount(kAnimatorPool);
  const uint32_t first = Add(0, {1, i, 2});
  Add(0, {10, i, 1});  // steps once and goes
  const uint32_t last = Add(0, {100, i, 3});
  Walk();
  EXPECT_EQ(guest::Read32(i), 111u);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{first, last}));
  EXPECT_EQ(FreeCount(kAnimatorPool), free - 2);
  Walk();
  EXPECT_EQ(guest::Read32(i), 212u);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{last}));
  // A counter of 0 wraps and keeps running.
  const uint32_t forever = Add(0, {0, i, 0});
  Walk();
  EXPECT_EQ(guest::Read32(forever + 24), 0xFFFFFFFFu);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{forever}));
}

TEST_F(Animators, KindsOutsideTheTableStayUntouched) {
  const uint32_t i = Alloc(4);
  const uint32_t ten = Add(10, {1, i, 1}), negative = Add(-1, {1, i, 1});
  const uint32_t counted = Add(0, {1, i, 1});
  Walk();
  EXPECT_EQ(guest::Read32(i), 1u);
  EXPECT_EQ(guest::Read32(ten + 24), 1u);
  EXPECT_EQ(guest::Read32(negative + 24), 1u);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{ten, negative}));
  (void)counted;
}

TEST_F(Animators, TheSecondEntryGoesOnFromTheRecordItIsGiven) {
  const uint32_t i = Alloc(4);
  Add(0, {1, i, 5});
  const uint32_t second = Add(0, {10, i, 5});
  // The walk's frame as a step body jumping back finds it: the return
  // address, then the four saved registers.
  const uint32_t saved = ctx().esp;
  guest::Push(ctx(), 0xFEED);
  for (uint32_t r : {1u, 2u, 3u, 4u}) guest::Push(ctx(), 0xAB00 + r);
  ctx().esi = second;
  ctx().ebp = second + 4;
  ctx().ebx = 0;
  sub_00094938(ctx(), kernel::g_base);
  EXPECT_EQ(guest::Read32(i), 10u);
  EXPECT_EQ(ctx().esp, saved);
  EXPECT_EQ(ctx().ebp, 0xAB01u);  // the first pushed comes back last
  EXPECT_EQ(ctx().ebx, 0xAB04u);
}

class Bounce : public Animators {
 protected:
  // Floor 0, height 1, gravity 0.5, bounce factor 0.5, at y = 1.2.
  uint32_t Ball(float y, float vy, uint32_t landing) {
    m_ = Matrix();
    guest::WriteF32(m_ + 28, y);
    t_ = Group(0);
    t_ = Thread(t_, 0);
    return Add(9, {t_, landing, B(0), B(1), B(0.5f), B(0.5f), 0, B(vy), 0, 0, 0, 0, m_, 99});
  }
  uint32_t m_ = 0, t_ = 0;
};

TEST_F(Bounce, LandingBelowTheFloorRunsTheScriptAndFlipsOnlyFastFalls) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kNext);
  Instr(p, kYield);
  struct Case {
    float y, vy;     // before the step
    float after_vy;  // after gravity and the flip
    bool lands;
  } cases[] = {
      {1.2f, -1.0f, 0.75f, true},  // -1.5 is below -0.5: flipped and halved
      {0.5f, 0.2f, -0.3f, true},   // falling slowly: lands, no flip
      {-2.0f, 1.0f, 0.5f, true},   // rising but still below: lands, no flip
      {1.2f, 1.0f, 0.5f, false},   // 2.2 stays above floor + height
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.vy);
    Notes().clear();
    const uint32_t r = Ball(k.y, k.vy, code);
    Walk();
    EXPECT_FLOAT_EQ(FloatAt(r + 44), k.after_vy);
    EXPECT_FLOAT_EQ(FloatAt(m_ + 28), k.lands ? 1.0f : k.y + k.vy);
    EXPECT_EQ(Notes().size(), k.lands ? 2u : 0u);
    if (k.lands) {
      EXPECT_EQ(Notes()[0], (Note{t_, code}));
    }
    EXPECT_EQ(guest::Read32(t_ + thread::kPc), 0u);  // the landing script leaves it alone
    guest::Write32(r + 68, 1);                       // gone next walk
    guest::Write32(r + 20, 0);
    Walk();
  }
}

}  // namespace
}  // namespace objects_test
