// Copying records back into the live objects, and what runs around it.
#include <map>

#include "tests/game-slot-data/slot_fixture.h"

using namespace slot_data;
using namespace slot_test;

namespace {

// Each test fills the live blocks with a seeded pattern, snapshots them through the guest
// routines, overwrites them and restores, then compares captures block by block. Captures are
// keyed by guest address, so a test can say which source each block must come from: record three,
// a ring record or the bytes just scribbled. Start has to run before a snapshot, since the
// fixture's SetUp only builds the objects. Order and side effects are checked through g_trace,
// which the fakes share and which a test clears just before the call it watches.
class RestoreTest : public SlotTest {
 protected:
  using State = std::map<uint32_t, std::vector<uint8_t>>;
  // Block sizes come from KeptBlocks, which follows the fixture's own addresses and not the
  // pointers in the guest objects. A capture therefore still covers the companion's blocks after a
  // test has cleared the owner's companion pointer.
  State Capture() {
    State s;
    for (const Live& b : KeptBlocks()) s[b.address] = Bytes(b);
    return s;
  }
  // The blocks of `now` that differ from `expected`, for a readable failure.
  std::vector<uint32_t> Differing(const State& now, const State& expected) {
    // An empty result means equality. Both states must come from Capture in the same test, because
    // at() throws on an address that one of them lacks.
    std::vector<uint32_t> out;
    for (const auto& [address, bytes] : expected)
      if (now.at(address) != bytes) out.push_back(address);
    return out;
  }
  // Only the port object is written, and it is not one of the kept blocks, so a later Scribble
  // leaves this choice of slot alone and captures do not show it.
  void Set(uint32_t port, uint8_t sub_state, uint32_t slot_in_use) {
    guest::Write8(ports_[port].object + game::actors::kActorState, sub_state);
    guest::Write32(ports_[port].object + game::actors::kActorInstance,
                   ports_[port].instances[slot_in_use]);
  }
};

TEST_F(RestoreTest, PlaybackAndReturnToLiveBringBackEveryByte) {
  Start();
  CallCdecl(sub_0005C1F0);  // record 3: state one
  const State one = Capture();
  // The pattern adds seed * 31 to each byte. 31 is odd, so two different 8-bit seeds differ in
  // every byte, and a block that a restore missed cannot match by chance.
  Scribble(2);
  const State two = Capture();
  CallCdecl(sub_0005C280, {0xFFFFFFFFu});  // record 4 keeps two; record 3 comes back
  EXPECT_EQ(Differing(Capture(), one), std::vector<uint32_t>{});
  // Without a third pattern the live blocks would still hold state one here, and nothing would
  // show that the return overwrites whatever playback left behind.
  Scribble(3);
  CallCdecl(sub_0005C3D0);
  EXPECT_EQ(Differing(Capture(), two), std::vector<uint32_t>{});
}

TEST_F(RestoreTest, ARingRestoreTakesTheCurrentSlotFromTheRingAndTheRestFromRecordThree) {
  Start();
  CallCdecl(sub_0005C1F0);
  const State start = Capture();
  Scribble(5);
  // The slots are chosen after record three was taken and before the ring snapshot, so the two
  // sources hold different patterns and the ring keeps a different slot for each port.
  Set(0, 1, 1);  // port 0 uses slot 1
  Set(1, 3, 3);  // port 1 uses slot 3
  CallCdecl(sub_0005AB20, {0, 40, 0, 0});
  const State ring = Capture();
  Scribble(6);
  // The restore returns the frame number that was given to the ring snapshot.
  EXPECT_EQ(CallCdecl(sub_0005AF30, {0, 0}), 40u);
  const State now = Capture();
  auto expect_from = [&](uint32_t address, const State& source, const char* what) {
    EXPECT_EQ(now.at(address), source.at(address)) << what << " " << std::hex << address;
  };
  for (uint32_t port = 0; port < 2; ++port) {
    const PortBlocks& p = ports_[port];
    // For port 0 this expects slot 1 from the ring and slots 0 and 3 from record three; for port
    // 1, slot 3 from the ring and slots 0 and 1 from record three.
    const uint32_t current = port == 0 ? 1 : 3;
    expect_from(p.memory, ring, "script memory");
    expect_from(p.extra, ring, "extra block");
    for (uint32_t slot : kKeptSlots) {
      expect_from(p.instances[slot], slot == current ? ring : start, "instance");
      expect_from(p.companions[slot], slot == current ? ring : start, "companion");
    }
  }
  for (const Live& b : other_blocks_) expect_from(b.address, ring, "companion object");
}

TEST_F(RestoreTest, SlotThreeComesFromRecordThreeOnlyForSubStateZeroOrAnotherSlot) {
  struct Case {
    uint8_t sub_state;
    uint32_t in_use;
    bool slot_three_restored;
  };
  // In none of these cases does the ring record keep slot 3: it keeps slot 0 for the first three
  // and slot 1 for the last. Slot 3 can therefore change only through record three, and it is left
  // alone only for a non-zero sub-state with slot 0 in use.
  const Case cases[] = {{1, 0, false}, {0, 0, true}, {0, 3, true}, {1, 1, true}};
  Start();
  uint8_t seed = 20;
  for (const Case& c : cases) {
    // Puts the port back to sub-state 0 and slot 0, so the previous case's choice does not reach
    // this case's record three.
    Set(0, 0, 0);
    Scribble(++seed);
    CallCdecl(sub_0005C1F0);
    const State start = Capture();
    Set(0, c.sub_state, c.in_use);
    CallCdecl(sub_0005AB20, {0, 1, 0, 0});
    Scribble(++seed);
    const State changed = Capture();
    CallCdecl(sub_0005AF30, {0, 0});
    // Slot 3 either returns to the bytes record three took or keeps the second scribble; the two
    // seeds differ, so one outcome cannot pass for the other.
    const State& expected = c.slot_three_restored ? start : changed;
    const State now = Capture();
    for (uint32_t block : {ports_[0].instances[3], ports_[0].companions[3]})
      EXPECT_EQ(now.at(block), expected.at(block)) << int(c.sub_state) << " " << c.in_use;
  }
}

TEST_F(RestoreTest, ShapesOffAroundTheCopiesAndTheSoundCallbackOutAroundTheRebuild) {
  Start();
  CallCdecl(sub_0005C1F0);
  // This is the byte the shape fake notes at each call, since g_watched points at port 0's script
  // memory.
  const uint8_t kept = guest::Read8(ports_[0].memory);
  Scribble(7);
  const uint8_t changed = guest::Read8(ports_[0].memory);
  ASSERT_NE(kept, changed);
  g_trace.clear();
  CallCdecl(sub_0005B8A0, {3, 0});
  char buf[64];
  std::vector<std::string> expected;
  for (uint32_t port = 0; port < 2; ++port) {
    const PortBlocks& p = ports_[port];
    // Port 1's shape calls see port 0's memory already restored.
    for (uint32_t mode : {0u, 1u}) {
      for (uint32_t s = 0; s < 2; ++s) {
        // Only port 0's mode 0 calls come before its memory is copied back. Its mode 1 calls
        // follow the copy, and port 1 is handled after port 0 is done.
        const uint8_t seen = port == 0 && mode == 0 ? changed : kept;
        std::snprintf(buf, sizeof buf, "shapes %X %X seen %02X", p.shapes[s], mode, seen);
        expected.emplace_back(buf);
      }
    }
  }
  expected.emplace_back("sound FFFFFFFF");
  for (uint32_t port = 0; port < 2; ++port) {
    // All four slots are rebuilt, including slot 2, whose bytes no snapshot keeps.
    for (uint32_t instance : ports_[port].instances) {
      std::snprintf(buf, sizeof buf, "rebuild %X", instance);
      expected.emplace_back(buf);
    }
    std::snprintf(buf, sizeof buf, "derive %X 0", ports_[port].object);
    expected.emplace_back(buf);
  }
  // The companion's first model has 0x40 in its first byte and so gets its value call before its
  // rebuild; the third lacks it and is only rebuilt. Neither model is scribbled, so that byte
  // survives to this point.
  const uint32_t first = guest::Read32(other_ + other::kInstances);
  const uint32_t third = guest::Read32(other_ + other::kInstances + 8);
  std::snprintf(buf, sizeof buf, "value %X 1234", first);
  expected.emplace_back(buf);
  std::snprintf(buf, sizeof buf, "rebuild %X", first);
  expected.emplace_back(buf);
  std::snprintf(buf, sizeof buf, "rebuild %X", third);
  expected.emplace_back(buf);
  expected.emplace_back("sound 0");
  EXPECT_EQ(g_trace, expected);
}

TEST_F(RestoreTest, WithoutACompanionOnlyThePortObjectsComeBack) {
  Start();
  CallCdecl(sub_0005C1F0);
  guest::Write32(owner_ + kOwnerCompanion, 0);
  Scribble(8);
  const State changed = Capture();
  g_trace.clear();
  CallCdecl(sub_0005B8A0, {3, 0});
  const State now = Capture();
  for (const Live& b : other_blocks_) EXPECT_EQ(now.at(b.address), changed.at(b.address));
  EXPECT_NE(now.at(ports_[1].memory), changed.at(ports_[1].memory));
  EXPECT_TRUE(Matching("value").empty());
  // Two ports with four model slots each give 8; the companion's two rebuilds are absent.
  EXPECT_EQ(Matching("rebuild").size(), 8u);
}

TEST_F(RestoreTest, TheKeptCounterComesBackSignExtended) {
  Start();
  // A record keeps only the low 16 bits of the counter, so 0xFFFF reads back as -1. Setting the
  // live counter to 3 afterwards shows that the value comes from the record.
  guest::Write32(owner_ + kOwnerCounter, 0xFFFF);
  CallCdecl(sub_0005C1F0);
  guest::Write32(owner_ + kOwnerCounter, 3);
  CallCdecl(sub_0005B8A0, {3, 0});
  EXPECT_EQ(guest::Read32(owner_ + kOwnerCounter), 0xFFFFFFFFu);
}

TEST_F(RestoreTest, ARecordNeverWrittenGivesNothingBack) {
  Start();
  // Allocates the copy blocks but takes no snapshot, which leaves each record's frame at -1. Both
  // restores report that as 0xFFFFFFFF.
  CallCdecl(sub_0005BC10, {0});
  const State before = Capture();
  g_trace.clear();
  EXPECT_EQ(CallCdecl(sub_0005AF30, {1, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(CallCdecl(sub_0005B8A0, {4, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(Differing(Capture(), before), std::vector<uint32_t>{});
  // 7 is the value the fixture gave the counter, so the header is not copied back either.
  EXPECT_EQ(guest::Read32(owner_ + kOwnerCounter), 7u);
  EXPECT_TRUE(g_trace.empty());
}

}  // namespace

namespace {

// Ring snapshots without a begin of recording (state 2 set directly) have
// no record 3 behind them: the other slots keep their live bytes.
TEST_F(RestoreTest, WithoutRecordThreeARingRestoreLeavesTheOtherSlotsAlone) {
  Start();
  CallCdecl(sub_0005BC10, {0});
  Set(0, 1, 1);
  CallCdecl(sub_0005AB20, {0, 8, 0, 0});
  const State ring = Capture();
  Scribble(12);
  const State changed = Capture();
  EXPECT_EQ(CallCdecl(sub_0005AF30, {0, 0}), 8u);
  const State now = Capture();
  EXPECT_EQ(now.at(ports_[0].instances[1]), ring.at(ports_[0].instances[1]));
  EXPECT_EQ(now.at(ports_[0].memory), ring.at(ports_[0].memory));
  // With record three in place these two slots would return to its bytes; here they must keep the
  // last scribble.
  for (uint32_t slot : {0u, 3u}) {
    EXPECT_EQ(now.at(ports_[0].instances[slot]), changed.at(ports_[0].instances[slot]));
    EXPECT_EQ(now.at(ports_[0].companions[slot]), changed.at(ports_[0].companions[slot]));
  }
}

}  // namespace
