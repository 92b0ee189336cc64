// The input recorder: run-length recording, its end, playback, wrapping,
// the percentage, the port's button bits, and the core family's bodies that
// drive the recorder in the ControlBlock.
#include "tests/game-script-character/character_fixture.h"

// The camera heading the port's button bits are mirrored by, and the
// port's button bits (the request bits moved up by 4, keeping bits 0 and 1),
// as the tests set them (one definition for the whole binary).
extern "C" void sub_0003E230(X86Context& ctx, uint8_t*) {
  ctx.eax = character_test::g_neighbours.camera;
  guest::Return(ctx);
}
extern "C" void sub_00052FC0(X86Context& ctx, uint8_t*) {
  const uint32_t bits = guest::Arg(ctx, 1);
  // The log keeps the port address and the raw bits, so a test can check which port was asked.
  character_test::g_neighbours.port_calls.emplace_back(guest::Arg(ctx, 0), bits);
  // The high half is filled with junk, so a caller that uses more than the low 16 bits fails. For
  // 0x11 the low half is 1 | 0x10 << 4 = 0x101.
  ctx.eax = 0xABCD0000u | (bits & 3) | (bits & ~3u) << 4;
  guest::Return(ctx);
}

namespace character_test {
namespace {

using namespace game::script::character;

// Wraps the recorder routines for the recorder inside the ControlBlock. The working order is
// reset, set up, record values, end, play; playback gives 0xFFFF until the recording has been
// ended.
class Recorder : public CharacterTest {
 protected:
  void SetUpRecorder(uint32_t capacity, uint32_t flags) {
    CallCdecl(sub_000C0BC0, {rec()});
    // The size is passed in bytes, four for each run entry. The reset above comes first so that
    // set-up starts from an empty recorder.
    CallCdecl(sub_000C0BE0, {rec(), 4 * capacity, flags, 1});
    ASSERT_NE(Buffer(), 0u);
  }
  int32_t Record(uint32_t value) {
    return static_cast<int32_t>(CallCdecl(sub_000C0C50, {rec(), value}));
  }
  int32_t End() { return static_cast<int32_t>(CallCdecl(sub_000C0D80, {rec()})); }
  // Only the low 16 bits are the played value, with 0xFFFF standing for the end or for nothing to
  // play.
  uint32_t Play() { return CallCdecl(sub_000C0E50, {rec()}) & 0xFFFF; }
  uint32_t Buffer() const { return guest::Read32(rec() + rec::kBuffer); }
  uint32_t Entry(uint32_t i) const { return guest::Read32(Buffer() + 4 * i); }
  uint32_t Field(uint32_t offset) const { return guest::Read32(rec() + offset); }
  std::vector<uint32_t> PlayAll(int calls) {
    std::vector<uint32_t> out;
    for (int i = 0; i < calls; ++i) out.push_back(Play());
    return out;
  }
};

TEST_F(Recorder, RecordsRunsFromTheFirstStartingValue) {
  SetUpRecorder(4, 0);
  EXPECT_EQ(Field(rec::kCapacity), 4u);
  // Leading zeros are skipped, so recording starts at the first 5. A run is written only when a
  // different value arrives or the recording ends.
  for (uint32_t v : {0u, 0u, 5u, 5u, 5u, 7u}) EXPECT_EQ(Record(v), 0) << v;
  EXPECT_EQ(End(), 4);
  // An entry holds the repeats after the first frame in its high half and the value in its low
  // half: three 5s become 2 << 16 | 5, one 7 is just 7. The 0xFFFF entry closes the list, and the
  // returned 4 counts frames, not runs.
  EXPECT_EQ(Entry(0), 2u << 16 | 5);
  EXPECT_EQ(Entry(1), 7u);
  EXPECT_EQ(Entry(2), 0xFFFFu);
  EXPECT_EQ(Field(rec::kLength), 4u);
  EXPECT_EQ(End(), 4) << "a second end changes nothing";
  EXPECT_EQ(PlayAll(7), (std::vector<uint32_t>{5, 5, 5, 7, 0xFFFF, 0xFFFF, 0xFFFF}));
}

TEST_F(Recorder, PlaybackNeedsAnEndedRecording) {
  SetUpRecorder(4, 0);
  Record(1);
  EXPECT_EQ(Play(), 0xFFFFu);
  CallCdecl(sub_000C0BC0, {rec()});
  EXPECT_EQ(Play(), 0xFFFFu) << "no buffer";
}

TEST_F(Recorder, AFullBufferEndsTheRecordingUnlessItMayWrap) {
  SetUpRecorder(2, 0);
  for (uint32_t v : {1u, 2u, 3u}) EXPECT_EQ(Record(v), 0);
  // Value 4 closes the run of 3, which finds both entries taken. The recording ends there with the
  // marker at entry 2, and the 3 is lost to playback.
  EXPECT_EQ(Record(4), -1);
  EXPECT_EQ(Record(4), -1);
  EXPECT_EQ(Entry(2), 0xFFFFu);
  EXPECT_NE(Field(rec::kFlags) & rec::kEnded, 0u);
  EXPECT_EQ(PlayAll(4), (std::vector<uint32_t>{1, 2, 0xFFFF, 0xFFFF}));

  SetUpRecorder(2, rec::kWrapAllowed);
  for (uint32_t v : {1u, 2u, 3u}) EXPECT_EQ(Record(v), 0);
  EXPECT_EQ(Record(4), 1) << "the third run goes to entry 0";
  EXPECT_EQ(Entry(0), 3u);
  EXPECT_NE(Field(rec::kFlags) & rec::kWrapped, 0u);
  // Four frames came in and the run of 1 was overwritten, which leaves 3. Ending writes the run of
  // 4 over the run of 2, so the total drops to 2 and playback starts at the 3.
  EXPECT_EQ(Field(rec::kLength), 3u) << "the overwritten run's frame left the total";
  EXPECT_EQ(End(), 2);
  EXPECT_EQ(PlayAll(3), (std::vector<uint32_t>{3, 4, 0xFFFF}));
}

TEST_F(Recorder, ASaturatedRunIsWrittenAndANewOneStarts) {
  SetUpRecorder(4, rec::kStartAtFirst);
  for (uint32_t i = 0; i < 65537; ++i) Record(9);
  // One entry holds at most 1 + 65535 frames. The 65537th frame therefore opens a second run of
  // the same value with a repeat count of 0, and playback joins the two without a gap.
  EXPECT_EQ(Entry(0), 0xFFFF0009u);
  EXPECT_EQ(Field(rec::kWritten), 1u);
  EXPECT_EQ(guest::Read16(rec() + rec::kCount), 0u);
  EXPECT_EQ(End(), 65537);
  uint32_t nines = 0;
  while (Play() == 9) ++nines;
  EXPECT_EQ(nines, 65537u);
}

TEST_F(Recorder, WithoutABufferNothingIsWritten) {
  CallCdecl(sub_000C0BC0, {rec()});
  // The length is planted by hand to show that ending without a buffer returns it as found and
  // does not set the ended flag.
  guest::Write32(rec() + rec::kLength, 6);
  EXPECT_EQ(Record(1), 0);
  EXPECT_EQ(End(), 6);
  EXPECT_EQ(Field(rec::kFlags), 0u);
}

TEST_F(Recorder, Percentages) {
  CallCdecl(sub_000C0BC0, {rec()});
  struct Case {
    uint32_t flags, capacity, written, length, mode;
    int32_t expected;
  };
  // Mode 0 is entries written of capacity, 25 of 100. Mode 1 is frames against entries written, 50
  // * 100 / 25 = 200. Mode 7 is frames of capacity, 50. A divisor of 0 gives 0, and so does mode 0
  // once the recorder has wrapped.
  for (const Case& c : {Case{0, 100, 25, 0, 0, 25}, Case{0, 100, 25, 50, 1, 200},
                        Case{0, 100, 25, 50, 7, 50}, Case{0, 0, 25, 50, 0, 0},
                        Case{0, 100, 0, 50, 1, 0}, Case{rec::kWrapped, 100, 25, 50, 0, 0}}) {
    guest::Write32(rec() + rec::kFlags, c.flags);
    guest::Write32(rec() + rec::kCapacity, c.capacity);
    guest::Write32(rec() + rec::kWritten, c.written);
    guest::Write32(rec() + rec::kLength, c.length);
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_000C0E10, {rec(), c.mode})), c.expected)
        << c.mode << " " << c.capacity;
  }
}

TEST_F(Recorder, PortButtonsFollowTheSide) {
  const uint32_t object = Scratch() + 0x3000;
  guest::Write32(object + 4, 1);
  struct Case {
    uint16_t heading;
    uint32_t camera, expected;
  };
  // Fake buttons: bits 0 and 1 kept, the rest moved up by 4.
  for (const Case& c : {Case{0, 0, 0x0102}, Case{0x7000, 0x1000, 0x0101}, Case{0xFFFF, 1, 0x0102},
                        Case{0x8000, 0, 0x0101}}) {
    guest::Write16(act() + 0x18C, c.heading);
    g_neighbours.camera = c.camera;
    EXPECT_EQ(CallCdecl(sub_000C0F10, {object, act(), 0x11}), c.expected) << c.heading;
  }
  // The index 1 stored at object + 4 selects the port, 16 bytes past the first.
  EXPECT_EQ(g_neighbours.port_calls.at(0).first, 0x9C28B4u + 16);
  guest::Write8(object, 0x10);
  EXPECT_EQ(CallCdecl(sub_000C0F10, {object, act(), 0x11}), 0u);
}

TEST_F(Recorder, CoreFamilyDrivesTheBlocksRecorder) {
  // Taken before the buffer exists, so the release at the end can be shown to give all of it back.
  const uint32_t free_before = LargestFree();
  const Emitted setup = EmitB(0xDB574, Imm(16), 1);
  EXPECT_EQ(Core(setup.ip), setup.end);
  EXPECT_NE(Buffer(), 0u);
  EXPECT_EQ(Field(rec::kCapacity), 4u);

  // Record the opponent's input bits (a = 1), then the actor's (a = 0).
  const uint32_t record_opp = Emit(0xDB5EB, 1, 0), record_act = Emit(0xDB5EB, 0, 0);
  guest::Write16(opp() + 0x36E, 0x10);
  guest::Write16(act() + 0x36E, 0x20);
  Core(record_opp);
  EXPECT_EQ(guest::Read16(rec() + rec::kValue), 0x10u);
  Core(record_act);
  // The opponent's run reaches the buffer only now, because the actor's different value closed it.
  EXPECT_EQ(Entry(0), 0x10u);
  EXPECT_EQ(Reg(kCompare), 0u);

  const uint32_t end = Emit(0xDB5EB, 0, 1);
  Core(end);
  EXPECT_NE(Field(rec::kFlags) & rec::kEnded, 0u);

  const uint32_t percent = Emit(0xDB694, 0, 0);
  Core(percent);
  // Ending wrote the actor's run as the second entry, and 2 * 100 / 4 = 50.
  EXPECT_EQ(Reg(19), 50u) << "two of four entries";

  // Replay into the request bits: one value a turn, then on.
  const uint32_t replay = Emit(0xDB509, 0, 0);
  SetCb32(kRequests, 0x1);
  // Each held turn ORs one recorded value into the requests and clears nothing: 0x1, then 0x11,
  // then 0x31. The run that meets the end marker lets the thread continue.
  EXPECT_EQ(Core(replay), 0u);
  EXPECT_EQ(Cb32(kRequests), 0x11u);
  EXPECT_EQ(Core(replay), 0u);
  EXPECT_EQ(Cb32(kRequests), 0x31u);
  EXPECT_EQ(Core(replay), replay + 4);
  const uint32_t ask = Emit(0xDB509, 0, 1);
  Core(ask);
  EXPECT_EQ(Reg(kCompare), 1u) << "at the end";

  // b = 2 keeps every flag but bit 28.
  guest::Write32(rec() + rec::kFlags, 0xFFFFFFFF);
  Core(Emit(0xDB5EB, 0, 2));
  EXPECT_EQ(Field(rec::kFlags), 0xEFFFFFFFu);

  const Emitted release = EmitB(0xDB574, Imm(0), 2);
  EXPECT_EQ(Core(release.ip), release.end);
  EXPECT_EQ(Buffer(), 0u);
  EXPECT_EQ(Field(rec::kCapacity), 0u);
  EXPECT_EQ(LargestFree(), free_before);
  Core(release.ip);  // nothing left to free
}

}  // namespace
}  // namespace character_test
