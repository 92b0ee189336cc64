// Operand decoding: the resolvers' goldens as raw instruction words, and
// every form the builder makes, as A and as B, resolving to the address and
// end the builder meant.
#include <stdexcept>
#include <string>

#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "tests/game-script/script_fixture.h"

namespace script_test {
namespace {

// Calls the two operand decoders directly and checks the addresses they store and the instruction
// end they return. Pair decodes A into out_ and B into out_ + 4; One decodes a lone B into out_ +
// 4. SetUp gives the registers of the thread's bank and of bank 0 different values, so a wrong
// register shows up as a wrong address. The goldens place raw words at ip_, while the builder
// tests emit at image offset 0x1000 and compare with Expected.
class Operands : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    bare_ = Bare(2, 4, 8);
    bank_ = bare_.Bank(2);
    bank0_ = bare_.Bank0();
    for (uint32_t k = 0; k < 24; ++k) {
      // For example r5 holds 0x10500 and bank 0's r2 holds 0x40, so a sum of two registers shows
      // which ones went into it.
      guest::Write32(bank_ + 4 * k, 0x10000 + 0x100 * k);
      guest::Write32(bank0_ + 4 * k, 0x20 * k);
    }
    ip_ = image() + 0x100;
    out_ = image() + 0x40;
  }

  uint32_t Pair(uint32_t ip) {
    return CallCdecl(sub_000DBDF0, {bare_.env, bank_, out_, out_ + 4, ip});
  }
  uint32_t One(uint32_t ip) { return CallCdecl(sub_000DBCC0, {bare_.env, bank_, out_ + 4, ip}); }
  uint32_t OutA() const { return guest::Read32(out_); }
  uint32_t OutB() const { return guest::Read32(out_ + 4); }
  void Words(std::initializer_list<uint32_t> words) { WriteTable(ip_, words); }

  BareEnvironment bare_;
  uint32_t bank_ = 0, bank0_ = 0, ip_ = 0, out_ = 0;
};

constexpr uint32_t kOp = 0x0311;

TEST_F(Operands, Goldens) {
  // Codes 53 and 54 are the 4- and 8-byte inline forms here.
  guest::Write32(0xDBC7C + 4 * 5, 0xDBC64);
  guest::Write32(0xDBC7C + 4 * 6, 0xDBC4F);
  const uint32_t r1 = guest::Read32(bank_ + 4), r3 = guest::Read32(bank_ + 12),
                 r5 = guest::Read32(bank_ + 20), g2 = guest::Read32(bank0_ + 8);

  // The top byte is B's code and the next one A's. Code 0x1A is 26, and codes from 24 name bank 0,
  // so B is its r2; A is r5. A plain register resolves to the address of its slot, not to its
  // contents.
  Words({0x1A050000 | kOp});
  EXPECT_EQ(Pair(ip_), ip_ + 4);
  EXPECT_EQ(OutA(), bank_ + 20);
  EXPECT_EQ(OutB(), bank0_ + 8);

  // Bit 6 of the code means register plus displacement. Code 0x45 is r5 with the next word, -4,
  // added to its contents: 0x10500 - 4 = 0x104FC.
  Words({0x45000000 | kOp, 0xFFFFFFFC});
  EXPECT_EQ(One(ip_), ip_ + 8);
  EXPECT_EQ(OutB(), r5 - 4);

  // Bit 7 adds an index register. The extra word holds a signed displacement in its high half,
  // 0xFFF8 = -8, and the index code in its low half, 0x1A for bank 0's r2: 0x10300 - 8 + 0x40 =
  // 0x10338.
  Words({0x83000000 | kOp, 0xFFF8001A});
  EXPECT_EQ(One(ip_), ip_ + 8);
  EXPECT_EQ(OutB(), r3 - 8 + g2);

  Words({0xC3000000 | kOp, 0x10});
  EXPECT_EQ(One(ip_), ip_ + 8);
  EXPECT_EQ(OutB(), r3 + 0x10) << "bit 6 wins over bit 7";

  // A takes an extra word here, so B is decoded from the word after it, code 0x02. The 0x07 in the
  // first word's top byte is not used; it would have given r7.
  Words({0x07410000 | kOp, 8, 0x02});
  EXPECT_EQ(Pair(ip_), ip_ + 12);
  EXPECT_EQ(OutA(), r1 + 8);
  EXPECT_EQ(OutB(), bank_ + 8) << "B's code follows A's displacement";

  // 0x35 is code 53: A resolves to the inline dword itself at ip_ + 4, and B again comes from the
  // word after it.
  Words({0x07350000 | kOp, 0x1234, 0x02});
  EXPECT_EQ(Pair(ip_), ip_ + 12);
  EXPECT_EQ(OutA(), ip_ + 4);
  EXPECT_EQ(OutB(), bank_ + 8);

  Words({0x36000000 | kOp, 1, 2});
  EXPECT_EQ(One(ip_), ip_ + 12);
  EXPECT_EQ(OutB(), ip_ + 4);
}

TEST_F(Operands, SpecialResolverLeavesOutAloneForNoForm) {
  // The resolver subtracts 48 from the code to find its table entry, so codes 55 and 56 are
  // entries 7 and 8.
  guest::Write32(0xDBC7C + 4 * 7, 0xDBC75);
  guest::Write32(0xDBC7C + 4 * 8, 0xDBC40);
  guest::Write32(out_, 0xDEAD);
  // The returned cursor equals the one passed in, as this code takes no words from the
  // instruction.
  EXPECT_EQ(CallCdecl(sub_000DBBC0, {55, out_, 0x5000}), 0x5000u);
  EXPECT_EQ(guest::Read32(out_), 0xDEADu);
  EXPECT_EQ(CallCdecl(sub_000DBBC0, {20, out_, 0x5000}), 0x5000u) << "not a special code";
  EXPECT_EQ(guest::Read32(out_), 0xDEADu);
  EXPECT_EQ(CallCdecl(sub_000DBBC0, {56, out_, 0x5000}), 0x5000u);
  EXPECT_EQ(guest::Read32(out_), 0x9C18E0u) << "the match set-up block";
}

TEST_F(Operands, EveryBuilderFormAsAAndAsB) {
  const Operand forms[] = {R(5),
                           Global(3),
                           R(23),
                           Disp(R(4), -12),
                           Disp(Global(6), 0x40),
                           Disp(Block(0x9C18E0), 8),
                           Index(R(3), -8, 26),
                           Index(Global(1), 4, 7),
                           Index(Block(0x9BFAA0), 16, 2),
                           Imm(0x1234),
                           Imm8(1, 2),
                           Block(0x9BFB40),
                           Block(pads::kPlayerStates),
                           Block(pads::kCombined),
                           Block(match_setup::kOptionsB),
                           Block(match_setup::kOptionsA),
                           Block(pads::pause::kRecord)};
  int n = 0;
  for (const Operand& a : forms) {
    for (const Operand& b : forms) {
      img().MoveTo(0x1000);
      // Seventeen forms make 289 pairs. A failure prints n = 17 * a + b: 40 means A is forms[2]
      // and B is forms[6].
      const Emitted e = img().Op(kWordFamily, body::kAdd, a, b);
      EXPECT_EQ(Pair(e.ip), e.end) << n;
      // Expected needs the place of the operand's own words, because an inline value resolves to
      // an address inside the instruction.
      EXPECT_EQ(OutA(), Expected(a, e.a_words, bank_, bank0_)) << n;
      EXPECT_EQ(OutB(), Expected(b, e.b_words, bank_, bank0_)) << n;
      ++n;
    }
    img().MoveTo(0x1000);
    const Emitted e = img().Op(kWordFamily, body::kPopB, a);
    EXPECT_EQ(One(e.ip), e.end);
    EXPECT_EQ(OutB(), Expected(a, e.b_words, bank_, bank0_));
  }
  // The none form leaves the slot as it was, as A and as B.
  img().MoveTo(0x1000);
  const Emitted e = img().Op(kWordFamily, body::kAdd, NoOperand(), R(2));
  guest::Write32(out_, 0xBEEF);
  EXPECT_EQ(Pair(e.ip), e.end);
  EXPECT_EQ(OutA(), 0xBEEFu);
  EXPECT_EQ(OutB(), bank_ + 8);
}

// Register codes 24 and up resolve to bank 0, so the builder refuses a
// thread register past r23 rather than hand out bank 0's r0.. under its
// name; Global is the way there.
TEST_F(Operands, BuilderRefusesThreadRegistersPastTheBank) {
  img().MoveTo(0x1000);
  // R(23) is the last register of a thread's bank, so it has to be accepted.
  const Emitted last = img().Op(kWordFamily, body::kAdd, R(23), Global(0));
  EXPECT_EQ(Pair(last.ip), last.end);
  EXPECT_EQ(OutA(), bank_ + 4 * 23);
  EXPECT_EQ(OutB(), bank0_) << "what R(24) would have named";
  // 24 to 47 are the register codes that reach bank 0, and 48 is the first special code; R has to
  // throw for both kinds.
  for (uint32_t k : {24u, 30u, 47u, 48u}) {
    try {
      R(k);
      ADD_FAILURE() << "R(" << k << ") was accepted";
    } catch (const std::logic_error& e) {
      // The message has to give the limit and name Global as the alternative.
      EXPECT_NE(std::string(e.what()).find("24 registers"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Global"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace script_test
