// The stages of the secondary step, one node at a time, with the shape
// contact routines of the collision stage replaced by fakes at their
// addresses.
#include <cmath>
#include <vector>

#include "game/maths/constants.h"
#include "game/model/collision/shape_records.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-nodeprog/nodeprog_fixture.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(000AC6E0);
GUEST_DECLARE(000AC8E0);
GUEST_DECLARE(000ACC80);
GUEST_DECLARE(000ACDB0);
GUEST_DECLARE(000ACF80);
GUEST_DECLARE(000AD170);

namespace nodeprog_test {
namespace {

std::vector<uint32_t> s_tested_shapes;
uint32_t s_shape_with_contacts = 0xFFFF;

// (set, shape, share, exclude, list) -> sets with contacts.
void FakeSetContacts(X86Context& c, uint8_t*) {
  EXPECT_EQ(guest::Arg(c, 2), 0x4000u);
  EXPECT_EQ(guest::Arg(c, 4), 0x9C1388u);
  s_tested_shapes.push_back(guest::Arg(c, 1));
  c.eax = guest::Arg(c, 1) == s_shape_with_contacts ? 1 : 0;
  guest::Return(c);
}
// (list): the summed contact push.
void FakeContactPush(X86Context& c, uint8_t*) {
  guest::WriteF32(0x9C0AA0, 0.0f);
  guest::WriteF32(0x9C0AA4, 3.0f);
  guest::WriteF32(0x9C0AA8, 0.0f);
  guest::Return(c);
}

class Stages : public SecondaryTest {
 protected:
  void SetUp() override {
    SecondaryTest::SetUp();
    s_tested_shapes.clear();
    s_shape_with_contacts = 0xFFFF;
    harness::StandIn(0x72250, FakeSetContacts);
    harness::StandIn(0x6FAE0, FakeContactPush);
    // The camera's normalise is the real one; it reads these image floats.
    guest::WriteF32(maths::kZero, 0.0f);
    guest::WriteF32(maths::kUnit, 1.0f);
  }
  void Frame(uint32_t i) { CallCdecl(sub_000AC6E0, {}, {.eax = Node(i), .ecx = State(i)}); }
};

TEST_F(Stages, FramePushIsTheMovementSinceTheLastStep) {
  const uint32_t d = Describe(1, 0);
  WriteFloats(d + 8, {4.0f});  // x 0.5: a gain of 2
  Local(1, 7, 8, 9);
  WriteFloats(State(1) + 68, {3, 2, 1});  // node 1 stands at (1, 2, 3)
  Frame(1);
  ExpectVec(kPush, {4, 0, -4});
  ExpectVec(kFrame, {1, 0, 0, 0, 0, 1, 0, 0});
  ExpectVec(kFrameFull, {1, 0, 0, 7});
  ExpectVec(kFrameInverse, {1, 0, 0, 0});

  // With a parent, the frame is the parent's world matrix times the local one.
  const uint32_t parent = Data(160);
  WriteFloats(parent + 68, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
  guest::Write32(State(1) + 80, parent);
  Frame(1);
  ExpectVec(kFrame, {0, -1, 0, 0, 1, 0, 0, 0});
  ExpectVec(kFrameFull, {0, -1, 0, -8, 1, 0, 0, 7});

  // Inertia mode: the velocity joins the push and keeps 0.4 of both.
  guest::Write32(d, 0x10);
  WriteFloats(State(1) + 36, {1, 0, 0});
  Frame(1);
  ExpectVec(kPush, {6, 0, -4});
  ExpectVec(State(1) + 36, {1.6f, 0, -0.8f}, 1e-6f);
}

TEST_F(Stages, JitterNeedsTheOptionAndAVector) {
  const uint32_t d = Describe(1, 0);
  WriteFloats(d + 4, {1.0f});
  WriteFloats(d + 12, {3.0f});
  WriteFloats(d + 16, {2.0f});
  Frame(1);
  guest::Write16(State(1) + 88, 5);  // group 1, vector 1
  WriteFloats(0x9A7468 + 16 * 5, {0, 0, 2});
  WriteFloats(kPush, {1, 1, 1});
  CallCdecl(sub_000AC8E0, {Node(1), kPush}, {.edi = State(1)});
  ExpectVec(kPush, {1, 1, 1});  // options bit 0 clear

  guest::Write32(State(1), 1);
  CallCdecl(sub_000AC8E0, {Node(1), kPush}, {.edi = State(1)});
  // The node faces x, across the jitter: c = 0, g = (1 + K) K (3 + 1) 2 = 6.
  ExpectVec(kPush, {1, 1, 13});

  WriteFloats(0x9A7468 + 16 * 5, {0, 0, 0});
  CallCdecl(sub_000AC8E0, {Node(1), kPush}, {.edi = State(1)});
  ExpectVec(kPush, {1, 1, 13});
}

TEST_F(Stages, RestAngleIsComputedOnce) {
  const uint32_t d = Describe(1, 0);
  guest::Write16(d + 32, static_cast<uint16_t>(-200));
  guest::Write32(State(1) + 4, 0x15);
  CallCdecl(sub_000ACC80, {nodes_}, {.eax = 1, .esi = State(1)});
  EXPECT_EQ(F(State(1) + 84), -160.0f);  // beyond the half turn: one turn less
  EXPECT_EQ(Flags(1), 0x5u);
  guest::Write16(d + 32, static_cast<uint16_t>(-20));
  CallCdecl(sub_000ACC80, {nodes_}, {.eax = 1, .esi = State(1)});
  EXPECT_EQ(F(State(1) + 84), -160.0f);

  // Toward node 3 from node 1: (2, 4, 6), turned about x by atan2(6, 4).
  Frame(1);
  guest::Write16(d + 32, 3);
  guest::Write32(State(1) + 4, 0x15);
  CallCdecl(sub_000ACC80, {nodes_}, {.eax = 1, .esi = State(1)});
  EXPECT_NEAR(F(State(1) + 84), std::atan2(6.0, 4.0) * 180 / 3.141592653589793, 0.05);
}

TEST_F(Stages, CollisionStopsAtTheFirstLinkWithContacts) {
  Describe(1, 0);
  Frame(1);
  guest::Write32(instance_ + 260, 0x5000);
  guest::Write32(State(1) + 4, 0x40000005 | 0x20000000);
  const int16_t links[] = {4, 7, 2, 9, -1};
  for (uint32_t k = 0; k < 5; ++k) guest::Write16(State(1) + 98 + 2 * k, links[k]);
  s_shape_with_contacts = 2;
  WriteFloats(kPush, {9, 9, 9});
  CallCdecl(sub_000ACDB0, {instance_, State(1), nodes_, kPush});
  EXPECT_EQ(s_tested_shapes, (std::vector<uint32_t>{4, 7, 2}));
  // L = 3 x 0.5 along the direction of the angles of (0, 1, 0): tilt 90,
  // turn 0, which the angle helpers give back as (0, -1, 0).
  ExpectVec(kPush, {0, -1.5f, 0}, 1e-3f);
  EXPECT_TRUE(Flags(1) & 0x100);

  // No contacts on any link: the contact flag clears, the push stays.
  s_shape_with_contacts = 0xFFFF;
  s_tested_shapes.clear();
  CallCdecl(sub_000ACDB0, {instance_, State(1), nodes_, kPush});
  EXPECT_EQ(s_tested_shapes.size(), 4u);
  EXPECT_FALSE(Flags(1) & 0x100);

  // The caller's collision word can rule the stage out.
  guest::Write32(caller_ + 288, 0x10000);
  s_tested_shapes.clear();
  CallCdecl(sub_000ACDB0, {instance_, State(1), nodes_, kPush});
  EXPECT_TRUE(s_tested_shapes.empty());
  guest::Write32(caller_ + 288, 0x8010000);
  CallCdecl(sub_000ACDB0, {instance_, State(1), nodes_, kPush});
  EXPECT_EQ(s_tested_shapes.size(), 4u);
}

// The shape set and the state's flag are tested before the caller's word,
// and nothing is read through a caller record that is absent.
TEST_F(Stages, CollisionReadsTheCallerWordLastAndOnlyFromACaller) {
  Describe(1, 0);
  Frame(1);
  guest::Write32(State(1) + 4, 0x40000005);
  const int16_t links[] = {4, -1};
  for (uint32_t k = 0; k < 2; ++k) guest::Write16(State(1) + 98 + 2 * k, links[k]);
  guest::Write32(0x9A74F8, 0);
  guest::Write32(instance_ + 260, 0x5000);
  CallCdecl(sub_000ACDB0, {instance_, State(1), nodes_, kPush});
  EXPECT_EQ(s_tested_shapes, (std::vector<uint32_t>{4})) << "no caller: none of its bits";

  // No shape set: the caller record is never looked at, not even one that
  // names unmapped memory.
  s_tested_shapes.clear();
  guest::Write32(0x9A74F8, 0xFFFF0000);
  guest::Write32(instance_ + 260, 0);
  CallCdecl(sub_000ACDB0, {instance_, State(1), nodes_, kPush});
  EXPECT_TRUE(s_tested_shapes.empty());
  guest::Write32(0x9A74F8, caller_);
}

TEST_F(Stages, FloorContactHasHysteresis) {
  guest::WriteF64(0x148EB0, 0.5);
  Describe(1, 0x40);
  Frame(1);
  SetWorld(1, {1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0});  // at height 1, reaching along x
  struct Step {
    float floor;
    bool contact;
  } steps[] = {{0.0f, false}, {2.0f, true}, {0.8f, true}, {0.4f, false}, {0.8f, false}};
  for (const Step& s : steps) {
    WriteFloats(kPush, {7, 7, 7});
    WriteFloats(0x9A74FC, {s.floor});
    CallCdecl(sub_000ACF80, {Node(1), kPush}, {.esi = State(1)});
    EXPECT_EQ((Flags(1) & 0x40) != 0, s.contact) << s.floor;
    if (s.contact) {
      ExpectVec(kPush, {1, 0, 0});  // h = (3, 0, 0) in the node's frame
    } else {
      ExpectVec(kPush, {7, 7, 7});
    }
  }
}

TEST_F(Stages, IntegratorClampsEachStep) {
  const uint32_t d = Describe(1, 0);
  struct Case {
    uint32_t dflags, options;
    float want[3];
  } cases[] = {
      {0, 0, {0.875f, 0.0625f, 0}},
      {0, 0x20, {0.9375f, 0.0625f, 0}},
      {0x20, 0, {0.1f, 0.45f, 0}},
  };
  for (const Case& c : cases) {
    guest::Write32(d, c.dflags);
    WriteFloats(d + 20, {1.0f});
    guest::Write32(State(1), c.options);
    WriteFloats(State(1) + 20, {1, 0, 0, 0});
    WriteFloats(State(1) + 36, {0, 0, 0, 0});
    WriteFloats(kPush, {-1, 1, 0});
    CallCdecl(sub_000AD170, {States(), kPush}, {.eax = 1, .ecx = nodes_});
    ExpectVec(State(1) + 20, {c.want[0], c.want[1], c.want[2]}, 1e-6f);
    EXPECT_TRUE(Flags(1) & 0x80000000);
  }

  // A follower state moves a sixteenth of the way toward this node's
  // orientation.
  guest::Write32(d, 0);
  guest::Write32(State(1), 0x10);
  guest::Write16(State(1) + 96, 2);
  WriteFloats(Node(1) + 36, {0, 1, 0});
  WriteFloats(State(2) + 20, {1, 0, 0});
  CallCdecl(sub_000AD170, {States(), kPush}, {.eax = 1, .ecx = nodes_});
  ExpectVec(State(2) + 20, {0.9375f, 0.0625f, 0});
}

}  // namespace
}  // namespace nodeprog_test
