// Motion banks: preparation in place, refusal of banks that reach outside
// their block, the id searches over a track's slots, and the event keys.
#include <cstring>

#include "tests/game-model/motion_fixture.h"

namespace motion_test {
namespace {

// The keys stay at times 0 and 1 whatever length is given, so Moving(2.0f) differs from Moving()
// in its length alone.
MotionSpec Moving(float length = 1.0f) {
  return {0.25f,
          length,
          {MotionCurveSpec{kPositionKeys, 0, {0.0f, 1.0f}, {{0, 0, 0, 0}, {1, 2, 3, 0}}}}};
}

using Motions = std::vector<std::optional<MotionSpec>>;

// The empty middle entry shows that a zero offset must stay zero: had the bank's address been
// added to it, it would read as a motion. Entry 2 still has to lead to its own record, so each of
// the three entries is checked or skipped over by position.
TEST_F(MotionTest, PreparationTurnsOffsetsIntoAddressesOnce) {
  const Motions motions = {Moving(), std::nullopt, Moving(2.0f)};
  const auto bytes = fixtures::WriteMotionBank(7, motions);
  const auto layout = fixtures::MotionBankLayoutOf(motions);
  const uint32_t bank = LoadBank(bytes);
  EXPECT_EQ(CallCdecl(sub_00073020, {bank}), 0u);
  EXPECT_EQ(guest::Read16(bank + kBankPrepared), 1u);
  const uint32_t entries = W(bank + kBankEntries);
  EXPECT_EQ(entries, bank + layout.entries);
  EXPECT_EQ(W(entries + 4), 0u) << "an empty entry stays empty";
  const uint32_t record = W(entries + 8);
  EXPECT_EQ(record, bank + layout.records[2]);
  const uint32_t curve = W(record + kRecordCurves);
  EXPECT_EQ(curve, record + kRecordHeader) << "curve tables are relative to their record";
  // The key times follow the single curve header and the values follow the times: two float times
  // take 8 bytes, hence the + 8 below.
  EXPECT_EQ(W(curve + kCurveTimes), record + kRecordHeader + kCurveSize);
  EXPECT_EQ(W(curve + kCurveValues), record + kRecordHeader + kCurveSize + 8);
  EXPECT_FLOAT_EQ(F(W(curve + kCurveTimes) + 4), 1.0f);

  // A second call has to answer 1 and change nothing. The offsets are addresses by now, so adding
  // the base again would send every table out of the block.
  std::vector<uint8_t> before(bytes.size()), after(bytes.size());
  guest::ReadBytes(bank, before.data(), before.size());
  EXPECT_EQ(CallCdecl(sub_00073020, {bank}), 1u);
  guest::ReadBytes(bank, after.data(), after.size());
  EXPECT_EQ(before, after);
}

// Each damage points one table outside the block, or lays one part that
// preparation rewrites over another (it would change offsets already
// checked); the bank is kept as one that holds no motion.
TEST_F(MotionTest, ABankReachingOutsideItsBlockHoldsNoMotion) {
  const Motions motions = {Moving()};
  const auto layout = fixtures::MotionBankLayoutOf(motions);
  const uint32_t r = layout.records[0];
  struct Damage {
    const char* what;
    uint32_t at, value;
  };
  // The values near 2^32 test wrapping: bank + 0xFFFFFFF0 comes out as bank - 16, which lies below
  // the block, so comparing the sum with the block's end alone would let it through. Offset 0 lays
  // the entry table on the bank's header.
  for (const Damage& d :
       {Damage{"entry table", kBankEntries, 0x10000}, Damage{"entry", layout.entries, 0xFFFFFFF0},
        Damage{"curve table", r + kRecordCurves, 0x7FFFFFFF},
        Damage{"key times", r + kRecordHeader + kCurveTimes, 0x1000},
        Damage{"key values", r + kRecordHeader + kCurveValues, 0xFFFFFFFC},
        Damage{"key count", r + kRecordHeader + kCurveKeyCount, 0x7FFF},
        Damage{"entry table in the header", kBankEntries, 0},
        Damage{"record over the entry table", layout.entries, layout.entries},
        Damage{"curve table over its record", r + kRecordCurves, 0}}) {
    auto bytes = fixtures::WriteMotionBank(3, motions);
    // The key count is a 16-bit field, so it is written as two bytes, low byte first. The
    // four-byte copy used for the offsets would also overwrite the two bytes after it.
    if (d.at == r + kRecordHeader + kCurveKeyCount) {
      bytes[d.at] = static_cast<uint8_t>(d.value);
      bytes[d.at + 1] = static_cast<uint8_t>(d.value >> 8);
    } else {
      std::memcpy(bytes.data() + d.at, &d.value, 4);
    }
    const uint32_t bank = LoadBank(bytes);
    // A refused bank still answers 0 and is marked prepared, as a good one is; the refusal shows
    // in its count of 0. The mark makes the next call answer 1 without going through the damaged
    // offsets again.
    EXPECT_EQ(CallCdecl(sub_00073020, {bank}), 0u) << d.what;
    EXPECT_EQ(guest::Read16(bank + kBankPrepared), 1u) << d.what;
    EXPECT_EQ(guest::Read16(bank + kBankCount), 0u) << d.what;
    EXPECT_EQ(CallCdecl(sub_00073020, {bank}), 1u) << d.what;

    // The emptied bank can still be put in a slot. Id 3 is the bank's first id and would be found
    // in the undamaged bank, so 0xFFFFFFFF here comes from the count of 0.
    const uint32_t player = Player(InstanceOf(3, 3), 1, 1);
    CallCdecl(sub_00072C90, {player, 1, 0, bank});
    EXPECT_EQ(Start(player, 3), 0xFFFFFFFFu) << d.what;
  }
}

TEST_F(MotionTest, IdSearchTakesTheLowestSlotAndNeverAnEmptyEntry) {
  // Bank a covers ids 10 to 12 with 11 empty, and bank b covers 12 alone. Both tracks get a in
  // slot 1 and b in slot 3, so id 12 is in two slots and the lower one must win.
  const uint32_t a = PreparedBank(10, {Moving(), std::nullopt, Moving()});
  const uint32_t b = PreparedBank(12, {Moving()});
  const uint32_t player = Player(InstanceOf(3, 3), 2, 4);
  CallCdecl(sub_00072C90, {player, 2, 1, a});
  CallCdecl(sub_00072C90, {player, 2, 3, b});
  const uint32_t other = Track(player, 1);
  struct Case {
    int32_t id, slot;
  };
  // 9 and 13 lie just outside the ids held, while 11 lies inside a's range but on its empty entry.
  for (const Case& c : {Case{10, 1}, Case{11, -1}, Case{12, 1}, Case{9, -1}, Case{13, -1}}) {
    // No motion has been started, so the field could be 0 already; the marker makes the clearing
    // visible. It is written again before the second search because the first one wiped it.
    guest::Write32(player + kTrackMotion, 0x1234);
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00073170, {player, static_cast<uint32_t>(c.id)})),
              c.slot)
        << c.id;
    EXPECT_EQ(W(player + kTrackMotion), 0u) << "cleared even when nothing is found";
    guest::Write32(player + kTrackMotion, 0x1234);
    EXPECT_EQ(
        static_cast<int32_t>(CallCdecl(sub_000731D0, {player, other, static_cast<uint32_t>(c.id)})),
        c.slot);
    EXPECT_EQ(W(player + kTrackMotion), 0u);
    // This call answers yes or no, so a motion in slot 0 could not be mistaken for a miss.
    EXPECT_EQ(CallCdecl(sub_00073230, {other, static_cast<uint32_t>(c.id)}), c.slot >= 0 ? 1u : 0u);
  }
  // No slots at all: nothing found, and the current motion stays.
  const uint32_t bare = Player(InstanceOf(3, 3), 1, 0);
  guest::Write32(bare + kTrackMotion, 0x1234);
  EXPECT_EQ(CallCdecl(sub_00073170, {bare, 10}), 0xFFFFFFFFu);
  EXPECT_EQ(W(bare + kTrackMotion), 0x1234u);
}

TEST_F(MotionTest, EventKeysReadTheFirstCurveWhenItDrivesNoNode) {
  MotionSpec events = Moving();
  // The event curve has to be the first curve, and channel -1 marks it as driving no node. Its
  // keys carry times with empty values.
  events.curves.insert(events.curves.begin(),
                       MotionCurveSpec{kEventCurve, -1, {0.5f, 1.0f, 1.5f}, {{}, {}, {}}});
  const uint32_t bank = PreparedBank(0, {events, Moving()});
  const uint32_t player = Player(InstanceOf(3, 3), 1, 1);
  CallCdecl(sub_00072C90, {player, 1, 0, bank});
  ASSERT_EQ(Start(player, 0), 0u);
  // t' = t + tolerance; the key interval it lies in.
  struct Case {
    float t;
    int32_t index;
  };
  // With a tolerance of 1/128, a time of 1 - 1/128 becomes exactly 1.0 and counts as having
  // reached key 1. 0.2 stays before the first key and gives -1; 5.0 is past the last and gives the
  // last index, 2. These sums are exact in binary, so the boundary cases do not hang on rounding.
  for (const Case& c : {Case{1.0f - kTolerance, 1}, Case{0.5f - kTolerance, 0}, Case{0.2f, -1},
                        Case{1.2f, 1}, Case{5.0f, 2}}) {
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00072F40, {player, guest::F(c.t)})), c.index)
        << c.t;
  }
  auto time = [&](int32_t n) {
    return CallFloat(sub_00072FA0, {player, static_cast<uint32_t>(n)});
  };
  // The keys are 0.5, 1.0 and 1.5, so index 1 reads 1.0 and 3 is the first index past them.
  EXPECT_EQ(time(1), 1.0);
  EXPECT_EQ(time(3), 0.0) << "past the count: the zero constant";
  EXPECT_EQ(time(-1), 0.0);

  ASSERT_EQ(Start(player, 1), 0u);
  EXPECT_EQ(CallCdecl(sub_00072F40, {player, guest::F(0.5f)}), 0xFFFFFFFFu)
      << "a first curve that drives a node has no events";
  EXPECT_EQ(time(0), 0.0);
}

}  // namespace
}  // namespace motion_test
