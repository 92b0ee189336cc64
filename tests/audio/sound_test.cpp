/*
 * Lays out guest-memory structures for the sound tests, hands them to the hooks and mixes on the
 * calling thread. SetUp clears the shared dsound state and rewinds next_, the cursor from which
 * Alloc hands out scratch memory. The Write helpers fill such memory and return its guest address,
 * which NewBuffer and NewStream place in a description for the creating hook. The returned object
 * address then goes to Play, Submit or VoiceOf, and Render advances the voices.
 */
#include "tests/audio/sound_test.h"

#include "runtime/hle/dsound/mixer.h"

namespace soundtest {

void SoundTest::SetUp() {
  harness::GuestTest::SetUp();
  dsound::g_started = true;  // no output thread mixing behind the test's back
  {
    // Voices are keyed by guest address and scratch memory is reused: start
    // each test with none, as a fresh process would.
    std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
    dsound::g_voices.clear();
    dsound::g_done.clear();
    dsound::g_ds = 0;
    dsound::g_listener = {0, 0, 0};
    dsound::g_front = {0, 0, 1};
    dsound::g_top = {0, 1, 0};
    dsound::g_pumped = 0;
  }
  next_ = Scratch();
}

uint32_t SoundTest::Alloc(uint32_t bytes) {
  const uint32_t at = next_;
  // Sizes round up to 16, so the 18 bytes of a format take 32. A request for 0 bytes leaves the
  // cursor in place, and the next block gets the same address.
  next_ += (bytes + 15) & ~15u;
  EXPECT_LE(next_, Scratch() + 0x100000u) << "scratch memory exhausted";
  guest::Fill(at, 0, bytes);
  return at;
}

// Bytes 8 to 11 and 16 to 17 are not written and keep the zeros from Alloc.
uint32_t SoundTest::WriteFormat(const Format& f) {
  const uint32_t at = Alloc(18);
  guest::Write16(at, f.tag);
  guest::Write16(at + 2, f.channels);
  guest::Write32(at + 4, f.rate);
  guest::Write16(at + 12, f.block_align);
  guest::Write16(at + 14, f.bits);
  return at;
}

uint32_t SoundTest::WriteBins(const std::vector<std::pair<uint32_t, int32_t>>& bins) {
  // The extra 8 bytes give even an empty list an address of its own.
  const uint32_t pairs = Alloc(8 * static_cast<uint32_t>(bins.size()) + 8);
  for (size_t i = 0; i < bins.size(); ++i) {
    guest::Write32(pairs + 8 * static_cast<uint32_t>(i), bins[i].first);
    guest::Write32(pairs + 8 * static_cast<uint32_t>(i) + 4, static_cast<uint32_t>(bins[i].second));
  }
  const uint32_t list = Alloc(8);
  guest::Write32(list, static_cast<uint32_t>(bins.size()));
  guest::Write32(list + 4, pairs);
  return list;
}

uint32_t SoundTest::WriteSamples16(const std::vector<int16_t>& samples) {
  const uint32_t at = Alloc(2 * static_cast<uint32_t>(samples.size()));
  guest::WriteBytes(at, samples.data(), 2 * samples.size());
  return at;
}

uint32_t SoundTest::NewBuffer(uint32_t flags, uint32_t bytes, uint32_t format, uint32_t bins) {
  const uint32_t description = Alloc(20);
  guest::Write32(description + 4, flags);
  guest::Write32(description + 8, bytes);
  guest::Write32(description + 12, format);
  guest::Write32(description + 16, bins);
  const uint32_t out = Alloc(4);
  EXPECT_EQ(CallStdcall(sub_000FE376, {0, description, out, 0}), 0u);
  return guest::Read32(out);
}

uint32_t SoundTest::BufferOf(const std::vector<int16_t>& samples, const Format& f, uint32_t flags,
                             uint32_t bins) {
  // The buffer starts with 0 bytes of its own; the next hook attaches the samples, with the length
  // in bytes: 100 samples give 200.
  const uint32_t buffer = NewBuffer(flags, 0, WriteFormat(f), bins);
  const uint32_t data = WriteSamples16(samples);
  EXPECT_EQ(CallStdcall(sub_000FE060, {buffer, data, 2 * static_cast<uint32_t>(samples.size())}),
            0u);
  return buffer;
}

void SoundTest::Play(uint32_t buffer, uint32_t flags) {
  EXPECT_EQ(CallStdcall(sub_000FD741, {buffer, 0, 0, flags}), 0u);
}

uint32_t SoundTest::NewStream(uint32_t flags, uint32_t max_packets, uint32_t format,
                              uint32_t routine, uint32_t context, uint32_t bins) {
  const uint32_t description = Alloc(24);
  guest::Write32(description, flags);
  guest::Write32(description + 4, max_packets);
  guest::Write32(description + 8, format);
  guest::Write32(description + 12, routine);
  guest::Write32(description + 16, context);
  guest::Write32(description + 20, bins);
  const uint32_t out = Alloc(4);
  EXPECT_EQ(CallStdcall(sub_000FE587, {description, out}), 0u);
  return guest::Read32(out);
}

SoundTest::PacketWords SoundTest::Submit(uint32_t stream, uint32_t data, uint32_t size,
                                         uint32_t event_or_context) {
  const uint32_t packet = Alloc(32);
  // The five packet words fill bytes 0 to 19, so the two result words follow at 20 and 24, inside
  // the same 32 bytes.
  const PacketWords words{packet, packet + 20, packet + 24};
  // Alloc zeroes memory and tests wait for a status of 0, so a nonzero start keeps a packet from
  // looking complete before the hooks write to it.
  guest::Write32(words.completed, 0xDEAD);
  guest::Write32(words.status, 0xDEAD);
  WriteTable(packet, {data, size, words.completed, words.status, event_or_context});
  EXPECT_EQ(CallStdcall(sub_000FD51A, {stream, packet, 0}), 0u);
  return words;
}

dsound::Voice& SoundTest::VoiceOf(uint32_t object) {
  // The lock covers only the lookup. The reference is used after it is released, which relies on
  // no other thread mixing or removing voices meanwhile.
  std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
  dsound::Voice* voice = dsound::Find(object);
  EXPECT_NE(voice, nullptr);
  return *voice;
}

std::vector<float> SoundTest::Render(uint32_t n) {
  // Left and right alternate: frame t is at 2t and 2t + 1.
  std::vector<float> out(2 * n);
  dsound::Render(out.data(), n);
  return out;
}

}  // namespace soundtest
