// The spawn step's shapes and spreads, and the particle creator.
#include "tests/game-effects/scripted_fixture.h"

namespace effects_test {
namespace {

class SpawnTest : public ScriptedTest {
 protected:
  // An emitter of the given kind at (10, 0, 0), with its accumulator set.
  uint32_t Emitter(Tpl t, float accumulator) {
    // The long wait keeps the program from changing a particle before the test looks at it.
    t.program = {0x3F, 0xFF};
    LoadBank(1, {t});
    const uint32_t e = CallCdecl(sub_0002AC00, {0, 1, 0});
    WriteFloats(e + em::kPosition, {10, 0, 0});
    WriteFloats(e + em::kAccumulator, {accumulator});
    return e;
  }
  // The emitter is passed in the esi register, not on the stack, and the result is the part of the
  // accumulator that was not spent.
  double Spawn(uint32_t e) { return CallFloat(sub_00029690, {}, {.esi = e}); }
  // Where each particle was made: the creator has stepped it once already,
  // moving it by its velocity.
  std::vector<std::vector<float>> Positions() {
    std::vector<std::vector<float>> out;
    for (uint32_t p : List(0)) {
      const auto at = Vec(p + pf::kPosition), v = Vec(p + pf::kVelocity);
      // Taking one velocity off undoes that step. This holds for particles whose velocity didn't
      // change during it.
      out.push_back({at[0] - v[0], at[1] - v[1], at[2] - v[2]});
    }
    return out;
  }
};

TEST_F(SpawnTest, OneParticlePerThresholdAndTheRestReturned) {
  const uint32_t e = Emitter(Tpl{}, 2.5f);
  // Each particle costs the threshold of 1, so 2.5 makes two and leaves 0.5. The 0.75 below buys
  // none and comes back whole.
  EXPECT_EQ(Spawn(e), 0.5);
  EXPECT_EQ(List(0).size(), 2u);
  EXPECT_EQ(guest::Read32(e + em::kLive), 2u);
  const uint32_t below = Emitter(Tpl{}, 0.75f);
  EXPECT_EQ(Spawn(below), 0.75);
}

TEST_F(SpawnTest, ANegativeRadiusPutsEveryParticleOnTheRim) {
  Tpl t;
  // The sign selects the rim and the size gives the distance, so −2 means a circle of radius 2
  // with nothing inside it.
  t.radius = -2;
  const uint32_t e = Emitter(t, 5);
  RandomFloats() = {0.1f, 0.3f, 0.7f, 0.9f, 0.2f};
  Spawn(e);
  ASSERT_EQ(List(0).size(), 5u);
  for (const auto& p : Positions()) EXPECT_NEAR(std::hypot(p[0] - 10, p[1]), 2.0, 1e-5);
}

TEST_F(SpawnTest, AnEvenSpreadAdvancesTheAngleBeforeEachParticle) {
  Tpl t;
  t.radius = -1;
  // A negative spread asks for even spacing. Its size is almost nothing here, so that the placing
  // is tested by itself.
  t.spread = -1e-9f;
  t.kind[0] = 0, t.kind[1] = 6.2831855f;
  const uint32_t e = Emitter(t, 4);
  RandomFloats() = {0.25f};  // the start angle: step / 4
  Spawn(e);
  const double step = 6.2831855f / 4.0;
  // Four particles share the full circle, so a step is a quarter turn, and the draw of 0.25 starts
  // the angle a quarter of a step in. The first particle lands at theta0 + step, since the angle
  // advances before it is used.
  const double theta0 = step * 0.25;
  std::vector<double> angles;
  for (const auto& p : Positions()) angles.push_back(std::atan2(p[1], p[0] - 10));
  // The list holds the last made first.
  ASSERT_EQ(angles.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    // The remainder brings the angle into the range from −π to π, which is what atan2 returns.
    // Without it the later particles would differ by a full turn.
    const double want = std::remainder(theta0 + k * step, 2 * std::numbers::pi);
    EXPECT_NEAR(angles[4 - k], want, 1e-5) << k;
  }
}

TEST_F(SpawnTest, AnEvenSpreadBelowOneSpreadsAsForOne) {
  Tpl t;
  t.spread = -1;
  t.kind[0] = 1, t.kind[1] = 2;
  const uint32_t e = Emitter(t, 0.5f);
  // The lower threshold lets an accumulator below 1 still spawn: 0.5 / 0.25 makes two particles
  // and leaves nothing.
  WriteFloats(kThreshold, {0.25f});
  EXPECT_EQ(Spawn(e), 0.0);
  EXPECT_EQ(List(0).size(), 2u);
}

TEST_F(SpawnTest, BoxesFillOrCoverTheirFaces) {
  Tpl solid;
  solid.control = 5;
  // These are full edge lengths, so the limits checked below are half of them: 1, 1.5 and 2 from
  // the centre.
  solid.kind[0] = 2, solid.kind[1] = 3, solid.kind[2] = 4;
  Spawn(Emitter(solid, 20));
  for (const auto& p : Positions()) {
    EXPECT_LE(std::abs(p[0] - 10), 1.0f);
    EXPECT_LE(std::abs(p[1]), 1.5f);
    EXPECT_LE(std::abs(p[2]), 2.0f);
  }
  // The solid box's particles have to go first, because Positions reads the whole of list 0.
  CallCdecl(sub_0002B8F0);
  Tpl hollow = solid;
  hollow.kind[0] = -2, hollow.kind[1] = -3, hollow.kind[2] = -4;
  const uint32_t e = Emitter(hollow, 20);
  // The creator keeps one sign bit per axis, and all three sizes are negative, so the value is 7.
  EXPECT_EQ(guest::Read16(e + em::kBoxSigns), 7u);
  RandomFloats().clear();
  // 37 and 100 share no factor, so the 80 draws are all different and spread the particles over
  // the box.
  for (int i = 0; i < 80; ++i) RandomFloats().push_back(static_cast<float>((i * 37 % 100) / 100.0));
  Spawn(e);
  ASSERT_EQ(List(0).size(), 20u);
  for (const auto& p : Positions()) {
    // A particle on a face has at least one axis exactly half an edge from the centre; the other
    // two may lie anywhere within the box.
    const bool on_face = std::abs(std::abs(p[0] - 10) - 1) < 1e-5 ||
                         std::abs(std::abs(p[1]) - 1.5) < 1e-5 ||
                         std::abs(std::abs(p[2]) - 2) < 1e-5;
    EXPECT_TRUE(on_face) << p[0] << " " << p[1] << " " << p[2];
  }
}

TEST_F(SpawnTest, SegmentsAndSpheresFollowTheirShapes) {
  Tpl segment;
  segment.control = 1;
  segment.kind[0] = 0, segment.kind[1] = 4;
  segment.velocity[2] = 1;
  const uint32_t line = Emitter(segment, 2);
  RandomFloats() = {0.25f, 0.75f};
  Spawn(line);
  // The draws pick places along a segment from 0 to 4: 0.25 gives 1 and 0.75 gives 3. The later
  // particle heads the list, so 3 comes first.
  EXPECT_THAT(Positions(),
              testing::ElementsAre(testing::ElementsAre(10, 3, 0), testing::ElementsAre(10, 1, 0)));
  for (uint32_t p : List(0)) EXPECT_THAT(Vec(p + pf::kVelocity), testing::ElementsAre(0, 0, 1));
  CallCdecl(sub_0002B8F0);
  Tpl sphere;
  sphere.control = 8;
  sphere.radius = -3;
  sphere.velocity[0] = 2;
  const uint32_t e = Emitter(sphere, 6);
  RandomFloats() = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.8f, 0.9f, 0.15f};
  Spawn(e);
  const auto made = Positions();
  for (const auto& at : made) EXPECT_NEAR(std::hypot(at[0] - 10, at[1], at[2]), 3.0, 1e-5);
  for (uint32_t p : List(0)) {
    const auto v = Vec(p + pf::kVelocity);
    // For a sphere the first velocity component is a speed, so each particle's velocity has length
    // 2 whatever its direction.
    EXPECT_NEAR(std::hypot(v[0], v[1], v[2]), 2.0, 1e-5);
  }
}

TEST_F(SpawnTest, OrbitParticlesCarryTheirOrbitState) {
  Tpl t;
  t.control = 2;
  t.velocity[2] = 3;
  t.radius = 1;
  const uint32_t e = Emitter(t, 1);
  RandomFloats() = {0.5f, 0.25f};
  Spawn(e);
  ASSERT_EQ(List(0).size(), 1u);
  const uint32_t p = List(0)[0];
  EXPECT_TRUE(guest::Read32(p + pf::kFlags) & pf::kOrbit);
  // For this shape the spawn step leaves the template's third velocity component in the emitter's
  // first kind value.
  EXPECT_EQ(F32(e + em::kKind), 3.0f);
  // The second draw, 0.25, becomes the azimuth as part of a full turn, while the first, 0.5, goes
  // into the next field.
  EXPECT_NEAR(F32(p + pf::kVelocity), 2 * kPi * 0.25f, 1e-6);
  EXPECT_EQ(F32(p + pf::kVelocity + 4), 0.5f);
}

TEST_F(SpawnTest, CameraFacingWithoutACameraKeepsTheFrame) {
  Tpl t;
  t.control = 1;
  t.flags = em::kCameraFacing;
  t.kind[1] = 1;
  // With no camera to turn towards, the segment stays along y, and the draw of 1 puts the particle
  // at its far end.
  guest::Write32(kEffectCamera, 0);
  const uint32_t e = Emitter(t, 1);
  RandomFloats() = {1.0f};
  Spawn(e);
  EXPECT_THAT(Positions(), testing::ElementsAre(testing::ElementsAre(10, 1, 0)));
}

TEST_F(SpawnTest, TheCreatorFillsTheRecord) {
  LoadBank(1, {Tpl{}});
  const uint32_t e = CallCdecl(sub_0002AC00, {3, 1, 0});
  const uint32_t hooks = Alloc(12);
  WriteTable(hooks, {kCreationHook, 0, 0});
  CallCdecl(sub_0002B660, {e, hooks});
  const uint32_t a = CallCdecl(sub_0002BCF0, {e, 0});
  const uint32_t prog = Alloc(8);
  WriteTable(prog, {0x3F});
  // After the particle to insert behind come the list, bank, flags, texture set, program and life,
  // then position, velocity, size, gravity and drag. The numbers 1 to 9 are all different, so two
  // swapped arguments would show.
  const uint32_t p = CallCdecl(
      sub_0002B300, {0, 3, 1, 0x21, 2, prog, 40, guest::F(1), guest::F(2), guest::F(3), guest::F(4),
                     guest::F(5), guest::F(6), guest::F(7), guest::F(8), guest::F(9), 1, e, 0});
  ASSERT_NE(p, 0u);
  EXPECT_THAT(Calls(), testing::ElementsAre("created(" + Hex(p) + ")"));
  EXPECT_EQ(guest::Read32(p + pf::kCallback), 0u) << "cleared after the creation hook";
  // The creator adds 0x10 to the 0x21 it was given.
  EXPECT_EQ(guest::Read32(p + pf::kFlags), 0x31u);
  EXPECT_EQ(guest::Read8(p + pf::kBank), 1u);
  EXPECT_EQ(guest::Read8(p + pf::kTextureSet), 2u);
  EXPECT_EQ(guest::Read8(p + pf::kList), 3u);
  EXPECT_EQ(guest::Read16(p + pf::kSerial), guest::Read16(e + em::kSerial));
  // The life is stored as one more than the 40 passed in, which makes up for the frame that the
  // first step takes off.
  EXPECT_EQ(guest::Read16(p + pf::kLife), 41u);
  EXPECT_EQ(guest::Read16(p + pf::kWait), 1u);
  EXPECT_THAT(Vec(p + pf::kPosition), testing::ElementsAre(1, 2, 3));
  EXPECT_THAT(Vec(p + pf::kVelocity), testing::ElementsAre(4, 5, 6));
  EXPECT_EQ(F32(p + pf::kScalarA), 7.0f);
  EXPECT_EQ(F32(p + pf::kGravity), 8.0f);
  EXPECT_EQ(F32(p + pf::kDrag), 9.0f);
  EXPECT_EQ(guest::Read32(p + pf::kColourA), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(p + pf::kColourB), 0u);
  EXPECT_EQ(guest::Read8(p + pf::kDrawByte), 0xFFu);
  EXPECT_EQ(guest::Read8(p + pf::kDrawMode), 0x33u);
  EXPECT_EQ(guest::Read16(p + pf::kPair1), 0xFF01u);
  EXPECT_EQ(guest::Read32(p + pf::kPair2), 0xFFFFFFFFu);
  EXPECT_EQ(F32(p + pf::kDrawParameter), 1.0f);
  EXPECT_EQ(guest::Read32(p + pf::kEmitter), e);
  EXPECT_EQ(guest::Read32(p + pf::kAttachment), a);
  // The particle adds its own reference to the emitter's attachment.
  EXPECT_EQ(guest::Read16(a + at::kRefs), 2u);
  EXPECT_EQ(guest::Read32(e + em::kLive), 1u);
}

TEST_F(SpawnTest, TemplateParticlesHaveNoOwnerAndRunAtOnceWhenAsked) {
  Tpl t;
  t.program = {0xB0, 0x3F, 0xFF};  // an operation the test maps to "set flag 0x80", then wait
  Opcode(0xB0, 0x30D91);
  t.particle_life = 5;
  LoadBank(2, {t});
  // This call makes the particle and steps it at once. The one below does so only if its last
  // argument is not 0, so flag 0x80 tells whether the program has run.
  const uint32_t now = CallCdecl(sub_0002B5C0, {4, 2, 0});
  const uint32_t later = CallCdecl(sub_0002B4B0, {0, 4, 2, 0, 0});
  EXPECT_TRUE(guest::Read32(now + pf::kFlags) & 0x80);
  EXPECT_FALSE(guest::Read32(later + pf::kFlags) & 0x80);
  EXPECT_EQ(guest::Read32(now + pf::kEmitter), 0u);
  EXPECT_EQ(guest::Read32(now + pf::kAttachment), 0u);
  // Particles without an emitter still get serials of their own.
  EXPECT_NE(guest::Read16(now + pf::kSerial), guest::Read16(later + pf::kSerial));
  // List 8 is refused and the call returns 0.
  EXPECT_EQ(CallCdecl(sub_0002B4B0, {0, 8, 2, 0, 1}), 0u);
}

TEST_F(SpawnTest, RunningANewParticleAfterAnotherKeepsTheListWhole) {
  Tpl t;
  t.particle_life = 0;  // dies in its first step
  LoadBank(2, {t});
  const uint32_t first = Particle(4);
  const uint32_t second = Particle(4);
  ASSERT_EQ(List(4), (std::vector<uint32_t>{second, first}));
  // The new particle goes in between second and first and dies in its first step, so the two must
  // be joined again. The call still returns its address: a result other than 0 doesn't mean that
  // the particle is alive.
  EXPECT_NE(CallCdecl(sub_0002B4B0, {second, 4, 2, 0, 1}), 0u);
  EXPECT_EQ(List(4), (std::vector<uint32_t>{second, first}));
}

}  // namespace
}  // namespace effects_test
