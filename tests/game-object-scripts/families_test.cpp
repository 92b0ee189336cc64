// The shape and view-effect command families: spheres on model nodes,
// contact queries, the view matrix and points, and effects at model nodes.
// Operand kinds name thread slots directly (kind k: bank + 4k).
#include <cmath>

#include "game/actors/scene_object.h"
#include "game/effects/glow_ribbon.h"
#include "game/heap/free_list_pool.h"
#include "game/maths/constants.h"
#include "game/model/collision/shape_records.h"
#include "tests/game-object-scripts/effect_fakes.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(0009C970);
GUEST_DECLARE(0009CDB0);

// The float commands' operand resolvers, exact for kinds that name thread
// slots (kind k: bank + 4k), and the sphere builder, recorded; they replace
// the real ones in this test program.
extern "C" void sub_000925D0(X86Context& ctx, uint8_t*) {
  const uint32_t bank = guest::Arg(ctx, 0), at = guest::Arg(ctx, 2);
  guest::Write32(guest::Arg(ctx, 1), bank + 4 * guest::Read8(at + 3));
  ctx.eax = at + 4;
  guest::Return(ctx);
}

extern "C" void sub_000926C0(X86Context& ctx, uint8_t*) {
  const uint32_t bank = guest::Arg(ctx, 0), at = guest::Arg(ctx, 3);
  guest::Write32(guest::Arg(ctx, 1), bank + 4 * guest::Read8(at + 2));
  guest::Write32(guest::Arg(ctx, 2), bank + 4 * guest::Read8(at + 3));
  ctx.eax = at + 4;
  guest::Return(ctx);
}

// The scene's view, as the test sets it up.
namespace objscript_test {
uint32_t g_view = 0;
}
extern "C" void sub_0003E210(X86Context& ctx, uint8_t*) {
  ctx.eax = objscript_test::g_view;
  guest::Return(ctx);
}

extern "C" void sub_00037860(X86Context& ctx, uint8_t*) {
  char text[64];
  std::snprintf(text, sizeof text, "sphere(%X, %g)", guest::Arg(ctx, 1), guest::ArgF32(ctx, 5));
  objscript_test::Calls().push_back(text);
  guest::Return(ctx);
}

namespace objscript_test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kContactCount = 0x72310, kContactSum = 0x6FAE0, kMatrixCopy = 0x6B8A0;
constexpr uint32_t kShapePool = 0x9BF9F8, kPushSum = 0x9C0AA0, kLastContact = 0x9C03A4;

// What the contact fakes report.
uint32_t g_contacts = 0;

class Families : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    g_contacts = 0;
    harness::StandIn(0x72310, [](X86Context& ctx, uint8_t*) {
      ctx.eax = g_contacts;
      guest::Return(ctx);
    });
    harness::StandIn(0x6FAE0, [](X86Context& ctx, uint8_t*) {
      // A push of (3, 0, 4) against a shape whose flags are 0x5.
      guest::WriteF32(kPushSum, 3);
      guest::WriteF32(kPushSum + 4, 0);
      guest::WriteF32(kPushSum + 8, 4);
      x87::Push(ctx, 99.0);
      guest::Return(ctx);
    });
    harness::StandIn(0x6B8A0, [](X86Context& ctx, uint8_t*) {
      for (uint32_t i = 0; i < 12; ++i) {
        guest::Write32(guest::Arg(ctx, 1) + 4 * i, guest::Read32(guest::Arg(ctx, 0) + 4 * i));
      }
      guest::Return(ctx);
    });
    // The camera's vector helpers are the real ones; they read these two
    // floats of the game image.
    guest::WriteF32(maths::kZero, 0.0f);
    guest::WriteF32(maths::kUnit, 1.0f);
    bank_ = Alloc(128);
    env_ = Alloc(112);
  }
  // An object with `n` model slots, each a four-node instance.
  void Slots(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t slot = Alloc(16);
      guest::Write32(slot + 4, Instance(4));
      guest::Write32(env_ + 52 + 4 * i, slot);
    }
    guest::Write32(env_ + 84, n);
  }
  uint32_t Slot(uint32_t i) const { return guest::Read32(env_ + 52 + 4 * i); }
  uint32_t Shape(uint32_t i) const { return guest::Read32(Slot(i) + 12); }
  static uint32_t NodeMatrix116(uint32_t instance, uint32_t k) {
    return guest::Read32(instance + 56) + 180 * k + 116;
  }
  // An instruction {family, op, kind A, kind B} and its data words; runs it
  // and answers the offset of the next instruction.
  uint32_t Run(X86Function family, uint8_t op, uint8_t a, uint8_t b,
               std::initializer_list<uint32_t> words) {
    const uint32_t ip = Alloc(4 + 4 * static_cast<uint32_t>(words.size()));
    const uint8_t head[4] = {0, op, a, b};
    guest::WriteBytes(ip, head, 4);
    uint32_t at = ip + 4;
    for (const uint32_t w : words) {
      guest::Write32(at, w);
      at += 4;
    }
    return CallCdecl(family, {env_, bank_, ip}) - ip;
  }
  uint32_t SlotWord(uint32_t k) const { return guest::Read32(bank_ + 4 * k); }
  void SetSlot(uint32_t k, uint32_t v) const { guest::Write32(bank_ + 4 * k, v); }

  uint32_t bank_ = 0, env_ = 0;
};

// The data words follow the four instruction bytes.
constexpr uint32_t kData = 4;

TEST_F(Families, SpheresTakeTheTruncatedRadius) {
  WriteTable(0x9CDA0, {0x9C993, 0x9CA6F, 0x9CB7C, 0x9CBBC});
  Slots(1);
  guest::Write32(kShapePool, CallCdecl(sub_0007A410, {4, 64}));
  struct Case {
    float radius;
    const char* shown;
  };
  for (const Case c : {Case{2.9f, "2"}, Case{-0.5f, "0"}}) {
    guest::Write32(Slot(0) + 12, 0);
    Calls().clear();
    SetSlot(5, 0);
    EXPECT_EQ(Run(sub_0009C970, 0, 0, 5, {1, guest::F(c.radius)}), kData + 8);
    const uint32_t instance = guest::Read32(Slot(0) + 4);
    EXPECT_THAT(Calls(),
                ElementsAre("sphere(" + Hex(NodeMatrix116(instance, 1)) + ", " + c.shown + ")"));
    EXPECT_NE(Shape(0), 0u);
  }
}

TEST_F(Families, EveryFreeSlotGetsAShapeUntilThePoolRunsOut) {
  WriteTable(0x9CDA0, {0x9C993, 0x9CA6F, 0x9CB7C, 0x9CBBC});
  Slots(3);
  guest::Write32(Slot(1) + 12, 0xABC);
  guest::Write32(kShapePool, CallCdecl(sub_0007A410, {4, 64}));
  SetSlot(5, 0xFFFFFFFF);
  Run(sub_0009C970, 0, 0, 5, {0, guest::F(1)});
  EXPECT_NE(Shape(0), 0u);
  EXPECT_EQ(Shape(1), 0xABCu);
  EXPECT_NE(Shape(2), 0u);
  EXPECT_EQ(Calls().size(), 2u);

  // A pool of one shape: the first free slot gets it, the rest nothing.
  guest::Write32(Slot(0) + 12, 0);
  guest::Write32(Slot(2) + 12, 0);
  guest::Write32(kShapePool, CallCdecl(sub_0007A410, {1, 64}));
  Run(sub_0009C970, 0, 0, 5, {0, guest::F(1)});
  EXPECT_NE(Shape(0), 0u);
  EXPECT_EQ(Shape(2), 0u);
  // 0x7FFFFFFF names no slot.
  Calls().clear();
  SetSlot(5, 0x7FFFFFFF);
  Run(sub_0009C970, 0, 0, 5, {0, guest::F(1)});
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Families, ContactQueryPushesTheNodeOutOfTheContact) {
  WriteTable(0x9CDA0, {0x9C993, 0x9CA6F, 0x9CB7C, 0x9CBBC});
  Slots(1);
  const uint32_t shape = Alloc(64), matrix = Alloc(48);
  WriteFloats(matrix, {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30});
  guest::Write32(shape + 4, matrix);
  guest::Write32(Slot(0) + 12, shape);
  const uint32_t last = Alloc(4);
  guest::Write32(last, 0x5);
  guest::Write32(kLastContact, last);
  g_contacts = 1;
  SetSlot(3, 0);  // B: slot number 0
  struct Case {
    uint32_t w4;
    bool accepted;
  };
  for (const Case c : {Case{0, true}, Case{0x4, true}, Case{0x2, false}}) {
    WriteFloats(bank_ + 16, {-1, -1, -1});
    SetSlot(22, 7);
    SetSlot(23, 7);
    EXPECT_EQ(Run(sub_0009C970, 1, 4, 3, {0, 1, 2, 0, c.w4}), kData + 20) << c.w4;
    if (c.accepted) {
      EXPECT_EQ(SlotWord(22), 1u) << c.w4;
      EXPECT_EQ(guest::ReadF32(bank_ + 92), 5.0f);
      EXPECT_THAT(Floats(bank_ + 16, 3), ElementsAre(0.6f, 0.0f, 0.8f));
      EXPECT_THAT(Floats(kPushSum, 3), ElementsAre(13.0f, 20.0f, 34.0f));
    } else {
      EXPECT_EQ(SlotWord(22), 0u);
      EXPECT_EQ(SlotWord(23), 0u);
      EXPECT_THAT(Floats(bank_ + 16, 3), ElementsAre(-1.0f, -1.0f, -1.0f));
      EXPECT_THAT(Floats(kPushSum, 3), ElementsAre(3.0f, 0.0f, 4.0f));
    }
  }
  // No contact or no shape: both results 0.
  g_contacts = 0;
  SetSlot(22, 7);
  Run(sub_0009C970, 1, 4, 3, {0, 1, 2, 0, 0});
  EXPECT_EQ(SlotWord(22), 0u);
}

TEST_F(Families, SubOpsPastTheTableAnswerTheInstructionItself) {
  EXPECT_EQ(Run(sub_0009C970, 4, 0, 0, {}), 0u);
  EXPECT_EQ(Run(sub_0009CDB0, 7, 0, 0, {}), 0u);
  EXPECT_EQ(Run(sub_0009CDB0, 0xFF, 0, 0, {}), 0u);
}

TEST_F(Families, ViewMatrixReadBackAndWrittenAgainStaysTheSame) {
  WriteTable(0x9D184, {0x9CDD3, 0x9CE56, 0x9CF0A, 0x9CF0A, 0x9D021, 0x9D118, 0x9D158});
  g_view = Alloc(160);
  for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(g_view + 84 + 4 * i, 1.0f + i);
  SetSlot(3, 2);
  EXPECT_EQ(Run(sub_0009CDB0, 0, 2, 3, {}), 4u);
  EXPECT_EQ(SlotWord(2), g_view + 84);
  SetSlot(3, 0);
  Run(sub_0009CDB0, 0, 2, 3, {});
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(guest::ReadF32(g_view + 84 + 4 * i), 1.0f + i);

  // The eye and target points.
  const uint32_t eye = Alloc(32), target = Alloc(32);
  WriteFloats(eye + 12, {1, 2, 3});
  WriteFloats(target + 12, {4, 5, 6});
  guest::Write32(g_view + 36, eye);
  guest::Write32(g_view + 40, target);
  SetSlot(3, 1);
  Run(sub_0009CDB0, 1, 4, 3, {});
  EXPECT_THAT(Floats(bank_ + 16, 3), ElementsAre(4.0f, 5.0f, 6.0f));
  // From the target toward the eye, made unit; the eye is left as it was.
  SetSlot(3, 2);
  Run(sub_0009CDB0, 1, 4, 3, {});
  const float k = -1.0f / std::sqrt(3.0f);
  for (float f : Floats(bank_ + 16, 3)) EXPECT_NEAR(f, k, 1e-6f);
  EXPECT_THAT(Floats(eye + 12, 3), ElementsAre(1.0f, 2.0f, 3.0f));

  // The view matrix from a matrix's rotation turned over, with no
  // translation; the matrix itself is left as it was.
  const uint32_t m = Alloc(48);
  for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(m + 4 * i, 20.0f + i);
  SetSlot(2, m);
  SetSlot(3, 1);
  Run(sub_0009CDB0, 0, 2, 3, {});
  EXPECT_THAT(Floats(g_view + 84, 12), ElementsAre(20.0f, 24.0f, 28.0f, 0.0f, 21.0f, 25.0f, 29.0f,
                                                   0.0f, 22.0f, 26.0f, 30.0f, 0.0f));
  EXPECT_EQ(guest::ReadF32(m + 4), 21.0f);
}

TEST_F(Families, NodeEffectsStoreTheirColoursMostSignificantByteFirst) {
  WriteTable(0x9D184, {0x9CDD3, 0x9CE56, 0x9CF0A, 0x9CF0A, 0x9D021, 0x9D118, 0x9D158});
  harness::StandIn(0xA81C0, [](X86Context& ctx, uint8_t*) {
    Saw("node", guest::Arg(ctx, 1));
    ctx.eax = FakeRecord();
    guest::Return(ctx);
  });
  Slots(2);
  SetSlot(2, 0xFFFFFFFF);
  EXPECT_EQ(Run(sub_0009CDB0, 3, 2, 4, {1, 7, 8, 9, 0x11223344, 0x55667788, 6, 7, 8, 9, 10, 11}),
            kData + 48);
  EXPECT_EQ(Calls().size(), 2u);
  const uint32_t x = FakeRecords() - 256;
  uint8_t bytes[8];
  guest::ReadBytes(x + 76, bytes, 8);
  EXPECT_THAT(bytes, ElementsAre(0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88));
  EXPECT_EQ(guest::Read32(x + 96), bank_ + 16);
  EXPECT_THAT(Read(x + 56, 3), ElementsAre(9u, 10u, 11u));
  EXPECT_EQ(SlotWord(23), x);

  // The short form, and an empty range that answers operand A's address.
  Calls().clear();
  EXPECT_EQ(Run(sub_0009CDB0, 2, 2, 4, {1, 7, 8, 9, 0, 0, 0, 0, 0}), kData + 36);
  EXPECT_EQ(guest::Read32(FakeRecords() - 256 + 56), 0u);
  SetSlot(2, 0x7FFFFFFF);
  Run(sub_0009CDB0, 2, 2, 4, {1, 7, 8, 9, 0, 0, 0, 0, 0});
  EXPECT_EQ(SlotWord(23), bank_ + 8);
}

}  // namespace
}  // namespace objscript_test
