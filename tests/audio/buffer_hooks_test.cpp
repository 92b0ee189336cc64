// The device and buffer hooks, called as the game calls them.
#include <cmath>

#include "runtime/hle/dsound/mixer.h"
#include "runtime/kernel/memory.h"
#include "tests/audio/sound_test.h"

namespace {

using soundtest::Format;
using soundtest::SoundTest;

constexpr uint32_t kNotAVoice = 0x12345670;

class BufferHooksTest : public SoundTest {
 protected:
  // The word is filled with 0xDEAD first, so a hook that answers success without writing a status
  // shows up as 0xDEAD in the caller's comparison.
  uint32_t Status(uint32_t buffer) {
    const uint32_t out = Alloc(4);
    guest::Write32(out, 0xDEAD);
    EXPECT_EQ(CallStdcall(sub_000FD7A1, {buffer, out}), 0u);
    return guest::Read32(out);
  }
  // A mono 16-bit buffer of `frames` frames of a constant level.
  uint32_t Constant(uint32_t frames, int16_t level = 8192) {
    return BufferOf(std::vector<int16_t>(frames, level), Format{});
  }
};

TEST_F(BufferHooksTest, SecondDeviceCreationHandsOutTheSameObject) {
  // Two words, one for each creation call, so the second result cannot overwrite the first before
  // they are compared.
  const uint32_t out = Alloc(8);
  EXPECT_EQ(CallStdcall(sub_000FE540, {0, out, 0}), 0u);
  const uint32_t device = guest::Read32(out);
  EXPECT_GE(device, 0xB0000000u);
  EXPECT_EQ(mem::AllocationSize(device), 64u);
  EXPECT_EQ(CallStdcall(sub_000FE540, {0, out + 4, 0}), 0u);
  EXPECT_EQ(guest::Read32(out + 4), device);
}

TEST_F(BufferHooksTest, DeviceHelpersAnswerSuccess) {
  const uint32_t word = Alloc(4);
  // Starts as all ones, so the 0 read back can only have been written by the hook.
  guest::Write32(word, 0xFFFFFFFF);
  EXPECT_EQ(CallStdcall(sub_000FD6C6, {0, word}), 0u);
  EXPECT_EQ(guest::Read32(word), 0u);
  EXPECT_EQ(CallStdcall(sub_000FE040, {1, 2, 3}), 0u);
}

TEST_F(BufferHooksTest, CreationReadsFormatBinsAndFlags) {
  const uint32_t bins = WriteBins({{33, -300}, {2, -100}});
  const uint32_t buffer =
      NewBuffer(soundtest::kFlag3d, 1000, WriteFormat({0x69, 0, 22050, 0, 4}), bins);
  EXPECT_GE(buffer, 0xB0000000u);
  const dsound::Voice& v = VoiceOf(buffer);
  EXPECT_EQ(v.format_tag, 0x69);
  EXPECT_EQ(v.channels, 1);     // 0 reads as 1
  EXPECT_EQ(v.block_align, 1);  // 0 reads as 1
  EXPECT_EQ(v.sample_rate, 22050u);
  EXPECT_EQ(v.bin_count, 2);
  EXPECT_EQ(v.bins[0], 1);  // 33 & 31
  // Volumes are indexed by bin number, not by place in the list: the pair {33, -300} comes first
  // but lands at index 1, since 33 & 31 is 1.
  EXPECT_EQ(v.bin_volumes[1], -300);
  EXPECT_EQ(v.bin_volumes[2], -100);
  EXPECT_EQ(v.is_3d, 1);
  EXPECT_FLOAT_EQ(v.headroom_gain, soundtest::kHeadroom);
  ASSERT_NE(v.data, 0u);
  // Equal addresses mark the block as the runtime's own, which is what release and a later change
  // of data go by when they free it.
  EXPECT_EQ(v.owned_data, v.data);
  EXPECT_EQ(v.data_bytes, 1000u);
  EXPECT_EQ(v.play_bytes, 1000u);
  EXPECT_EQ(v.loop_bytes, 1000u);
  EXPECT_GE(v.data, 0x80000000u);
  // Any of the bits 0x382000 keeps full level.
  for (uint32_t flag : {0x2000u, 0x80000u, 0x100000u, 0x200000u}) {
    // One flag at a time, to show that each bit is enough alone. Size 0 will do, because the gain
    // is settled at creation.
    EXPECT_FLOAT_EQ(VoiceOf(NewBuffer(flag, 0)).headroom_gain, 1.0f) << std::hex << flag;
  }
}

TEST_F(BufferHooksTest, PlayFlagsRestartResumeAndHold) {
  const uint32_t buffer = Constant(100);
  dsound::Voice& v = VoiceOf(buffer);
  // The buffer does not loop and advances one source frame per mixed frame, so the positions below
  // are exact counts: 30 after the first render, then 40 after the stop and resume.
  Play(buffer, 2);
  Render(30);
  EXPECT_EQ(v.position, 30.0);
  EXPECT_EQ(CallStdcall(sub_000FD765, {buffer}), 0u);
  Render(30);
  EXPECT_EQ(v.position, 30.0) << "a stopped buffer does not move";
  Play(buffer, 0);
  Render(10);
  EXPECT_EQ(v.position, 40.0) << "flags 0 resume where the buffer stopped";
  Play(buffer, 2);
  EXPECT_EQ(v.position, 0.0) << "flags 2 restart";
  // 200 frames outrun the 100 in the buffer, so the voice stops by itself and its position returns
  // to 0.
  Render(200);
  EXPECT_EQ(v.playing, 0);
  Play(buffer, 0);
  EXPECT_EQ(v.position, 0.0) << "after running to its end the buffer resumes from 0";

  Play(buffer, 4);
  EXPECT_EQ(v.held, 1);
  // A held buffer still reports itself as playing, although the mixer neither advances it nor adds
  // it to the output.
  EXPECT_EQ(Status(buffer), 1u);
  const auto out = Render(20);
  EXPECT_EQ(v.position, 0.0);
  for (float s : out) ASSERT_EQ(s, 0.0f) << "a held buffer is silent";
}

TEST_F(BufferHooksTest, StatusReadsPlayingAndLooping) {
  const uint32_t buffer = Constant(100);
  EXPECT_EQ(Status(buffer), 0u);
  Play(buffer, 1);
  // Bit 1 is playing and bit 4 is looping, so a looping buffer that plays reads 1 + 4 = 5.
  EXPECT_EQ(Status(buffer), 5u);
  EXPECT_EQ(CallStdcall(sub_000FD77D, {buffer, 0, 0, 0}), 0u);
  // Stopping leaves the voice's looping field set, yet the status reads 0: the looping bit is
  // reported only while the buffer plays.
  EXPECT_EQ(VoiceOf(buffer).looping, 1);
  EXPECT_EQ(Status(buffer), 0u);
}

TEST_F(BufferHooksTest, VolumeInHundredthsOfADecibel) {
  const uint32_t buffer = Constant(10);
  struct Case {
    int32_t volume;
    float gain;
  };
  // The gain is 10^(volume / 2000), so -600 gives 10^-0.3, about 0.501. From -10000 down it is
  // exactly 0, not the 0.00001 the formula would give; -9999 checks the last step before that cut.
  for (const Case& c : {Case{0, 1.0f}, Case{-600, 0.5011872f},
                        Case{-9999, static_cast<float>(std::pow(10.0, -9999 / 2000.0))},
                        Case{-10000, 0.0f}, Case{-20000, 0.0f}}) {
    EXPECT_EQ(CallStdcall(sub_000FD725, {buffer, static_cast<uint32_t>(c.volume)}), 0u);
    if (c.gain == 0.0f) {
      EXPECT_EQ(VoiceOf(buffer).volume_gain, 0.0f) << c.volume;
    } else {
      // The tolerance scales with the gain, because a fixed one could hide an error in the tiny
      // value for -9999.
      EXPECT_NEAR(VoiceOf(buffer).volume_gain, c.gain, c.gain * 1e-6) << c.volume;
    }
  }
}

TEST_F(BufferHooksTest, ObjectsWithoutAVoiceAreRefusedUntouched) {
  const uint32_t word = Alloc(4);
  guest::Write32(word, 0xDEAD);
  EXPECT_EQ(CallStdcall(sub_000FCCE1, {kNotAVoice}), 0x80004005u);
  EXPECT_EQ(CallStdcall(sub_000FE060, {kNotAVoice, 0, 16}), 0x80004005u);
  EXPECT_EQ(CallStdcall(sub_000FD741, {kNotAVoice, 0, 0, 2}), 0x80004005u);
  EXPECT_EQ(CallStdcall(sub_000FD765, {kNotAVoice}), 0x80004005u);
  EXPECT_EQ(CallStdcall(sub_000FD77D, {kNotAVoice, 0, 0, 0}), 0x80004005u);
  EXPECT_EQ(CallStdcall(sub_000FD7A1, {kNotAVoice, word}), 0x80004005u);
  EXPECT_EQ(CallStdcall(sub_000FD725, {kNotAVoice, 0}), 0x80004005u);
  // The status hook must leave the caller's word alone when it refuses the object.
  EXPECT_EQ(guest::Read32(word), 0xDEADu);
}

TEST_F(BufferHooksTest, SetBufferDataRewindsReplacesOrAllocates) {
  const uint32_t buffer = NewBuffer(0, 256);
  dsound::Voice& v = VoiceOf(buffer);
  const uint32_t own = v.data;
  Play(buffer, 1);

  // Same address and size: only a rewind and fresh regions.
  v.position = 7.5;
  // The regions are set to values that differ from a fresh buffer's, so the checks below prove
  // that the hook resets each one.
  v.play_start = 16;
  v.loop_start = 8;
  v.play_bytes = v.loop_bytes = 32;
  EXPECT_EQ(CallStdcall(sub_000FE060, {buffer, own, 256}), 0u);
  EXPECT_EQ(v.data, own);
  EXPECT_EQ(v.owned_data, own);
  EXPECT_EQ(v.position, 0.0);
  EXPECT_EQ(v.play_start, 0u);
  EXPECT_EQ(v.loop_start, 0u);
  EXPECT_EQ(v.play_bytes, 256u);
  EXPECT_EQ(v.loop_bytes, 256u);
  // The 256-byte request occupies a whole 0x1000-byte page, and that block is still allocated
  // after the call.
  EXPECT_EQ(mem::AllocationSize(own), 0x1000u);

  // Game memory: the runtime's block goes.
  const uint32_t game = Alloc(128);
  EXPECT_EQ(CallStdcall(sub_000FE060, {buffer, game, 128}), 0u);
  EXPECT_EQ(v.data, game);
  EXPECT_EQ(v.owned_data, 0u);
  EXPECT_EQ(v.data_bytes, 128u);
  EXPECT_EQ(v.play_bytes, 128u);
  // A size of 0 means the address is no longer allocated: the old block was freed when the buffer
  // moved to the game's memory.
  EXPECT_EQ(mem::AllocationSize(own), 0u);

  // Address 0 with a size: a new zeroed block of the runtime's own.
  EXPECT_EQ(CallStdcall(sub_000FE060, {buffer, 0, 512}), 0u);
  ASSERT_NE(v.data, 0u);
  EXPECT_EQ(v.owned_data, v.data);
  EXPECT_EQ(v.data_bytes, 512u);
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(guest::Read8(v.data + i), 0);
  // Playing and looping were set by the one Play call at the top, and all three changes of data
  // leave them as they were.
  EXPECT_EQ(v.playing, 1);
  EXPECT_EQ(v.looping, 1);
}

// Bytes the game points at outside its memory (a bank entry read past the
// bank's end gives such an address) are refused: the buffer drops what it
// had, plays silence instead of faulting the mixer, and the hook answers the
// general failure.
TEST_F(BufferHooksTest, DataThatIsNotGuestMemoryIsRefusedAndPlaysSilence) {
  constexpr uint32_t kNowhere = 0xD2BDA000;
  // The test means nothing if this address happens to be committed, so that is checked before the
  // hook sees it.
  ASSERT_FALSE(mem::IsCommitted(kNowhere));
  // The buffer holds a loud constant level and is played looping, so silence afterwards comes from
  // the dropped data and not from quiet samples or a buffer that ran out.
  const uint32_t buffer = Constant(4800);
  dsound::Voice& v = VoiceOf(buffer);
  Play(buffer, 1);
  EXPECT_EQ(CallStdcall(sub_000FE060, {buffer, kNowhere, 256}), 0x80004005u);
  EXPECT_EQ(v.data, 0u);
  EXPECT_EQ(v.data_bytes, 0u);
  for (float sample : Render(480)) ASSERT_EQ(sample, 0.0f);
}

TEST_F(BufferHooksTest, ReleaseFreesOnlyWhatTheRuntimeAllocated) {
  const uint32_t owning = NewBuffer(0, 4096);
  const uint32_t own = VoiceOf(owning).data;
  EXPECT_EQ(CallStdcall(sub_000FCCE1, {owning}), 0u);
  EXPECT_EQ(mem::AllocationSize(own), 0u);
  // Release frees the buffer object as well as its sample block.
  EXPECT_EQ(mem::AllocationSize(owning), 0u);
  EXPECT_EQ(CallStdcall(sub_000FD765, {owning}), 0x80004005u) << "the voice is gone";

  const uint32_t game = mem::AllocContiguous(4096, 0, 0xFFFFFFFF, 4);
  guest::Write32(game, 0x11223344);
  // Created with size 0 and then pointed at the game's block, so the voice uses memory that it
  // does not own.
  const uint32_t pointing = NewBuffer(0, 0);
  EXPECT_EQ(CallStdcall(sub_000FE060, {pointing, game, 4096}), 0u);
  EXPECT_EQ(CallStdcall(sub_000FCCE1, {pointing}), 0u);
  EXPECT_EQ(mem::AllocationSize(game), 0x1000u);
  // The block must survive with its contents, as the game may still use it after releasing the
  // buffer.
  EXPECT_EQ(guest::Read32(game), 0x11223344u);
}

// EffectsImage fields as the hook reads them.
class EffectsImageTest : public SoundTest {
 protected:
  // An image of `effects` entries whose segment j of effect i has size
  // 16 * (i + j), with counts A and B shifting the table.
  std::vector<uint8_t> Image(uint32_t effects, uint32_t a = 1, uint32_t b = 2) {
    // Each unit of A or B moves the count and the table by 4 bytes. With the defaults 1 and 2, k
    // is 12: the count is at 0x824, the next word at 0x828 and the first entry at 0x82C.
    const uint32_t k = 4 * (a + b);
    std::vector<uint8_t> bytes(0x820 + k + 32 * effects, 0);
    auto put = [&](uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    put(0x804, a);
    put(0x80C, b);
    put(0x818 + k, effects);
    put(0x81C + k, 0xC0FFEE);
    for (uint32_t i = 0; i < effects; ++i) {
      // An entry is four 8-byte pairs, and the size is the second word of each; the first stays 0.
      for (uint32_t j = 0; j < 4; ++j) put(0x820 + k + 32 * i + 8 * j + 4, 16 * (i + j));
    }
    return bytes;
  }
  // The size told to the hook is separate from the bytes written, so a test can cut the image
  // short while the rest still lies in memory behind it.
  uint32_t Describe(const std::vector<uint8_t>& bytes, uint32_t size) {
    const uint32_t image = Alloc(static_cast<uint32_t>(bytes.size()));
    guest::WriteBytes(image, bytes.data(), bytes.size());
    const uint32_t out = Alloc(4);
    EXPECT_EQ(CallStdcall(sub_000FD6E2, {0, image, size, 0, out}), 0u);
    return guest::Read32(out);
  }
};

TEST_F(EffectsImageTest, DescriptorHoldsAtMost64Effects) {
  const auto bytes = Image(200);
  const uint32_t d = Describe(bytes, static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(guest::Read32(d), 64u);
  EXPECT_EQ(guest::Read32(d + 4), 0xC0FFEEu);
  // Two header words and 64 entries of 32 bytes make 2056, which rounds up to 2064 in 16-byte
  // units.
  EXPECT_EQ(mem::AllocationSize(d), (2056u + 15) & ~15u);
  for (uint32_t i : {0u, 5u, 63u}) {
    for (uint32_t j = 0; j < 4; ++j) {
      const uint32_t pair = d + 8 + 32 * i + 8 * j;
      const uint32_t size = 16 * (i + j);
      EXPECT_EQ(guest::Read32(pair + 4), size);
      // Each segment gets its own block of at least 64 bytes. Effect 0, segment 0 has size 0 and
      // still gets 64; effect 5, segment 3 gets 16 * 8 = 128.
      EXPECT_EQ(mem::AllocationSize(guest::Read32(pair)), std::max(size, 64u));
    }
  }
}

TEST_F(EffectsImageTest, EmptyShortAndUnreachableImagesGiveNoEffects) {
  const auto none = Image(0);
  const uint32_t d = Describe(none, static_cast<uint32_t>(none.size()));
  EXPECT_EQ(guest::Read32(d), 0u);
  // Room for one entry remains even with no effects: 8 + 32 = 40 bytes.
  EXPECT_EQ(mem::AllocationSize(d), 48u) << "40 bytes, in 16-byte units";

  const auto many = Image(3);
  // The count's word ends at 0x828 here, beyond the 0x81C bytes announced.
  EXPECT_EQ(guest::Read32(Describe(many, 0x81C)), 0u) << "cut before the count's word ends";
  EXPECT_EQ(guest::Read32(Describe(many, 0)), 0u);

  const uint32_t out = Alloc(4);
  // The range runs past the top of the 32-bit address space. The hook still succeeds and hands out
  // an empty descriptor, and the refusal shows only in the log.
  EXPECT_EQ(CallStdcall(sub_000FD6E2, {0, 0xFFFFF000, 0x2000, 0, out}), 0u);
  EXPECT_EQ(guest::Read32(guest::Read32(out)), 0u);
  EXPECT_NE(harness::LogText().find("dsound effects image: guest range FFFFF000+2000"),
            std::string::npos);
}

TEST_F(EffectsImageTest, EffectsBeyondTheImageGetZeroSizes) {
  // With A and B at 0 the table starts at 0x820, so the size passed below ends 8 bytes into effect
  // 1's entry.
  auto bytes = Image(2, 0, 0);
  // Effect 1's entry is cut after its first pair.
  const uint32_t d = Describe(bytes, 0x820 + 32 + 8);
  // The count is still the image's 2; a cut entry loses sizes but is not dropped.
  EXPECT_EQ(guest::Read32(d), 2u);
  EXPECT_EQ(guest::Read32(d + 8 + 32 + 4), 16u);
  // The bytes in memory say 16 * (1 + 1) = 32 for this segment, but they lie past the announced
  // end and must not be used.
  EXPECT_EQ(guest::Read32(d + 8 + 32 + 8 + 4), 0u);
  EXPECT_EQ(mem::AllocationSize(guest::Read32(d + 8 + 32 + 8)), 64u);
}

}  // namespace
