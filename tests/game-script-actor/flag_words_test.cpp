// The actor family's flag-word operations.
#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

using FlagWords = ActorTest;

constexpr uint32_t kTable = 0xD7FE8;

uint32_t Mask(uint32_t ip, uint32_t m) {
  guest::Write32(ip + 4, m);
  return ip;
}

TEST_F(FlagWords, OperationsGatesAndRecords) {
  struct Case {
    uint32_t item;   // field and operation
    uint32_t field;  // offset of the flag word
    uint8_t b3;      // gate and record
    int32_t state;   // act+32
    uint32_t before, mask, after;
    uint32_t result;  // r19 and r21; 99: unchanged
    bool on_opponent;
  };
  const Case cases[] = {
      {0xD7CB9, 284, 0x00, 0, 0xFF, 0, 0, 0, false},        // set with M = 0
      {0xD7AE7, 288, 0x00, 0, 0xFF, 0x10, 0x10, 1, false},  // set
      {0xD7B0A, 288, 0x00, 0, 0x30, 0x30, 0, 0, false},     // clear the last bits
      {0xD7B0A, 288, 0x00, 0, 0x31, 0x30, 1, 1, false},     // bits left
      {0xD7BA6, 292, 0x00, 0, 0x0F, 0x3C, 0x0C, 1, false},  // and
      {0xD7B6E, 296, 0x00, 0, 0x01, 0x10, 0x11, 1, false},  // or
      {0xD7C0E, 300, 0x00, 0, 0x11, 0x11, 0, 0, false},     // xor
      {0xD7C66, 304, 0x00, 0, 0x11, 0x10, 0x11, 1, false},  // test never writes
      {0xD7D3B, 312, 0x00, 0, 0x11, 0x02, 0x11, 0, false},
      {0xD7C71, 308, 0x11, 0x01, 0, 0x5, 0x5, 1, true},   // opponent, no gate
      {0xD7C71, 308, 0x01, 0x01, 0, 0x5, 0, 99, false},   // gate 1 stops
      {0xD7C71, 308, 0x01, 0x10, 0, 0x5, 0x5, 1, false},  // gate 1 runs
      {0xD7C71, 308, 0x02, 0x10, 0, 0x5, 0, 99, false},   // gate 2 stops
      {0xD7C71, 308, 0x03, 0x3F, 0, 0x5, 0x5, 1, false},  // gate 3 runs
      {0xD7C71, 308, 0x03, 0x40, 0, 0x5, 0, 99, false},   // gate 3 stops
  };
  for (const Case& c : cases) {
    const uint32_t record = c.on_opponent ? opponent_ : actor_;
    guest::Fill(actor_ + 284, 0, 32);
    guest::Fill(opponent_ + 284, 0, 32);
    guest::Write32(record + c.field, c.before);
    guest::Write32(actor_ + 32, static_cast<uint32_t>(c.state));
    SetReg(19, 99);
    SetReg(21, 99);
    const uint32_t ip = Mask(Selected(0xD7A6E, kTable, 7, c.item, c.b3), c.mask);
    EXPECT_EQ(RunActor(ip), ip + 8);
    EXPECT_EQ(guest::Read32(record + c.field), c.after) << std::hex << c.item << " " << int(c.b3);
    EXPECT_EQ(Reg(19), c.result) << std::hex << c.item << " " << int(c.b3);
    EXPECT_EQ(Reg(21), c.result);
  }
}

TEST_F(FlagWords, HighRecordNibblesAddressTheBytesAfterTheInstruction) {
  const uint32_t ip = Mask(Selected(0xD7A6E, kTable, 0, 0xD7CD6, 0x20), 0x8);
  guest::Write32(ip + 8 + 284, 0x1);
  RunActor(ip);
  EXPECT_EQ(guest::Read32(ip + 8 + 284), 0x9u);
  EXPECT_EQ(Reg(21), 1u);
}

TEST_F(FlagWords, ASelectorPastTheTableOnlyAdvances) {
  SetReg(21, 7);
  const uint32_t ip = Mask(Actor(0xD7A6E, 48, 0), 0xFFFFFFFF);
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(Reg(21), 7u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(S(actor_, 284 + 4 * i), 0);
}

}  // namespace
}  // namespace actor_test
