// Streamed music from a synthetic streaming wave bank in a scratch game
// folder, read through the real file functions and file source, into fake
// sound library streams that record every packet they are given.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "game/sound/music.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/hle/crt/heap.h"
#include "runtime/kernel/memory.h"
#include "tests/files/file_export_test.h"
#include "tests/game-sound/sound_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(000DD3D0)

namespace {

using namespace sound_test;
using namespace game::sound;
namespace st = game::sound::stream;

constexpr uint32_t kStereo16 = 0x80000000u | (44100u << 5) | (2u << 2);
constexpr uint32_t kSixChannels = 0x80000000u | (48000u << 5) | (6u << 2);
constexpr uint32_t kDataOffset = 0x1000;
constexpr uint32_t kMethods = 0x14B000;  // the fake streams' method table

struct Packet {
  uint32_t stream, bytes;
  std::string data;
};
std::vector<Packet> g_packets;
std::vector<uint32_t> g_streams, g_released_streams;
uint32_t g_stream_objects = 0;

void StreamRelease(X86Context& ctx, uint8_t*) {
  g_released_streams.push_back(guest::Arg(ctx, 0));
  ctx.eax = 0;
  guest::Return(ctx, 4);
}
void StreamStatus(X86Context& ctx, uint8_t*) {
  guest::Write32(guest::Arg(ctx, 1), 0x2);
  ctx.eax = 0;
  guest::Return(ctx, 8);
}
// Takes each packet at once: its status word reads done.
void StreamProcess(X86Context& ctx, uint8_t*) {
  const uint32_t packet = guest::Arg(ctx, 1);
  const uint32_t buffer = guest::Read32(packet), bytes = guest::Read32(packet + 4);
  g_packets.push_back({guest::Arg(ctx, 0), bytes,
                       std::string(reinterpret_cast<const char*>(guest::Host(buffer)), bytes)});
  if (uint32_t status = guest::Read32(packet + 12)) guest::Write32(status, 0);
  ctx.eax = 0;
  guest::Return(ctx, 12);
}
void CreateStream(X86Context& ctx, uint8_t*) {
  const uint32_t object = g_stream_objects + 0x100 * static_cast<uint32_t>(g_streams.size());
  guest::Write32(object, kMethods);
  g_streams.push_back(object);
  guest::Write32(guest::Arg(ctx, 1), object);
  ctx.eax = 0;
  guest::Return(ctx, 8);
}
void Ignore2(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx, 8);
}
void Ignore0(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx);
}

// Byte i of the wave data.
char DataByte(uint32_t i) {
  return static_cast<char>((i * 7 + i / 251) & 0xFF);
}

class Streams : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    g_packets.clear();
    g_streams.clear();
    g_released_streams.clear();
    g_stream_objects = Scratch() + 0xF8000;  // room for the fake stream objects
    RegisterGuest(library::kCreateStream, CreateStream);
    RegisterGuest(0xFD674, Ignore2);
    RegisterGuest(library::kWork, Ignore0);
    // A test may count the stream destroys with a fake of its own: every
    // other test destroys them for real.
    harness::StandIn(0xDD3D0, nullptr);
    WriteTable(kMethods, {0, dispatch::HostThunk(StreamRelease), 0,
                          dispatch::HostThunk(StreamStatus), dispatch::HostThunk(StreamProcess)});
    guest::Write32(kStreamHandle, 0xFFFFFFFF);
    WriteString(0x14C000, "d:\\music.wbk");
    guest::Write32(kStreamFileName, 0x14C000);
    WriteString(kLoopTooShortMessage, "loop too short\n");
    guest::Write32(kStreamCount, 0);
    guest::Write32(kQueueCount, 0);
  }

  // The bank file: header and entries, then the wave data from 0x1000.
  void WriteBank(const std::vector<Entry>& entries, uint32_t flags = 1,
                 uint32_t data_bytes = 0x30000) {
    const uint32_t at = Scratch() + 0xD0000;
    BuildBank(at, entries, 2048, flags, kDataOffset);
    std::string file(kDataOffset + data_bytes, 0);
    guest::ReadBytes(at, file.data(), BankFileSize(entries, 2048));
    for (uint32_t i = 0; i < data_bytes; ++i) file[kDataOffset + i] = DataByte(i);
    fixtures::DiscBuilder game;
    game.File("music.wbk", file);
    game.WriteFolder(scratch_ / "game");
    kernel::MountDefaults((scratch_ / "game").string(), (scratch_ / "hdd").string());
  }
  void Post(uint32_t track, uint32_t code, uint32_t first = 0) {
    const uint32_t record = Scratch() + 0xA0000;
    WriteTable(record, {first, track, code});
    CallCdecl(sub_000DCF70, {record});
  }
  void Service(int times = 1) {
    for (int i = 0; i < times; ++i) CallCdecl(sub_000DD550);
  }
  uint32_t Stream(uint32_t i) { return guest::Read32(kStreamList + 4 * i); }
  uint32_t Count() { return guest::Read32(kStreamCount); }
  fixtures::ScratchFolder scratch_;
};

TEST_F(Streams, PacketSizesAndTrackChoice) {
  std::vector<Entry> entries(24, {kStereo16, 0, 0x20000});
  entries[6] = {kSixChannels, 0, 0x20000};
  WriteBank(entries);
  Post(0, 0);
  Post(30, 0);  // entry 6 of 24
  Service();
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(guest::Read32(Stream(0) + st::kPacketSize), 18432u);  // 17640 up to 2048s
  // 48000 x 12 bytes a second: 57600 rounded up to the 6144 unit.
  EXPECT_EQ(guest::Read32(Stream(1) + st::kPacketSize), 61440u);
  EXPECT_EQ(guest::Read32(Stream(1) + st::kTrack), 30u);
  const uint32_t header = guest::Read32(Stream(1) + st::kHeader);
  EXPECT_EQ(guest::Read32(Stream(1) + st::kEntry), header + 0x80 + 24 * 6);
}

TEST_F(Streams, ANonStreamingBankIsRefused) {
  WriteBank({{kStereo16, 0, 0x20000}}, 0);
  WriteTable(Scratch() + 0xA0000, {0, 0, 0});
  EXPECT_EQ(CallCdecl(sub_000DD0A0, {0x14C000, Scratch() + 0xA0000}), 0x80004005u);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(Streams, AStopThenAStartInOneDrain) {
  WriteBank({{kStereo16, 0, 0x20000}});
  Post(0, 0);
  Service();
  ASSERT_EQ(Count(), 1u);
  const uint32_t first = g_streams.at(0);
  Post(0, 2);
  Post(0, 1);
  Service();
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(g_released_streams, std::vector<uint32_t>{first});
  EXPECT_EQ(guest::Read32(Stream(0) + st::kStream), g_streams.at(1));
  EXPECT_EQ(guest::Read32(Stream(0) + st::kLooping), 1u);
}

TEST_F(Streams, AnExceptionLeavingTheConstructionFreesTheBlock) {
  // The start keeps the caller's frame pointer.
  WriteBank({{kStereo16, 0, 0x20000}});
  ctx().ebp = 0x12345678;
  Post(0, 0);
  Service();
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(ctx().ebp, 0x12345678u);
  // The unwind step frees the block the start's frame holds.
  const uint32_t block = CallCdecl(sub_000E40E1, {st::kSize});
  ASSERT_NE(mem::AllocationSize(block), 0u);
  ctx().ebp = Scratch() + 0xA1000;
  guest::Write32(ctx().ebp - 4, block);
  CallCdecl(sub_000EAA40);
  EXPECT_EQ(mem::AllocationSize(block), 0u);
  // The frame handler hands over to the run-time library's, which traps.
  EXPECT_DEATH(CallCdecl(sub_000EAA4B, {0, 0, 0, 0}), "run-time exception frame handler reached");
}

TEST_F(Streams, AFifthStreamIsDropped) {
  WriteBank({{kStereo16, 0, 0x20000}});
  for (int i = 0; i < 5; ++i) Post(0, 1);
  Service();
  EXPECT_EQ(Count(), 4u);
  EXPECT_EQ(g_streams.size(), 4u);
}

TEST_F(Streams, TheLoopHeadIsSplicedInAfterThePass) {
  // Loop start 1000, loop length two packets and 5000 bytes: the pass reads
  // 18432, 18432 and 6000 bytes, and the head follows the last of them.
  WriteBank({{kStereo16, 0, 0x20000, 1000, 2 * 18432 + 5000}});
  Post(0, 1);
  Service(4);
  ASSERT_GE(g_packets.size(), 4u);
  EXPECT_EQ(g_packets[0].bytes, 18432u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(g_packets[0].data[i], DataByte(i));
  EXPECT_EQ(g_packets[1].bytes, 18432u);
  EXPECT_EQ(g_packets[2].bytes, 6000u);
  EXPECT_EQ(g_packets[3].bytes, 18432u - 1000u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(g_packets[3].data[i], DataByte(1000 + i)) << i;
  // Then the loop region goes on right after the head's packet.
  ASSERT_GE(g_packets.size(), 5u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(g_packets[4].data[i], DataByte(18432 + i)) << i;
}

TEST_F(Streams, AOnceTrackEndsAndIsRemoved) {
  WriteBank({{kStereo16, 0, 30000}});
  Post(0, 0);
  Service(6);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(g_released_streams.size(), 1u);
}

TEST_F(Streams, ALoopNoLongerThanAPacketIsReportedAndRemoved) {
  WriteBank({{kStereo16, 0, 0x20000, 0, 4096}});
  Post(0, 1);
  Service();  // started by the drain, removed by the walk that follows it
  EXPECT_NE(harness::LogText().find("loop too short"), std::string::npos);
  EXPECT_EQ(Count(), 0u);
  EXPECT_TRUE(g_packets.empty());
}

TEST_F(Streams, AFailedReadIsRetriedWithThePassUnchanged) {
  // The pass runs past the end of the file: the read there fails (end of
  // file) and the slot goes back to reading, the counters as they were.
  WriteBank({{kStereo16, 0, 0x20000, 0, 0x20000}}, 1, 3 * 18432);
  Post(0, 0);
  Service(3);
  ASSERT_EQ(Count(), 1u);
  const uint32_t s = Stream(0);
  const uint32_t to_read = guest::Read32(s + st::kToRead);
  EXPECT_EQ(to_read, 0x20000u - 3 * 18432u);
  Service(2);
  EXPECT_EQ(guest::Read32(s + st::kToRead), to_read);
  EXPECT_EQ(g_packets.size(), 3u);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(guest::Read32(s + st::kSlots + 12 * i + 4), 1u);
}

TEST_F(Streams, PostsFromSeveralThreadsDuringDrainsLoseNothing) {
  std::atomic<uint32_t> started{0};
  static std::atomic<uint32_t> s_seen{0};
  s_seen = 0;
  harness::StandIn(0xDD3D0, [](X86Context& ctx, uint8_t*) {
    s_seen.fetch_add(1);
    ctx.eax = 0;
    guest::Return(ctx);
  });
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      X86Context c{};
      c.esp = Scratch() + 0xE0000 + 0x4000 * t;
      const uint32_t record = c.esp + 0x100;
      WriteTable(record, {0, t, 2});
      started.fetch_add(1);
      for (int i = 0; i < 16; ++i) {
        guest::Call(c, sub_000DCF70, {record});
        std::this_thread::yield();
      }
    });
  }
  while (started.load() < 4) std::this_thread::yield();
  for (int i = 0; i < 200 && s_seen.load() < 64; ++i) CallCdecl(sub_000DD420);
  for (std::thread& t : threads) t.join();
  CallCdecl(sub_000DD420);
  EXPECT_EQ(s_seen.load(), 64u);
}

}  // namespace
