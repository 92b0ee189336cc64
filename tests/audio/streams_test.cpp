// Streams: packets played to their end or flushed, and the roads by which
// their completion routines reach guest code.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "runtime/hle/dsound/completion.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/objects/object.h"
#include "runtime/kernel/threads/thread.h"
#include "tests/audio/sound_test.h"
#include "tests/harness/fresh_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using soundtest::Format;
using soundtest::SoundTest;

// Drives one or more streams by hand: a test submits packets, moves time on by calling Render for
// a number of frames, then reads the packets' guest words and the voice's fields. The recording
// routine stands in for the game's callback and appends each call to a shared, locked list that
// the tests read through Calls. A finished packet only queues its routine, so a test must call
// Pump, flush the stream or drop its last reference before it looks for the call. One test starts
// the delivery thread instead, in a process of its own.
constexpr uint32_t kRoutine = 0x0013E000;
// Given to the stream at creation and expected back as the routine's first argument. The second
// argument comes from the packet.
constexpr uint32_t kStreamContext = 0x5C0;

// One run of the routine. The thread flag tells a call made inside a hook from one made by the
// delivery thread, and the time lets a test measure how long delivery waited.
struct Call {
  uint32_t context, packet_context, status;
  bool on_guest_thread;  // the test's own thread, not "dsound"
  Clock::time_point when;
};
// Guards g_calls, because the routine can run on the delivery thread while the test reads the
// list.
std::mutex g_calls_lock;
std::vector<Call> g_calls;
std::thread::id g_test_thread;

// The game's completion routine: records its three arguments.
void Routine(X86Context& ctx, uint8_t*) {
  std::lock_guard<std::mutex> lock(g_calls_lock);
  g_calls.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                     std::this_thread::get_id() == g_test_thread, Clock::now()});
  // Pops the three 4-byte arguments, 12 bytes, as a stdcall callee must. Another count would leave
  // the guest stack unbalanced for whoever ran the routine.
  guest::Return(ctx, 12);
}

// Returns a copy made under the lock, so a test can walk it while more calls arrive.
std::vector<Call> Calls() {
  std::lock_guard<std::mutex> lock(g_calls_lock);
  return g_calls;
}

class StreamsTest : public SoundTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the registration and WriteFormat below work on the
    // harness it prepares.
    SoundTest::SetUp();
    RegisterGuest(kRoutine, Routine);
    g_test_thread = std::this_thread::get_id();
    {
      std::lock_guard<std::mutex> lock(g_calls_lock);
      // The list is a global and outlives the fixture, so calls left by an earlier test in the
      // same process have to go.
      g_calls.clear();
    }
    format_ = WriteFormat(Format{});
  }
  // A mono 16-bit stream with the recording routine.
  uint32_t RoutineStream(uint32_t max_packets = 4) {
    return NewStream(0, max_packets, format_, kRoutine, kStreamContext);
  }
  // `frames` frames of mono 16-bit silence.
  uint32_t Data(uint32_t frames) { return Alloc(2 * frames); }
  // Makes the game's periodic call, which runs the queued routines on the calling thread before it
  // returns.
  void Pump() { EXPECT_EQ(CallStdcall(sub_000FD7C7, {}), 0u); }

  uint32_t format_ = 0;
};

TEST_F(StreamsTest, CreationWritesTheMethodTablesAndReadsTheDescription) {
  // Asks for a limit of 0 packets and sets flag 0x10. The voice must come out with a limit of 1
  // and with is_3d set.
  const uint32_t stream =
      NewStream(0x10, 0, WriteFormat({0x69, 2, 22050, 72, 4}), kRoutine, 7, WriteBins({{1, 0}}));
  // The object starts with two table addresses, then a zero word. Guest code reads these directly,
  // so the exact values matter.
  EXPECT_EQ(guest::Read32(stream), 0x0014A918u);
  EXPECT_EQ(guest::Read32(stream + 4), 0x0014A90Cu);
  EXPECT_EQ(guest::Read32(stream + 8), 0u);
  const dsound::Voice& v = VoiceOf(stream);
  EXPECT_EQ(v.is_stream, 1);
  EXPECT_EQ(v.max_packets, 1u);
  EXPECT_EQ(v.callback, kRoutine);
  EXPECT_EQ(v.callback_context, 7u);
  EXPECT_EQ(v.bin_count, 1);
  EXPECT_EQ(v.is_3d, 1);
  const uint32_t info = Alloc(16);
  EXPECT_EQ(CallStdcall(sub_000FD3CA, {stream, info}), 0u);
  EXPECT_EQ(guest::Read32(info), 3u);
  EXPECT_EQ(guest::Read32(info + 4), 72u);  // one ADPCM block of two channels
}

TEST_F(StreamsTest, FinishedPacketRunsItsRoutineAtTheNextPeriodicCall) {
  // Each packet is 100 mono frames of 2 bytes, 200 bytes in all. Rendering 150 frames ends the
  // first and leaves the second at frame 50, as position counts within the current packet.
  const uint32_t stream = RoutineStream();
  const auto first = Submit(stream, Data(100), 200, 0xA1);
  const auto second = Submit(stream, Data(100), 200, 0xA2);
  EXPECT_EQ(guest::Read32(first.status), dsound::kPacketPending);
  EXPECT_EQ(guest::Read32(first.completed), 0u);
  Render(150);
  EXPECT_EQ(guest::Read32(first.status), 0u) << "completed inside the block";
  EXPECT_EQ(guest::Read32(first.completed), 200u);
  EXPECT_EQ(guest::Read32(second.status), dsound::kPacketPending);
  EXPECT_EQ(VoiceOf(stream).position, 50.0) << "the next packet continued in the same block";
  // Render has already written the packet's status and size words, yet the routine waits: the
  // words and the call are separate steps.
  EXPECT_TRUE(Calls().empty()) << "no guest code on the output's side";
  Pump();
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].context, kStreamContext);
  EXPECT_EQ(calls[0].packet_context, 0xA1u);
  EXPECT_EQ(calls[0].status, 0u);
  EXPECT_TRUE(calls[0].on_guest_thread);

  Render(100);  // the second packet ends; the stream runs dry and rests at 0
  EXPECT_EQ(guest::Read32(second.status), 0u);
  EXPECT_EQ(VoiceOf(stream).position, 0.0);
  EXPECT_EQ(VoiceOf(stream).started, 1) << "dry without an end of data: still started";
}

TEST_F(StreamsTest, DsoundDeliversWhenTheGameStopsCallingFor25Ms) {
  // The delivery thread runs to the end of its process: started here, it
  // would deliver the completions other tests keep queued on purpose.
  harness::InFreshProcess([&] {
    // Started before the stream exists, so the thread is already running when the completion is
    // queued.
    dsound::StartDeliveryThread();
    const uint32_t stream = RoutineStream();
    Submit(stream, Data(10), 20, 0xB1);
    // Taken before the periodic call, so the measured wait includes the whole grace period and
    // cannot come out shorter than it.
    const auto pumped = Clock::now();
    Pump();
    Render(20);
    // The packet's 10 frames have ended, but the recent periodic call still holds the delivery
    // thread back.
    ASSERT_TRUE(Calls().empty());
    // Bounds the polling, so a delivery that does not come fails the size check below and does not
    // hang the test.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Calls().empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].on_guest_thread);
    EXPECT_EQ(calls[0].packet_context, 0xB1u);
    // Example of the early end: a periodic call at 100.9 ms is kept as 100, so 25 ms count as over
    // at 125.0, after a real wait of 24.1 ms.
    const auto waited = calls[0].when - pumped;
    // The last periodic call is kept in whole milliseconds, so the grace can
    // end up to 1 ms early.
    EXPECT_GE(waited, std::chrono::milliseconds(24));
    EXPECT_LT(waited, std::chrono::seconds(2));
  });
}

TEST_F(StreamsTest, FlushCompletesEveryPacketInOrderBeforeReturning) {
  const uint32_t stream = RoutineStream();
  std::vector<SoundTest::PacketWords> packets;
  for (uint32_t i = 0; i < 3; ++i) packets.push_back(Submit(stream, Data(100), 200, 0xC0 + i));
  // Puts the first packet 10 frames in, so the flush meets one packet partly played and two
  // untouched.
  Render(10);
  EXPECT_EQ(CallStdcall(sub_000FD47E, {stream}), 0u);
  // Read without a Pump in between: the flush itself must have run all three routines.
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].packet_context, 0xC0 + i);
    EXPECT_EQ(calls[i].status, dsound::kPacketFlushed);
    EXPECT_EQ(guest::Read32(packets[i].status), dsound::kPacketFlushed);
    // Zero holds for the first packet too, although 20 of its bytes were played. A flushed packet
    // reports no partial size.
    EXPECT_EQ(guest::Read32(packets[i].completed), 0u);
  }
  EXPECT_EQ(VoiceOf(stream).position, 0.0);
  EXPECT_EQ(VoiceOf(stream).started, 0);
  Pump();
  EXPECT_EQ(Calls().size(), 3u) << "nothing left for the periodic call";
}

TEST_F(StreamsTest, ReleaseRunsCompletionsQueuedEarlier) {
  const uint32_t stream = RoutineStream();
  // The hook returns the new reference count, so two releases are now needed to end the stream.
  EXPECT_EQ(CallStdcall(sub_000FD335, {stream}), 2u);
  Submit(stream, Data(10), 20, 0xD1);
  Submit(stream, Data(100), 200, 0xD2);
  Render(20);  // the first ends: its call waits in the queue
  // One reference remains, so this release neither delivers the waiting call nor flushes the
  // second packet.
  EXPECT_EQ(CallStdcall(sub_000FD37C, {stream}), 1u);
  EXPECT_TRUE(Calls().empty());
  // The last release runs the call already queued for 0xD1 and then flushes 0xD2, which keeps the
  // routines in packet order.
  EXPECT_EQ(CallStdcall(sub_000FD37C, {stream}), 0u);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].packet_context, 0xD1u);
  EXPECT_EQ(calls[0].status, 0u);
  EXPECT_EQ(calls[1].packet_context, 0xD2u);
  EXPECT_EQ(calls[1].status, dsound::kPacketFlushed);
  // The object no longer has a voice, so a later hook on the same address is refused.
  EXPECT_EQ(CallStdcall(sub_000FD47E, {stream}), dsound::kNoVoice);
  Pump();
  EXPECT_EQ(Calls().size(), 2u);
}

// Each hook serves one kind of voice: a buffer's release, play and data
// handed a stream leave it (its packets still complete when it is released
// as a stream), and a stream's submit and release handed a buffer queue
// nothing and free nothing.
TEST_F(StreamsTest, HooksOfTheOtherKindLeaveAVoiceAsItIs) {
  const uint32_t stream = RoutineStream();
  Submit(stream, Data(100), 200, 0xE1);
  EXPECT_EQ(CallStdcall(sub_000FCCE1, {stream}), dsound::kNoVoice);           // buffer release
  EXPECT_EQ(CallStdcall(sub_000FD741, {stream, 0, 0, 0}), dsound::kNoVoice);  // play
  EXPECT_EQ(CallStdcall(sub_000FE060, {stream, Data(10), 20}), dsound::kNoVoice);
  // One packet and no data address: the refused calls changed neither the queue nor the voice's
  // data.
  EXPECT_EQ(VoiceOf(stream).packets.size(), 1u);
  EXPECT_EQ(VoiceOf(stream).data, 0u);
  EXPECT_EQ(CallStdcall(sub_000FD37C, {stream}), 0u);  // stream release
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].status, dsound::kPacketFlushed);

  const uint32_t buffer = NewBuffer(0, 400, format_);
  const uint32_t packet = Alloc(32);
  // Builds the packet by hand: data address, size, address of the completed-size word, address of
  // the status word, and the context. The two result words sit at +20 and +24, right behind these
  // five.
  WriteTable(packet, {Data(100), 200, packet + 20, packet + 24, 0xE2});
  // A marker to detect queueing, since a packet that is accepted gets the pending status written
  // here.
  guest::Write32(packet + 24, 0xDEAD);
  EXPECT_EQ(CallStdcall(sub_000FD51A, {buffer, packet, 0}), dsound::kNoVoice);
  EXPECT_EQ(guest::Read32(packet + 24), 0xDEADu) << "no packet was queued";
  EXPECT_TRUE(VoiceOf(buffer).packets.empty());
  EXPECT_EQ(CallStdcall(sub_000FD37C, {buffer}), dsound::kNoVoice);
  // The stream release was refused before it could drop the count, so the buffer's own release
  // below still finds its one reference.
  EXPECT_EQ(VoiceOf(buffer).references, 1);
  EXPECT_EQ(CallStdcall(sub_000FCCE1, {buffer}), 0u);
}

TEST_F(StreamsTest, FullStreamStillAcceptsAPacket) {
  const uint32_t stream = RoutineStream(2);
  const uint32_t status = Alloc(4);
  // Asks the status hook, which writes 1 while fewer packets are queued than the limit of 2, and 0
  // from then on.
  auto has_room = [&] {
    EXPECT_EQ(CallStdcall(sub_000FD4C9, {stream, status}), 0u);
    return guest::Read32(status);
  };
  EXPECT_EQ(has_room(), 1u);
  Submit(stream, Data(10), 20, 1);
  EXPECT_EQ(has_room(), 1u);
  Submit(stream, Data(10), 20, 2);
  EXPECT_EQ(has_room(), 0u);
  // The limit is advice to the game and not a gate: the third packet is queued although the status
  // says full.
  Submit(stream, Data(10), 20, 3);
  EXPECT_EQ(VoiceOf(stream).packets.size(), 3u);
  EXPECT_EQ(CallStdcall(sub_000FD51A, {stream, 0, 0}), 0u) << "no packet: nothing queued";
  EXPECT_EQ(VoiceOf(stream).packets.size(), 3u);
}

TEST_F(StreamsTest, PauseModesStopResumeAndHold) {
  const uint32_t stream = RoutineStream();
  Submit(stream, Data(1000), 2000, 1);
  Render(10);
  dsound::Voice& v = VoiceOf(stream);
  // Modes used here: 1 pauses, 0 resumes and 2 holds. Pause and hold are separate fields, and
  // either one keeps position still.
  EXPECT_EQ(CallStdcall(sub_000FD591, {stream, 1}), 0u);
  Render(10);
  EXPECT_EQ(v.position, 10.0) << "paused";
  EXPECT_EQ(CallStdcall(sub_000FD591, {stream, 0}), 0u);
  Render(10);
  EXPECT_EQ(v.position, 20.0) << "resumed where it paused";
  EXPECT_EQ(CallStdcall(sub_000FD591, {stream, 2}), 0u);
  EXPECT_EQ(v.held, 1);
  EXPECT_EQ(v.paused, 0);
  Render(10);
  EXPECT_EQ(v.position, 20.0) << "held";
  // A mode outside 0 to 2 is accepted as well and lifts the hold.
  EXPECT_EQ(CallStdcall(sub_000FD591, {stream, 7}), 0u);
  EXPECT_EQ(v.held, 0);
  EXPECT_EQ(CallStdcall(sub_000FD591, {stream, 2}), 0u);
  EXPECT_EQ(CallStdcall(sub_000FD47E, {stream}), 0u);
  EXPECT_EQ(v.held, 0) << "a flush clears the hold";
}

TEST_F(StreamsTest, EndOfDataPlaysOutThenIdles) {
  const uint32_t stream = RoutineStream();
  Submit(stream, Data(50), 100, 1);
  // With a packet still queued, the end of data is only noted. The stream stops once that packet
  // has run out.
  EXPECT_EQ(CallStdcall(sub_000FD431, {stream}), 0u);
  dsound::Voice& v = VoiceOf(stream);
  EXPECT_EQ(v.end_pending, 1);
  Render(10);
  EXPECT_EQ(v.packets.size(), 1u) << "queued packets play out";
  // 40 frames are left of the packet, so this render passes its end, which stops the stream and
  // clears the pending mark.
  Render(100);
  EXPECT_EQ(v.started, 0);
  EXPECT_EQ(v.end_pending, 0);

  // On an empty started stream it flushes at once.
  Submit(stream, Data(50), 100, 2);
  // Runs the new packet dry with no end of data given, which leaves the stream started and empty
  // for the call below.
  Render(60);
  EXPECT_EQ(v.started, 1);
  EXPECT_EQ(CallStdcall(sub_000FD431, {stream}), 0u);
  EXPECT_EQ(v.started, 0);
}

TEST_F(StreamsTest, EmptyPacketCompletesWithoutMoving) {
  const uint32_t stream = RoutineStream();
  // Size 0: the packet completes with status 0 and 0 bytes, and takes no frames from the render
  // that passes it.
  const auto empty = Submit(stream, Data(1), 0, 1);
  const auto full = Submit(stream, Data(100), 200, 2);
  Render(10);
  EXPECT_EQ(guest::Read32(empty.status), 0u);
  EXPECT_EQ(guest::Read32(empty.completed), 0u);
  EXPECT_EQ(guest::Read32(full.status), dsound::kPacketPending);
  EXPECT_EQ(VoiceOf(stream).position, 10.0) << "all ten frames came from the second packet";
}

TEST_F(StreamsTest, PacketWithoutRoutineSignalsItsEvent) {
  // Created without a routine, so the last word of each packet is taken as an event handle and not
  // as a context.
  const uint32_t stream = NewStream(0, 4, format_);
  auto event = std::make_shared<kernel::Object>(kernel::kEvent);
  const uint32_t handle = kernel::NewHandle(event);
  const auto words = Submit(stream, Data(10), 20, handle);
  // Its completion finds no object behind the handle, and rendering has to carry on regardless.
  Submit(stream, Data(10), 20, 0xFFFFF00);  // a handle that names nothing
  Render(5);
  EXPECT_EQ(event->state, 0);
  // The first packet has 5 frames left, so it ends in this render. The event is set there, with no
  // periodic call needed.
  Render(20);
  EXPECT_EQ(event->state, 1);
  EXPECT_EQ(guest::Read32(words.status), 0u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(StreamsTest, VolumeAndObjectsWithoutAVoice) {
  const uint32_t stream = RoutineStream();
  EXPECT_EQ(CallStdcall(sub_000FD674, {stream, static_cast<uint32_t>(-10000)}), 0u);
  // -10000 is treated as silence, with a gain of exactly 0 and not merely a very small one.
  EXPECT_EQ(VoiceOf(stream).volume_gain, 0.0f);
  const uint32_t word = Alloc(16);
  // Pairs each stream hook with the argument words that follow the object. Hooks that take the
  // object alone have an empty list.
  for (auto [fn, args] :
       std::vector<std::pair<X86Function, std::vector<uint32_t>>>{{sub_000FD335, {}},
                                                                  {sub_000FD37C, {}},
                                                                  {sub_000FD3CA, {word}},
                                                                  {sub_000FD4C9, {word}},
                                                                  {sub_000FD431, {}},
                                                                  {sub_000FD47E, {}},
                                                                  {sub_000FD591, {1}},
                                                                  {sub_000FD674, {0}}}) {
    const uint32_t before = ctx().esp;
    // Pushes from the last argument to the first, then the object, then the return address, which
    // is the stack a stdcall callee expects.
    for (auto it = args.rbegin(); it != args.rend(); ++it) guest::Push(ctx(), *it);
    guest::Push(ctx(), 0x1234);
    guest::Push(ctx(), guest::kReturnMarker);
    fn(ctx(), kernel::g_base);
    EXPECT_EQ(ctx().eax, dsound::kNoVoice);
    // A refusing hook must still pop everything. With one extra argument that is 12 bytes: the
    // word, the object and the return address.
    EXPECT_EQ(ctx().esp, before);
    // Restored by hand, so that one hook with a wrong pop count does not upset the rows after it.
    ctx().esp = before;
  }
}

}  // namespace

namespace {

TEST_F(StreamsTest, UnreachablePacketDataPlaysAsSilenceOfItsLength) {
  const uint32_t stream = RoutineStream();
  // Only 0x100 bytes lie between this address and the end of the 32-bit range, so a packet of
  // 0x400 bytes cannot be read whole.
  const auto lost = Submit(stream, 0xFFFFFF00, 0x400, 1);
  const auto next = Submit(stream, Data(100), 200, 2);
  // The last 88 of the 700 frames come after both packets, with the stream dry.
  const auto out = Render(700);  // 512 frames of lost data, then 100 of silence
  for (float s : out) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(guest::Read32(lost.status), 0u);
  // The full size is reported although no data could be read, so the game sees an ordinary
  // completion.
  EXPECT_EQ(guest::Read32(lost.completed), 0x400u);
  EXPECT_EQ(guest::Read32(next.status), 0u) << "the stream went on in order";
  // The logged size is in hex, like the address.
  EXPECT_NE(harness::LogText().find("dsound packet data: guest range FFFFFF00+400"),
            std::string::npos);
}

}  // namespace
