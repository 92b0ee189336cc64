// Motion and facing over a small model of guest records: a node array whose
// scene nodes carry the world positions, a real sine table, the image's
// limits written by the test, and the model routines recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/model/model_instance.h"
#include "runtime/cpu/x87.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

namespace {

std::vector<float> g_atan_args;

// The printed lines of the motion page: format address and the words after it.
struct Printed {
  uint32_t format;
  uint32_t words[6];
};
std::vector<Printed> g_printed;

}  // namespace

// The direction routine answers a fixed angle and keeps what it was asked.
extern "C" void sub_00079AB0(X86Context& ctx, uint8_t*) {
  g_atan_args.push_back(guest::ArgF32(ctx, 0));
  g_atan_args.push_back(guest::ArgF32(ctx, 1));
  ctx.eax = 0x1000;
  guest::Return(ctx);
}

// The text list keeps each line's format and words.
extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  Printed p{guest::Arg(ctx, 0), {}};
  for (int i = 0; i < 6; ++i) p.words[i] = guest::Arg(ctx, i + 1);
  g_printed.push_back(p);
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

using steps_test::Calls;
using steps_test::Line;

constexpr float kRestLow = -0.01f, kRestHigh = 0.01f, kSpeedLow = -20.0f, kSpeedHigh = 20.0f;
constexpr float kFallScale = 1.0f / 256.0f;
constexpr float kGroundRoot[3] = {4.0f, 0.0f, 5.0f};  // what the root query reports

class MotionTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    Calls().clear();
    g_atan_args.clear();
    WriteFloats(0x13FC68, {0.0f});
    WriteFloats(0x1430A0, {kRestLow, kRestHigh});
    WriteFloats(0x14309C, {kSpeedLow});
    WriteFloats(0x140EB8, {kSpeedHigh});
    WriteFloats(0x141C84, {kFallScale});
    WriteFloats(0x1416D8, {0.05f});
    WriteFloats(0x140BE4, {0.1f});
    WriteFloats(0x143098, {1.0f});
    WriteFloats(0x1419E0, {1.0f});
    actor_ = Scratch();
    guest::Fill(actor_, 0, 0x8000);
    model_ = actor_ + 0x1000;
    opponent_ = actor_ + 0x3000;
    // A sine table of 16384 entries per turn.
    const uint32_t sines = actor_ + 0x10000;
    for (uint32_t i = 0; i < 16384; ++i) {
      guest::WriteF32(sines + 4 * i, static_cast<float>(std::sin(i * 2 * M_PI / 16384)));
    }
    guest::Write32(0x9C1258, sines);
    MakeModel(model_);
    guest::Write32(actor_ + 264, model_);
    guest::Write32(actor_ + 536, 256);

    harness::StandIn(0x6EF30, [](X86Context& ctx, uint8_t*) {  // root query
      Calls().push_back(Line(0x6EF30, {guest::Arg(ctx, 0)}));
      for (int i = 0; i < 3; ++i) guest::WriteF32(guest::Arg(ctx, 1) + 4 * i, kGroundRoot[i]);
      guest::Return(ctx);
    });
    harness::StandIn(0x6F120, [](X86Context& ctx, uint8_t*) {  // root placement
      const uint32_t p = guest::Arg(ctx, 1);
      Calls().push_back(Line(0x6F120, {guest::Arg(ctx, 0), static_cast<int64_t>(guest::ReadF32(p)),
                                       static_cast<int64_t>(guest::ReadF32(p + 4)),
                                       static_cast<int64_t>(guest::ReadF32(p + 8))}));
      guest::Return(ctx);
    });
    harness::StandIn(0x6F080, steps_test::Recorder<0x6F080, 1>);
    harness::StandIn(0x69FF0, [](X86Context& ctx, uint8_t*) {  // the scene object's matrix
      ctx.eax = kSceneMatrix;
      guest::Return(ctx);
    });
    harness::StandIn(0x69FD0, [](X86Context& ctx, uint8_t*) {  // its height
      x87::Push(ctx, 2.0);
      guest::Return(ctx);
    });
    WriteFloats(kSceneMatrix, {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 30});
  }

  // Nodes 0..20, each scene node at its own place; node 0's angle 0.
  void MakeModel(uint32_t model) {
    const uint32_t nodes = model + 0x100;
    guest::Write32(model + 56, nodes);
    for (uint32_t i = 0; i < 21; ++i) {
      const uint32_t scene = model + 0x1000 + 136 * i;
      guest::Write32(nodes + 180 * i + 168, scene);
      SetNode(model, i, 0.0f, 1.0f, 0.0f);
    }
  }
  void SetNode(uint32_t model, uint32_t index, float x, float y, float z) {
    const uint32_t scene = guest::Read32(guest::Read32(model + 56) + 180 * index + 168);
    guest::WriteF32(scene + 80, x);
    guest::WriteF32(scene + 96, y);
    guest::WriteF32(scene + 112, z);
  }
  float F(uint32_t offset) { return guest::ReadF32(actor_ + offset); }
  void SetF(uint32_t offset, float v) { guest::WriteF32(actor_ + offset, v); }

  static constexpr uint32_t kSceneMatrix = 0x9BFB40;
  uint32_t actor_ = 0, model_ = 0, opponent_ = 0;
};

TEST_F(MotionTest, AFighterRestingOnTheGroundIsLeftAlone) {
  SetF(384, 10.005f);  // root height just inside the band above the ground
  SetF(340, 10.0f);
  SetF(456, 3.0f);  // an airborne speed, but no vertical motion
  guest::Write32(actor_ + 292, 0x180);
  CallCdecl(sub_00051F70, {actor_, 0});
  CallCdecl(sub_00052210, {actor_, 0});
  EXPECT_EQ(F(492), 0.0f);
  EXPECT_EQ(F(496), 0.0f);
  EXPECT_EQ(F(500), 0.0f);
  EXPECT_EQ(guest::Read32(actor_ + 428), 0u);
  EXPECT_EQ(guest::Read32(actor_ + 292), 0u);
  EXPECT_EQ(guest::Read32(actor_ + 308), 0u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(MotionTest, TheAirborneSpeedMovesOnlyWhileThereIsVerticalMotion) {
  SetF(384, 5.0f);  // well above the ground
  SetF(456, 2.0f);
  CallCdecl(sub_00051F70, {actor_, 0});
  EXPECT_EQ(F(492), 0.0f);
  EXPECT_EQ(F(500), 0.0f);

  SetF(448, -1.0f);  // an acceleration alone is enough
  CallCdecl(sub_00051F70, {actor_, 0});
  // Angle 0: no sideways part, the whole speed along z.
  EXPECT_FLOAT_EQ(F(500), 2.0f);
  EXPECT_EQ(F(492), 0.0f);
  // Falling: a rate of 256 times the acceleration times the scale.
  EXPECT_FLOAT_EQ(F(444), -1.0f);
  EXPECT_FLOAT_EQ(F(496), -1.0f);
  EXPECT_EQ(guest::Read32(actor_ + 428) & 1, 1u);
}

TEST_F(MotionTest, PushAStopsWhereItWouldChangeDirection) {
  SetF(436, -1.0f);
  SetF(440, 0.75f);
  CallCdecl(sub_00052360, {actor_, 0});
  EXPECT_FLOAT_EQ(F(436), -0.25f);
  EXPECT_FLOAT_EQ(F(500), -1.0f);
  CallCdecl(sub_00052360, {actor_, 0});
  EXPECT_EQ(F(436), 0.0f);  // -0.25 + 0.75 crossed zero
  EXPECT_EQ(F(440), 0.0f);
  EXPECT_FLOAT_EQ(F(500), -1.25f);
  CallCdecl(sub_00052360, {actor_, 0});
  EXPECT_FLOAT_EQ(F(500), -1.25f);  // stopped

  // Push B decays by its factor and only while positive.
  SetF(468, 2.0f);
  SetF(472, 0.5f);
  guest::Write32(actor_ + 464, 0x4000);  // a quarter turn: along -x
  CallCdecl(sub_00052360, {actor_, 0});
  EXPECT_NEAR(F(492), -2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(F(468), 1.0f);
}

TEST_F(MotionTest, FacingErrorFlags) {
  guest::Write32(actor_ + 56, opponent_);
  struct Case {
    int32_t angle;
    uint32_t flags;
  } cases[] = {{13653, 0},
               {13654, 0x400},
               {-13654, 0x400},
               {21845, 0x400},
               {21846, 0x400 | 0x100000},
               {-21846, 0x400 | 0x100000 | 0x400000}};
  for (const Case& c : cases) {
    guest::Write32(actor_ + 292, 0x400 | 0x100000 | 0x400000);
    guest::Write32(actor_ + 412, static_cast<uint32_t>(c.angle));
    CallCdecl(sub_00051D30, {actor_, 0});
    const uint32_t quarter = c.angle > 0x4000 || c.angle < -0x4000 ? 0x400000 : 0;
    EXPECT_EQ(guest::Read32(actor_ + 292), c.flags | quarter) << c.angle;
  }
}

TEST_F(MotionTest, TurnWindowOfTheTurnMode) {
  guest::Write32(actor_ + 56, opponent_);
  guest::Write32(actor_ + 412, 1000);
  // A window of 0: nothing is inside it.
  guest::Write32(actor_ + 292, 0x20000);
  guest::Write32(actor_ + 476, 0);
  CallCdecl(sub_00051D30, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 524), 0u);
  EXPECT_EQ(guest::Read32(actor_ + 428), 0u);

  // A wider window turns, limited to 2912 a frame at the normal rate.
  guest::Write32(actor_ + 476, 5000);
  CallCdecl(sub_00051D30, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 524), 1000u);
  EXPECT_EQ(guest::Read32(actor_ + 428), 2u);
  guest::Write32(actor_ + 412, 4000);
  CallCdecl(sub_00051D30, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 524), 2912u);

  // An opponent that forbids turning against it.
  guest::Write32(actor_ + 524, 0);
  guest::Write32(opponent_ + 296, 0x4000000);
  CallCdecl(sub_00051D30, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 524), 0u);
}

TEST_F(MotionTest, TheCountdownEndsTheTurnMode) {
  guest::Write32(actor_ + 56, opponent_);
  guest::Write32(actor_ + 292, 0x20000);
  guest::Write32(actor_ + 488, 300);
  CallCdecl(sub_00051D30, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 488), 44u);
  EXPECT_EQ(guest::Read32(actor_ + 292) & 0x20000, 0x20000u);
  CallCdecl(sub_00051D30, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 488), 0u);
  EXPECT_EQ(guest::Read32(actor_ + 292) & 0x20000, 0u);
}

TEST_F(MotionTest, LandingStopsTheFallAndPutsTheRootOnTheGround) {
  SetF(340, 1.5f);
  SetF(384, 1.6f);
  SetF(444, -0.5f);
  SetF(448, -1.0f);
  CallCdecl(sub_00052210, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 308), 0x80000u);
  EXPECT_EQ(guest::Read32(actor_ + 292), 0u);
  EXPECT_EQ(F(444), 0.0f);
  EXPECT_EQ(F(448), 0.0f);
  const int64_t m = model_;
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x6EF30, {m}), Line(0x6F120, {m, 4, 1, 5}),
                                               Line(0x6F080, {m})}));

  // Still above the ground and falling: airborne and falling.
  Calls().clear();
  guest::Write32(actor_ + 308, 0);
  SetF(384, 3.0f);
  SetF(444, -0.5f);
  CallCdecl(sub_00052210, {actor_, 0});
  EXPECT_EQ(guest::Read32(actor_ + 292), 0x180u);
  EXPECT_EQ(guest::Read32(actor_ + 308), 0u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(MotionTest, WithoutAnOpponentTheAimUsesTheSceneObject) {
  SetF(380, 13.0f);
  SetF(384, 7.0f);
  SetF(388, 34.0f);
  guest::Write32(actor_ + 400, 0x100);
  SetNode(model_, 3, 0.0f, 0.0f, 0.0f);
  SetNode(model_, 6, 6.0f, 0.0f, 8.0f);  // mid-point (3, 0, 4)
  guest::Write32(actor_ + 428, 0x7);
  SetF(492, 9.0f);
  CallCdecl(sub_00052AA0, {actor_, 0});
  // D = root - (10, 2, 30) = (3, 5, 4): direction from (3, -4), elevation from (5, 5).
  ASSERT_EQ(g_atan_args.size(), 4u);
  EXPECT_EQ(g_atan_args[0], 3.0f);
  EXPECT_EQ(g_atan_args[1], -4.0f);
  EXPECT_EQ(g_atan_args[2], 5.0f);
  EXPECT_EQ(g_atan_args[3], 5.0f);
  EXPECT_EQ(guest::Read32(actor_ + 412), 0x1000u - 0x100u);
  EXPECT_EQ(guest::Read32(actor_ + 416), 0x1000u);
  EXPECT_EQ(F(424), 5.0f);
  // Ground distance from the mid-point (3, 4) to (10, 30).
  EXPECT_FLOAT_EQ(F(420), std::sqrt(49.0f + 676.0f));
  EXPECT_EQ(guest::Read32(actor_ + 428), 0x4u);
  EXPECT_EQ(F(492), 0.0f);
}

TEST_F(MotionTest, TheMotionPageShowsFloatsAsDoublesAndAnglesScaled) {
  WriteFloats(0x1419E8, {0.5f});      // the angles' display scale
  guest::Write32(actor_ + 476, 100);  // turn window, an angle
  SetF(480, 2.0f);                    // a float shown at the same scale
  guest::Write32(actor_ + 488, 7);
  g_printed.clear();
  CallCdecl(sub_000526C0, {actor_, 0});
  const auto line = std::find_if(g_printed.begin(), g_printed.end(),
                                 [](const Printed& p) { return p.format == 0x143154; });
  ASSERT_NE(line, g_printed.end());
  auto as_double = [&](int i) {
    return std::bit_cast<double>(uint64_t{line->words[i]} | uint64_t{line->words[i + 1]} << 32);
  };
  EXPECT_EQ(as_double(0), 50.0);
  EXPECT_EQ(as_double(2), 1.0) << "the float's value, not its bits";
  EXPECT_EQ(line->words[4], 7u);
}

}  // namespace
