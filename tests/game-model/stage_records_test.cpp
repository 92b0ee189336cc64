// Applying compiled stages: constant nodes become colour registers handed to
// their consumers, and every stage record is handed on with the counter.
#include "tests/game-model/model_fixture.h"

namespace drawing_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using NoOp = std::integral_constant<uint32_t, game::kEmptyRoutine>;

constexpr uint32_t kId = 0xA0, kTempId = 0xB0;

// Const chains nodes through first_ and last_, and Apply passes that chain with optional stage
// records to the routine under test. The tests then read the results from the recorded calls.
class StageRecordsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    for (uint32_t r = 0; r < 4; ++r) {
      // Gives registers 0..3 the ids A0..A3 and registers 4..7 the ids B0..B3, so an id in a
      // recorded call tells which register it came from.
      WriteTable(kRegisterIds + 4 * r, {kId + r});
      WriteTable(kTempRegisterIds + 4 * r, {kTempId + r});
    }
  }
  // Builds a 20-byte node and appends it to the chain. key is the guest address of the value, not
  // the value itself. Kind 1 reads three components and kind 6 a single scalar; formats 0 to 4 are
  // byte, 16-bit, 32-bit, float and double.
  uint32_t Const(uint32_t key, uint8_t kind, uint8_t format, uint8_t reg, uint8_t component = 0) {
    const uint32_t c = Alloc(20);
    guest::Write32(c, game::shading::kConstType);
    guest::Write32(c + 8, key);
    guest::Write8(c + 12, kind);
    guest::Write8(c + 13, format);
    guest::Write8(c + 14, reg);
    guest::Write8(c + 15, component);
    // The word at +4 links to the next node, so nodes are applied in the order the test creates
    // them.
    if (last_ != 0) guest::Write32(last_ + 4, c);
    if (first_ == 0) first_ = c;
    last_ = c;
    return c;
  }
  uint32_t Words(std::initializer_list<uint32_t> words) {
    const uint32_t at = Alloc(4 * static_cast<uint32_t>(words.size()));
    uint32_t o = 0;
    for (uint32_t w : words) guest::Write32(at + 4 * o++, w);
    return at;
  }
  // The (id, colour) pairs handed off, between the two bare calls.
  static std::vector<std::pair<uint32_t, uint32_t>> HandedOff() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const auto calls = CallsTo(NoOp::value);
    // The first and last calls are the bare ones. Writing i + 1 < size keeps an empty list from
    // wrapping, as size - 1 would in unsigned arithmetic.
    for (size_t i = 1; i + 1 < calls.size(); ++i)
      out.push_back({calls[i].args[0], calls[i].args[1]});
    return out;
  }
  void Apply(uint32_t records = 0) { CallCdecl(sub_00021930, {records, first_}); }
  uint32_t first_ = 0, last_ = 0;
};

TEST_F(StageRecordsTest, ConstantFormatsFillTheRegistersAndSwapBytesOfTheFirstFour) {
  const uint32_t floats = Alloc(12), doubles = Alloc(24), halves = Alloc(8), byte = Alloc(4);
  WriteFloats(floats, {127.9f, 300.0f, -5.0f});
  guest::WriteF64(doubles, 0.5);  // x 255 = 127.5
  guest::WriteF64(doubles + 8, 2.0);
  guest::WriteF64(doubles + 16, -1.0);
  guest::Write16(halves, 300);
  guest::Write16(halves + 2, 10);
  guest::Write8(byte, 0x42);
  // The word is little-endian, so its bytes are 99 66 33. Register 2 is among the first four, so
  // they go out as 99 33 66, the word 0x00663399.
  Const(Words({0x00336699}), 1, 0, 2);          // bytes 99 66 33
  Const(floats, 1, 3, 0);                       // 127, 255, 0
  Const(Words({0xFFFFFFFF, 300, 7}), 1, 2, 1);  // 255, 255, 7
  Const(halves, 1, 1, 3);                       // 255, 10, 0
  Const(doubles, 1, 4, 4);                      // 127, 255, 0
  Const(byte, 6, 0, 5, 0);                      // a scalar over bytes 0..2
  Const(byte, 6, 0, 6, 3);                      // component 3: byte 3 only
  // Eight nodes therefore give only seven pairs.
  Const(Words({0x99}), 1, 0, 255);              // no register: skipped
  Apply();
  // Registers 0..3 go out with bytes 1 and 2 exchanged, 4..7 as they are.
  EXPECT_THAT(HandedOff(),
              ElementsAre(std::pair{kId + 0, 0x00FF007Fu},  // 7F 00 FF
                          std::pair{kId + 1, 0x00FF07FFu},  // FF 07 FF
                          std::pair{kId + 2, 0x00663399u},  // 99 33 66
                          std::pair{kId + 3, 0x000A00FFu},  // FF 00 0A
                          std::pair{kTempId + 0, 0x0000FF7Fu}, std::pair{kTempId + 1, 0x00424242u},
                          std::pair{kTempId + 2, 0x42000000u}));
  // The broadcast comes once for the whole Apply, not once for every register.
  EXPECT_EQ(CallsTo(kBroadcast).size(), 1u);
  EXPECT_EQ(CallsTo(kBroadcast)[0].args[0], kBroadcastMask);
}

TEST_F(StageRecordsTest, ScalarFormatsClampToAByte) {
  struct Case {
    uint8_t format;
    uint32_t value;  // the source word (a float's bits for format 3)
    uint8_t byte;
  };
  // Format 0 takes the low byte, so 0x1FF gives 0xFF, while format 1 clamps 300 to 255. In format
  // 2 a scalar is signed and 0xFFFFFFFF clamps to 0, unlike the three-component constant above,
  // where the same word gives 255.
  for (const Case c : {Case{0, 0x1FF, 0xFF}, Case{1, 300, 255}, Case{2, 0xFFFFFFFF, 0},
                       Case{2, 77, 77}, Case{3, std::bit_cast<uint32_t>(127.9f), 127},
                       Case{3, std::bit_cast<uint32_t>(-3.0f), 0}}) {
    Calls().clear();
    // Starts a new chain; otherwise the nodes of earlier cases would be applied again along with
    // this one.
    first_ = last_ = 0;
    Const(Words({c.value}), 6, c.format, 0, 1);
    Apply();
    ASSERT_EQ(HandedOff().size(), 1u);
    // Component 1 is byte 1, which the hand-off exchanges into byte 2.
    EXPECT_EQ(HandedOff()[0].second, static_cast<uint32_t>(c.byte) << 16) << int(c.format);
  }
}

TEST_F(StageRecordsTest, RecordsAreHandedOnWithTheCounterAndTheirBoundObject) {
  // The object bound to r1 at +116 supplies two words: its +164 goes to the record's +12 and its
  // +12 to the record's +16.
  const uint32_t bound = Alloc(168);
  guest::Write32(bound + 12, 0x1234);
  guest::Write32(bound + 164, 3);
  const uint32_t r1 = Alloc(120), r0 = Alloc(120);
  guest::Write32(r0, r1);
  // 255 in both words of r0, which gets no bound object here, shows that such a record is left
  // unchanged.
  guest::Write32(r0 + 12, 255);
  guest::Write32(r0 + 16, 255);
  guest::Write32(r1 + 116, bound);
  guest::Write32(game::render_device::cache::kStageCounter, 0);
  Apply(r0);  // no constants: no hand-off, no broadcast
  EXPECT_TRUE(CallsTo(kBroadcast).empty());
  const auto calls = CallsTo(NoOp::value);
  // Without constants the two bare calls are absent too, so these are one call for r0 and one for
  // r1, in link order.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[0], r0);
  EXPECT_EQ(calls[1].args[0], r1);
  // The counter starts at 0 and goes up by one for either record.
  EXPECT_EQ(guest::Read32(game::render_device::cache::kStageCounter), 2u);
  EXPECT_THAT((std::vector<uint32_t>{guest::Read32(r0 + 12), guest::Read32(r0 + 16),
                                     guest::Read32(r1 + 12), guest::Read32(r1 + 16)}),
              ElementsAre(255u, 255u, 3u, 0x1234u));
}

TEST_F(StageRecordsTest, PartValueNodesRestartOnlyWithTheFlag) {
  const uint32_t p0 = Material(0), p1 = Material(0);
  Link({p0, p1});
  guest::Write32(p0 + kMatValueNode, 0x11);
  guest::Write32(p1 + kMatValueNode, 0x22);
  // 0x0F sets all four bits below 0x10, so none of them may cause a restart.
  CallCdecl(sub_00023BD0, {p0, 9, 0x0F});
  EXPECT_TRUE(CallsTo(kValueNodeRestart).empty());
  CallCdecl(sub_00023BD0, {p0, 9, 0x10});
  const auto restarts = CallsTo(kValueNodeRestart);
  ASSERT_EQ(restarts.size(), 2u);
  // The call names only p0, yet p1's node restarts second, so the routine follows the link. The 9
  // is passed through as second argument.
  EXPECT_THAT(Args(restarts[1], 2), ElementsAre(0x22u, 9u));
}

}  // namespace
}  // namespace drawing_test
