// The particle step and its program: fades and lerps, waits, motion, death,
// callbacks, and the operations the dispatch reaches.
#include "tests/game-effects/scripted_fixture.h"

namespace effects_test {
namespace {

// Opcodes the tests map onto the operations.
enum : uint8_t {
  // The three low bits of the position and velocity opcodes are an axis mask that the tests OR in:
  // x is 1, y is 2 and z is 4. kSetPosition | 5 is 0x85 and takes x and z, so a new opcode must
  // not fall in the seven values above one of these.
  kSetPosition = 0x80,
  kAddPosition = 0x88,
  kSetVelocity = 0x90,
  kGravity = 0xA0,
  kDrag = 0xA1,
  kLerpA = 0xA2,
  kEnd = 0xA3,
  kLoopStart = 0xA4,
  kLoopEnd = 0xA5,
  kMark = 0xA6,
  kToMark = 0xA7,
  // Here the four low bits select colour channels, so 0xC1 fades the first channel and 0xC8 the
  // fourth.
  kFadeA = 0xC0,
  kChannels = 0xE0,
  kCallback = 0xE1,
  kChild = 0xE2,
  kAttract = 0xE3,
  kLead = 0xE4,
  kValue = 0xE5,
  kEmitterAt = 0xE6,
  kPair2 = 0xE7,
  kHome = 0xE8,
  kDetach = 0xE9,
  kChildMoving = 0xEA
};

class ProgramTest : public ScriptedTest {
 protected:
  // The base set-up has to run first, because it starts the system; each test then begins with
  // every opcode above mapped.
  void SetUp() override {
    ScriptedTest::SetUp();
    // Each pair ties an opcode's bare value, with no axis or channel bits, to the operation that
    // the dispatch should reach for it.
    const std::pair<uint8_t, uint32_t> map[] = {
        {kSetPosition, 0x30551}, {kAddPosition, 0x30599}, {kSetVelocity, 0x30602},
        {kGravity, 0x306ED},     {kDrag, 0x30725},        {kLerpA, 0x306B3},
        {kEnd, 0x30FC3},         {kLoopStart, 0x31F78},   {kLoopEnd, 0x31F8F},
        {kMark, 0x31FA4},        {kToMark, 0x31FB4},      {kFadeA, 0x315E6},
        {kChannels, 0x3198E},    {kCallback, 0x31C10},    {kChild, 0x30757},
        {kAttract, 0x30F7B},     {kLead, 0x315BF},        {kValue, 0x31C39},
        {kEmitterAt, 0x3085D},   {kPair2, 0x31DB8},       {kHome, 0x30F5F},
        {kDetach, 0x30DD1},      {kChildMoving, 0x310BC}};
    for (const auto& [v, body] : map) Opcode(v, body);
  }
};

TEST_F(ProgramTest, LerpsFadesAndWaits) {
  // Byte 0x23 starts a two-byte wait: its low bits are the high part of the count, so 0x23 0x10
  // gives 0x310, or 784. In the same way 0x3F 0xFF waits 8191 frames, which the other tests use to
  // hold a program still.
  const uint32_t p = Particle(0, Bytes({{kLerpA, 4}, Quad(8), {0x23, 0x10}}));
  Step(p);  // the program runs: lerp over 4, then a wait of 0x310
  EXPECT_EQ(guest::Read16(p + pf::kWait), 784u);
  std::vector<float> sizes;
  for (int i = 0; i < 5; ++i) {
    // The step that reads the lerp doesn't advance it. The size then goes from 0 to 8 in four
    // steps of 2 and holds there on the fifth.
    Step(p);
    sizes.push_back(F32(p + pf::kScalarA));
  }
  EXPECT_THAT(sizes, testing::ElementsAre(2, 4, 6, 8, 8));
  EXPECT_EQ(guest::Read16(p + pf::kLerpALeft), 0u);
  // Five steps have each taken one off the wait of 784.
  EXPECT_EQ(guest::Read16(p + pf::kWait), 779u);
  // A wait of count 0 goes straight on; a frame byte sets the frame.
  const uint32_t q = Particle(1, {0x20, 0x00, 0x41, 0x05, 0x03, 0x00});
  Step(q);
  EXPECT_EQ(guest::Read8(q + pf::kFrame), 5u);
  EXPECT_EQ(guest::Read16(q + pf::kWait), 1u);
  // Two bytes went on the empty wait and two on 0x41 0x05, which sets frame 5 and waits 1, so the
  // program resumes at offset 4.
  EXPECT_EQ(guest::Read16(q + pf::kResume), 4u);
  EXPECT_FALSE(guest::Read32(q + pf::kFlags) & pf::kFrameValid) << "no texture set";
}

TEST_F(ProgramTest, AFrameInsideTheTextureSetIsMarkedValid) {
  // Frame 5 needs a set of at least six frames, since a set of five ends at frame 4. The two
  // counts sit on either side of that limit.
  for (uint32_t frames : {5u, 6u}) {
    LoadBank(2, {Tpl{}}, 1, frames);
    // The arguments are the particle to insert behind (none), list 0, bank 2, template 0, and 0
    // for not running it yet. That leaves time to swap in the test's own program before the step.
    const uint32_t p = CallCdecl(sub_0002B4B0, {0, 0, 2, 0, 0});
    const uint32_t program = Alloc(4);
    // Stored low byte first, the word reads as 0x41 0x05: wait 1 with frame 5.
    WriteTable(program, {0x0541});
    guest::Write32(p + pf::kProgram, program);
    Step(p);
    EXPECT_EQ((guest::Read32(p + pf::kFlags) & pf::kFrameValid) != 0, frames == 6) << frames;
  }
}

TEST_F(ProgramTest, LifeOneDiesAfterItsProgramWithoutMoving) {
  LoadBank(1, {Tpl{.program = {0x3F, 0xFF}}});
  const uint32_t e = CallCdecl(sub_0002AC00, {0, 1, 0});
  const uint32_t hooks = Alloc(12);
  // The three entries of a hook table are creation, death and value, in that order, and 0 leaves a
  // hook out.
  WriteTable(hooks, {0, kDeathHook, 0});
  CallCdecl(sub_0002B660, {e, hooks});
  // The life passed is 0, but a particle starts with one more than it is given, so this one has a
  // single frame left.
  const uint32_t p = Particle(0, Bytes({{kSetVelocity | 1}, Quad(5), {0x01}}), 0, e);
  Calls().clear();
  // New particles go in at the head of their list, so this one stands in front of p although it
  // was made later. Step is handed it along with p, and p's death must leave it as the whole list.
  const uint32_t after = Particle(0, {}, 100);
  Step(p, after);
  EXPECT_EQ(F32(p + pf::kVelocity), 5.0f) << "the program ran";
  EXPECT_EQ(F32(p + pf::kPosition), 0.0f) << "without moving";
  EXPECT_THAT(List(0), testing::ElementsAre(after));
  // The death hook runs before the particle is unlinked, so a hook can still find it in its list.
  EXPECT_THAT(Calls(), testing::ElementsAre("died(" + Hex(p) + ")", "still linked(1)"));
  EXPECT_EQ(guest::Read32(e + em::kLive), 0u);
}

TEST_F(ProgramTest, MotionGravityThenDragThenPosition) {
  const uint32_t p = Particle(0, Bytes({{kGravity},
                                        Quad(1),
                                        {kDrag},
                                        Quad(0.5f),
                                        {kSetVelocity | 7},
                                        Quad(2),
                                        Quad(4),
                                        Quad(6),
                                        {0x3F, 0xFF}}));
  Step(p);
  // Gravity comes off y first and drag then scales all three axes: (4 − 1) × 0.5 is 1.5. The other
  // order would give 4 × 0.5 − 1, which is 1.
  EXPECT_THAT(Vec(p + pf::kVelocity), testing::ElementsAre(1, 1.5f, 3));
  // The position moves by the velocity as already changed in this step, not by the (2, 4, 6) that
  // the program set.
  EXPECT_THAT(Vec(p + pf::kPosition), testing::ElementsAre(1, 1.5f, 3));
  EXPECT_EQ(guest::Read32(p + pf::kFlags) & 3, 3u);
  // Parked: nothing advances.
  guest::Write32(p + pf::kFlags, guest::Read32(p + pf::kFlags) | pf::kParked);
  const uint16_t life = guest::Read16(p + pf::kLife);
  Step(p);
  EXPECT_EQ(guest::Read16(p + pf::kLife), life);
  EXPECT_THAT(Vec(p + pf::kPosition), testing::ElementsAre(1, 1.5f, 3));
}

TEST_F(ProgramTest, ACallbackOfMinusOneKillsAfterTheMove) {
  LoadBank(1, {Tpl{}});
  const uint32_t e = CallCdecl(sub_0002AC00, {0, 1, 0});
  const uint32_t hooks = Alloc(12);
  WriteTable(hooks, {0, kDeathHook, 0});
  CallCdecl(sub_0002B660, {e, hooks});
  const uint32_t table = Alloc(16);
  // The callback operand counts from 1, so the 2 in the program below picks the second entry, the
  // one that kills.
  WriteTable(table, {kKeepCallback, kKillCallback});
  CallCdecl(sub_0002B650, {table});
  const uint32_t p =
      Particle(0, Bytes({{kSetVelocity | 1}, Quad(1), {kCallback, 2}, {0x3F, 0xFF}}), 100, e);
  Calls().clear();
  Step(p);
  // The callback finishes before the death hook starts, and the particle is still in its list
  // during the hook.
  EXPECT_THAT(Calls(), testing::ElementsAre("callback(" + Hex(p) + ")", "died(" + Hex(p) + ")",
                                            "still linked(1)"));
  EXPECT_EQ(F32(p + pf::kPosition), 1.0f) << "moved before the callback";
  EXPECT_TRUE(List(0).empty());
}

TEST_F(ProgramTest, ARunawayProgramEndsItsParticleOnce) {
  // The program marks its place and jumps straight back to it without a wait between. The step has
  // to break the loop itself, end the particle and log why, or this test would hang.
  const uint32_t p = Particle(0, {kMark, kToMark});
  Step(p);
  EXPECT_TRUE(List(0).empty());
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("never waits"));
}

TEST_F(ProgramTest, OrbitsTurnAboutTheEmitter) {
  Tpl t;
  t.radius = 2;
  t.gravity = 0.5f;  // azimuth step
  LoadBank(1, {t});
  const uint32_t e = CallCdecl(sub_0002AC00, {0, 1, 0});
  WriteFloats(e + em::kPosition, {10, 20, 30});
  WriteFloats(e + em::kKind, {0});
  const uint32_t p = Particle(0, {}, 100, e, pf::kOrbit);
  // An orbiting particle keeps its orbit state in the velocity fields, with the azimuth first.
  // Here the azimuth starts at 0.
  WriteFloats(p + pf::kVelocity, {0, 1, 0, 0, 0});  // no tilt
  Step(p);
  // The azimuth advances before the particle is placed, so the first position lies at angle 0.5
  // and not at 0.
  EXPECT_NEAR(F32(p + pf::kPosition), 10 + 2 * std::cos(0.5), 1e-5);
  EXPECT_NEAR(F32(p + pf::kPosition + 4), 20 + 2 * std::sin(0.5), 1e-5);
  EXPECT_NEAR(F32(p + pf::kPosition + 8), 30, 1e-5);
  // Without an emitter the particle stays put.
  const uint32_t lone = Particle(1, {}, 100, 0, pf::kOrbit);
  WriteFloats(lone + pf::kPosition, {1, 2, 3});
  Step(lone);
  EXPECT_THAT(Vec(lone + pf::kPosition), testing::ElementsAre(1, 2, 3));
}

TEST_F(ProgramTest, ALeaderDragsItsGroupNode) {
  const uint32_t p =
      Particle(0, Bytes({{kLead, 2}, {kSetPosition | 7}, Quad(1), Quad(2), Quad(3), {0x3F, 0xFF}}));
  Step(p);
  // No node was put in slot 2 beforehand; the lead operation made this one.
  const uint32_t node = guest::Read32(GroupSlot(2));
  ASSERT_NE(node, 0u);
  EXPECT_EQ(guest::Read16(node + 4), 0u) << "the slot's reference only";
  CallCdecl(sub_00018CA0, {node});
  EXPECT_THAT(Vec(node + game::scene::kTranslation), testing::ElementsAre(1, 2, 3));
  WriteFloats(p + pf::kVelocity, {1, 0, 0});
  Step(p);
  CallCdecl(sub_00018CA0, {node});
  // The fourth float of the world matrix is its x origin. The particle moved from 1 to 2 in this
  // step and the node followed in the same step, so it doesn't lag a frame behind.
  EXPECT_EQ(F32(node + game::scene::kWorld + 12), 2.0f);
}

// --- Operations -------------------------------------------------------------

TEST_F(ProgramTest, ComponentOperationsReadOneQuadPerSelectedAxis) {
  // Mask 5 takes x and z and so reads two quads, and mask 2 reads one for y. Reading a quad for an
  // unselected axis would throw off every byte after it.
  const uint32_t p = Particle(
      0, Bytes({{kSetPosition | 5}, Quad(1), Quad(3), {kAddPosition | 2}, Quad(7), {0x3F, 0xFF}}));
  Step(p);
  EXPECT_THAT(Vec(p + pf::kPosition), testing::ElementsAre(1, 7, 3));
}

TEST_F(ProgramTest, AFadeRestartedMidFadeSettlesFirst) {
  // Colour A: channel 0 from 255 towards 55 over 4 frames.
  const uint32_t p =
      Particle(0, Bytes({{kFadeA | 1, 4, 55}, {0x02}, {kFadeA | 1, 2, 0}, {0x3F, 0xFF}}));
  Step(p);
  Step(p);
  Step(p);  // two frames of the first fade have passed: 255 → 155
  // The first fade moves by (255 − 55) / 4 = 50 a frame, giving 205 and then 155. The second fade
  // has to start from that 155, or the colour would jump back to 255 when it begins.
  EXPECT_EQ(guest::Read8(p + pf::kColourA), 155u);
  EXPECT_EQ(guest::Read16(p + pf::kColourALength), 2u);
  EXPECT_EQ(guest::Read8(p + pf::kColourATarget), 0u);
  EXPECT_EQ(guest::Read8(p + pf::kColourA + 1), 255u) << "unselected channels keep theirs";
  // A fade of count 0 lands at once.
  const uint32_t q = Particle(1, Bytes({{kFadeA | 8, 0, 9}, {kPair2, 0, 8, 77}, {0x3F, 0xFF}}));
  Step(q);
  EXPECT_EQ(guest::Read8(q + pf::kColourA + 3), 9u);
  EXPECT_EQ(guest::Read8(q + pf::kColourA), 255u);
  EXPECT_EQ(guest::Read8(q + pf::kPair2), 255u);
  // The pair operation takes its mask as an operand after the count, and mask 8 reaches the second
  // byte alone.
  EXPECT_EQ(guest::Read8(q + pf::kPair2 + 1), 77u);
}

TEST_F(ProgramTest, ChannelOffsetsTakeQuantisedSteps) {
  struct Case {
    float r;
    uint8_t want;
  } cases[] = {{0.1f, 100}, {0.5f, 110}, {0.9f, 120}};
  // With 2 steps of 10, the offset is 0, 10 or 20, and the three random values reach one each.
  for (const Case& c : cases) {
    RandomFloats() = {c.r};
    const uint32_t p = Particle(0, Bytes({{kChannels, 0x11, 2, 10}, {0x3F, 0xFF}}));
    // A new particle's colour starts at 255, which leaves no room to add to, so both the colour
    // and its target are lowered to 100 first.
    guest::Write8(p + pf::kColourA, 100);
    guest::Write8(p + pf::kColourATarget, 100);
    Step(p);
    EXPECT_EQ(guest::Read8(p + pf::kColourA), c.want) << c.r;
  }
}

TEST_F(ProgramTest, LoopsRepeatTheirBody) {
  const uint32_t p = Particle(0, Bytes({{kLoopStart, 3},
                                        {kAddPosition | 1},
                                        Quad(1),
                                        {0x01},
                                        {kLoopEnd},
                                        {kAddPosition | 2},
                                        Quad(1),
                                        {0x3F, 0xFF}}));
  // Three steps each run the body once and stop at its wait of 1. The fourth finds the loop used
  // up, falls through to the y addition and reaches the long wait.
  for (int i = 0; i < 4; ++i) Step(p);
  EXPECT_EQ(F32(p + pf::kPosition), 3.0f);
  EXPECT_EQ(F32(p + pf::kPosition + 4), 1.0f);
}

TEST_F(ProgramTest, ChildrenFollowTheirParentInReverseAndAreNotSteppedAgain) {
  Tpl child;
  child.particle_life = 10;
  child.program = {0x3F, 0xFF};
  Tpl second = child;
  second.particle_life = 20;
  LoadBank(0, {child, second});
  const uint32_t program = Alloc(16);
  const auto bytes =
      Bytes({{kSetPosition | 1}, Quad(4), {kChild}, Word(0), {kChild}, Word(1), {0x3F, 0xFF}});
  guest::WriteBytes(program, bytes.data(), bytes.size());
  const uint32_t tail = Particle(3, {}, 50);
  const uint32_t parent = Particle(3, {}, 50);
  guest::Write32(parent + pf::kProgram, program);
  // With a wait of 1, the next step counts it down and reads the program that was just put in.
  guest::Write16(parent + pf::kWait, 1);
  CallCdecl(sub_000322F0, {0});
  // Each child goes in directly behind the parent, so the second pushes the first back: parent,
  // second, first, tail.
  const auto list = List(3);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], parent);
  EXPECT_EQ(list[3], tail);
  // Stepped once, at their spawning; the later one first.
  EXPECT_EQ(guest::Read16(list[1] + pf::kLife), 20u);
  EXPECT_EQ(guest::Read16(list[2] + pf::kLife), 10u);
  for (uint32_t c : {list[1], list[2]}) EXPECT_EQ(F32(c + pf::kPosition), 4.0f);
  EXPECT_EQ(guest::Read16(tail + pf::kLife), 50u);
  // A parent in list 9 gets none.
  const uint32_t high = Particle(9);
  guest::Write32(high + pf::kProgram, program);
  guest::Write16(high + pf::kWait, 1);
  Step(high);
  EXPECT_EQ(List(9).size(), 1u);
}

TEST_F(ProgramTest, AttractionEndsOnArrivalOrPulls) {
  const uint32_t node = NewNode();
  WriteFloats(node + game::scene::kWorld, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Write32(node + game::scene::kFlags, 0);
  // The call counts groups from 1 and the attract operand from 0, so both name the same slot here.
  CallCdecl(sub_0002B920, {1, node});
  // The two quads are the strength, 18, and the arrival distance, 2. A particle at 1.5 has arrived
  // and ends; one at 3 is pulled.
  const auto program = Bytes({{kAttract, 0}, Quad(18), Quad(2), {0x3F, 0xFF}});
  const uint32_t near = Particle(0, program);
  WriteFloats(near + pf::kPosition, {1.5f, 0, 0});
  Step(near);
  const auto left = List(0);
  EXPECT_EQ(std::count(left.begin(), left.end(), near), 0);
  const uint32_t far = Particle(0, program);
  WriteFloats(far + pf::kPosition, {3, 0, 0});
  Step(far);
  // The offset to the node is −3 and the squared distance 9, so the pull is −3 × 18 / 9 = −6.
  EXPECT_EQ(F32(far + pf::kVelocity), -6.0f) << "d × strength / 9";
  // Group 8 and beyond has no slot.
  const uint32_t past = Particle(0, Bytes({{kAttract, 8}, Quad(18), Quad(99), {0x3F, 0xFF}}));
  Step(past);
  EXPECT_EQ(F32(past + pf::kVelocity), 0.0f);
  EXPECT_EQ(List(0).size(), 2u);
}

TEST_F(ProgramTest, LeaderBitsAddUp) {
  const uint32_t p = Particle(0, Bytes({{kLead, 1}, {kLead, 2}, {0x3F, 0xFF}}));
  Step(p);
  // Each lead operation ORs 8 and its group into bits 12 to 15 without clearing them first, so 9
  // and 0xA combine to 0xB: the particle now leads group 3.
  EXPECT_EQ((guest::Read32(p + pf::kFlags) >> 12) & 0xF, 0xBu);
}

TEST_F(ProgramTest, ValuesGoToTheValueHookOrTheArray) {
  LoadBank(1, {Tpl{}});
  const uint32_t e = CallCdecl(sub_0002AC00, {0, 1, 0});
  const uint32_t hooks = Alloc(12);
  WriteTable(hooks, {0, 0, kValueHook});
  const auto program = Bytes({{kValue, 2}, Quad(1.5f), {0x3F, 0xFF}});
  const uint32_t plain = Particle(0, program);
  const uint32_t values = Alloc(16);
  guest::Write32(plain + pf::kValues, values);
  Step(plain);
  // Value 2 is the third float, 8 bytes into the array.
  EXPECT_EQ(F32(values + 8), 1.5f);
  CallCdecl(sub_0002B660, {e, hooks});
  Step(Particle(0, program, 100, e));
  EXPECT_THAT(Calls(), testing::ElementsAre("value(2,1.500000)"));
}

TEST_F(ProgramTest, EmittersStartAtTheParticleInItsAttachmentsFrame) {
  Tpl own;
  own.flags = em::kOwnAttachment;
  LoadBank(0, {own});
  const uint32_t p = Particle(
      0,
      Bytes({{kSetPosition | 7}, Quad(1), Quad(2), Quad(3), {kEmitterAt}, Word(0), {0x3F, 0xFF}}));
  Step(p);
  ASSERT_EQ(LiveEmitters(), 1u);
  const uint32_t m = guest::Read32(kEmitterList);
  // The new emitter takes over the particle's serial.
  EXPECT_EQ(guest::Read16(m + em::kSerial), guest::Read16(p + pf::kSerial));
  EXPECT_THAT(Vec(m + em::kPosition), testing::ElementsAre(1, 2, 3)) << "its own origin is 0";
}

TEST_F(ProgramTest, AnEmitterBetweenTwoAttachmentsMovesByTheDifferenceOfTheirOrigins) {
  // The new emitter follows the particle's emitter's node and owns an
  // attachment whose origin that node gives; the particle's own attachment
  // lies at the same place, so the emitter keeps the particle's position.
  Tpl own;
  own.flags = em::kOwnAttachment;
  own.control = em::kFollowsNode;
  LoadBank(0, {own});
  const uint32_t node = NewNode();
  WriteFloats(node + game::scene::kWorld, {1, 0, 0, 1000, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Write32(node + game::scene::kFlags, 0);
  const uint32_t e = CallCdecl(sub_0002AC00, {0, 0, 0});
  CallCdecl(sub_0002A630, {e, node});
  const uint32_t pa = CallCdecl(sub_0002BC20, {0, 300});
  WriteFloats(pa + at::kOrigin, {1000, 0, 0});
  const uint32_t p = Particle(
      0,
      Bytes(
          {{kSetPosition | 7}, Quad(0.1f), Quad(0), Quad(0), {kEmitterAt}, Word(0), {0x3F, 0xFF}}),
      100, e);
  CallCdecl(sub_0002BD10, {p, pa});
  Step(p);
  ASSERT_EQ(LiveEmitters(), 2u);
  uint32_t m = guest::Read32(kEmitterList);
  // The test doesn't rely on the order of the emitter list: it takes whichever of the two isn't e.
  if (m == e) m = guest::Read32(m + em::kNext);
  ASSERT_NE(guest::Read32(m + em::kAttachment), pa);
  EXPECT_EQ(F32(guest::Read32(m + em::kAttachment) + at::kOrigin), 1000.0f);
  // The comparison is exact on purpose. Floats near 1000 lie about 0.00006 apart, so going through
  // the world position, 1000.1 − 1000, would not give 0.1f back. Adding the difference of the
  // origins, which is 0, does.
  EXPECT_THAT(Vec(m + em::kPosition), testing::ElementsAre(0.1f, 0, 0));
}

}  // namespace
}  // namespace effects_test
