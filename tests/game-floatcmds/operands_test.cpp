// Float operands through the guest entries of the two resolvers and the
// fixed-block selector.
#include <bit>

#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "tests/game-floatcmds/float_fixture.h"

GUEST_DECLARE(000925D0);
GUEST_DECLARE(000926C0);
GUEST_DECLARE(00092540);

namespace floatcmds_test {
namespace {

constexpr uint32_t kTempA = 0x9C02C0, kTempB = 0x9C02C4;

class Operands : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    out_ = data_ + 0x800;
    guest::Write32(out_, 0xAAAA0000);
    guest::Write32(out_ + 4, 0xBBBB0000);
  }
  // Resolves the single operand whose header is at p; eax.
  uint32_t One(uint32_t p) { return CallCdecl(sub_000925D0, {bank_, out_, p}); }
  uint32_t Two(uint32_t p) { return CallCdecl(sub_000926C0, {bank_, out_, out_ + 4, p}); }
  uint32_t A() const { return guest::Read32(out_); }
  uint32_t B() const { return guest::Read32(out_ + 4); }
  uint32_t out_ = 0;
};

TEST_F(Operands, SingleKindsResolveToAddressesAndEnds) {
  guest::Write32(SlotAddress(5), 0x00500000);
  struct Case {
    Opnd x;
    uint32_t address;  // 0: the operand's inline word
    uint32_t length;
  } cases[] = {
      {Slot(0), bank_, 4},
      {Slot(24), bank_ + 96, 4},  // the wait counter
      {Slot(27), bank_ + 108, 4},
      {Block(29), 0x9BFB40, 4},
      {Block(34), match_setup::kOptionsA, 4},
      {Block(36), 0x9C18E0, 4},
      {Inline(77), 0, 8},
      {Ptr(-8, 5), 0x00500000 - 8, 12},
      {Ptr(12, 31), pads::kCombined + 12, 12},
  };
  for (const Case& c : cases) {
    Program p(code_);
    const uint32_t ip = p.One(1, 0, c.x);
    EXPECT_EQ(One(ip), ip + c.length) << int(c.x.kind);
    EXPECT_EQ(A(), c.address ? c.address : ip + 4) << int(c.x.kind);
  }
}

TEST_F(Operands, ImmediateIsScaledAndRoundedToSingleInItsTemp) {
  guest::WriteF32(kScale, 0.1f);
  for (bool single : {false, true}) {
    SinglePrecision(single);
    Program p(code_);
    const uint32_t ip = p.One(1, 0, Imm(3.3f));
    EXPECT_EQ(One(ip), ip + 8);
    EXPECT_EQ(A(), kTempA);
    const x87::Real golden = x87::Real(ctx(), 3.3f) * x87::Real(ctx(), 0.1f);
    EXPECT_EQ(guest::ReadF32(kTempA), golden.f32());
  }
}

TEST_F(Operands, KindNoneAndKindsOutsideTheFormatWriteNothing) {
  Program p(code_);
  const uint32_t none = p.One(1, 0, None());
  EXPECT_EQ(One(none), none + 4);
  EXPECT_EQ(A(), 0xAAAA0000u);
  for (uint8_t kind : {37, 41, 255}) {
    Program q(code_);
    const uint32_t ip = q.One(1, 0, Bad(kind));
    EXPECT_EQ(One(ip), ip) << int(kind);
    EXPECT_EQ(A(), 0xAAAA0000u);
  }
}

TEST_F(Operands, PointerSelectorsAndNestedOperands) {
  guest::Write32(SlotAddress(5), 0x00600000);
  guest::Write32(0x9BFB40, 0x00700000);  // the first word of block 29
  Program p(code_);
  const uint32_t direct = p.One(1, 0, Ptr(16, 5));
  const uint32_t nested = p.One(1, 0, PtrTo(16, Slot(5)));
  const uint32_t block = p.One(1, 0, Ptr(16, 29));
  const uint32_t nested_block = p.One(1, 0, PtrTo(16, Block(29)));
  EXPECT_EQ(One(direct), direct + 12);
  EXPECT_EQ(A(), 0x00600010u);
  EXPECT_EQ(One(nested), nested + 12);
  EXPECT_EQ(A(), 0x00600010u);  // the same address as S = 5
  One(block);
  EXPECT_EQ(A(), 0x9BFB40u + 16);  // the block itself plus D
  One(nested_block);
  EXPECT_EQ(A(), 0x00700010u);  // the word at the block plus D

  // S = 28 keeps the out word and adds D to it.
  guest::Write32(out_, 0xAAAA0000);
  Program q(code_);
  const uint32_t keep = q.One(1, 0, Ptr(4, 28));
  EXPECT_EQ(One(keep), keep + 12);
  EXPECT_EQ(A(), 0xAAAA0004u);
}

TEST_F(Operands, NestedPointersChainAndAnImmediateInsideEndsAfterItsData) {
  // slot 3 -> word at 0x00600000 + 8 holds 0x00800000; the outer level adds 4.
  guest::Write32(SlotAddress(3), 0x00600000);
  guest::Write32(0x00600008, 0x00800000);
  Program p(code_);
  const uint32_t ip = p.One(1, 0, PtrTo(4, PtrTo(8, Slot(3))));
  EXPECT_EQ(One(ip), ip + 20);
  EXPECT_EQ(A(), 0x00800004u);

  // A nested immediate goes through the single resolver's temp even in B.
  guest::WriteF32(kScale, 1.0f);
  Program q(code_);
  const uint32_t pair = q.Pair(1, 0, Slot(1), PtrTo(0, Imm(2.0f)));
  EXPECT_EQ(Two(pair), pair + 16);
  EXPECT_EQ(guest::ReadF32(kTempA), 2.0f);
  EXPECT_EQ(B(), std::bit_cast<uint32_t>(2.0f));
}

TEST_F(Operands, PairLayouts) {
  struct Case {
    Opnd a, b;
    uint32_t length;
  } cases[] = {
      {Slot(1), Slot(2), 4},      {Slot(1), Imm(5.0f), 8},    {Imm(4.0f), Slot(2), 12},
      {Imm(4.0f), Imm(5.0f), 16}, {Ptr(0, 1), Inline(9), 20},
  };
  for (const Case& c : cases) {
    Program p(code_);
    const uint32_t ip = p.Pair(1, 0, c.a, c.b);
    EXPECT_EQ(Two(ip), ip + c.length) << int(c.a.kind) << "," << int(c.b.kind);
  }
}

TEST_F(Operands, TwoImmediatesKeepBothTempsAndAThirdOverwritesOnlyA) {
  Program p(code_);
  const uint32_t ip = p.Pair(1, 0, Imm(4.0f), Imm(5.0f));
  p.More(Imm(6.0f));
  const uint32_t third = Two(ip);
  EXPECT_EQ(A(), kTempA);
  EXPECT_EQ(B(), kTempB);
  EXPECT_EQ(guest::ReadF32(kTempA), 4.0f);
  EXPECT_EQ(guest::ReadF32(kTempB), 5.0f);
  EXPECT_EQ(One(third), third + 8);
  EXPECT_EQ(guest::ReadF32(kTempA), 6.0f);
  EXPECT_EQ(guest::ReadF32(kTempB), 5.0f);
}

TEST_F(Operands, AnImmediateAMovesBsKindAfterItsData) {
  Program p(code_);
  const uint32_t ip = p.Pair(1, 0, Imm(4.0f), Slot(7));
  guest::Write8(ip + 3, 9);  // byte 3 is not read once A carries data
  EXPECT_EQ(Two(ip), ip + 12);
  EXPECT_EQ(B(), bank_ + 28);
}

TEST_F(Operands, PairWithAKindOutsideTheFormat) {
  Program p(code_);
  const uint32_t bad_a = p.Pair(1, 0, Bad(37), Slot(2));
  EXPECT_EQ(Two(bad_a), bad_a);
  EXPECT_EQ(A(), 0xAAAA0000u);
  EXPECT_EQ(B(), 0xBBBB0000u);
  const uint32_t bad_b = p.Pair(1, 0, Imm(1.0f), Bad(50));
  EXPECT_EQ(Two(bad_b), bad_b + 8);  // B's own header
  EXPECT_EQ(A(), kTempA);
  EXPECT_EQ(B(), 0xBBBB0000u);
}

TEST_F(Operands, FixedBlocksFollowTheImageTable) {
  const uint32_t out = data_;
  guest::Write32(out, 0x1234);
  CallCdecl(sub_00092540, {28, out});
  EXPECT_EQ(guest::Read32(out), 0x1234u);
  // The image's table decides: kind 29 may name any of the eight bodies.
  Cases(0x925AC, {0x925A0});
  CallCdecl(sub_00092540, {29, out});
  EXPECT_EQ(guest::Read32(out), 0x9C18E0u);

  // An entry that names no body is someone else's code, run in its place.
  static uint32_t s_seen_kind = 0;
  RegisterGuest(0x13F700, [](X86Context& c, uint8_t*) {
    s_seen_kind = guest::Arg(c, 0);
    guest::Write32(guest::Arg(c, 1), 0xCAFE0000);
    guest::Return(c);
  });
  Cases(0x925AC, {0x13F700});
  CallCdecl(sub_00092540, {29, out});
  EXPECT_EQ(s_seen_kind, 29u);
  EXPECT_EQ(guest::Read32(out), 0xCAFE0000u);
  Program p(code_);
  const uint32_t ip = p.One(1, 0, Block(29));
  One(ip);
  EXPECT_EQ(A(), 0xCAFE0000u);
}

}  // namespace
}  // namespace floatcmds_test
