/*
 * Builds guest wave format records for PCM and ADPCM. Each hook works out the block size and byte
 * rate from its stdcall arguments, then passes them to one shared writer. The offsets used there
 * must agree with those ReadFormat reads.
 */
#include "runtime/hle/dsound/wave_formats.h"

#include "runtime/cpu/guest_call.h"
#include "runtime/hle/dsound/voice.h"

namespace {

void Write(uint32_t record, uint16_t tag, uint32_t channels, uint32_t rate, uint32_t block,
           uint32_t bytes_per_second, uint16_t bits, uint16_t extra, uint16_t frames) {
  guest::Write16(record, tag);
  guest::Write16(record + 2, static_cast<uint16_t>(channels));
  guest::Write32(record + 4, rate);
  guest::Write32(record + 8, bytes_per_second);
  guest::Write16(record + 12, static_cast<uint16_t>(block));
  guest::Write16(record + 14, bits);
  guest::Write16(record + 16, extra);
  guest::Write16(record + 18, frames);
}

}  // namespace

GUEST_FUNCTION(000FCD42) {
  const uint32_t channels = guest::Arg(ctx, 0), rate = guest::Arg(ctx, 1);
  const uint32_t bits = guest::Arg(ctx, 2), record = guest::Arg(ctx, 3);
  // Stereo at 16 bits gives 4 bytes a frame, so 44100 Hz makes 176400 bytes per second.
  const uint32_t block = channels * bits / 8;
  Write(record, dsound::kTagPcm, channels, rate, block, rate * block, static_cast<uint16_t>(bits),
        0, 0);
  guest::Return(ctx, 16);
}

GUEST_FUNCTION(000FCD47) {
  const uint32_t channels = guest::Arg(ctx, 0), rate = guest::Arg(ctx, 1);
  const uint32_t record = guest::Arg(ctx, 2);
  const uint32_t block = dsound::kAdpcmBytesPerChannel * channels;
  // The product is widened because it can pass 32 bits before the division. Stereo at 48000 Hz
  // gives 48000 * 72 / 64 = 54000.
  const uint32_t bytes_per_second =
      static_cast<uint32_t>(static_cast<uint64_t>(rate) * block / dsound::kAdpcmFrames);
  Write(record, dsound::kTagAdpcm, channels, rate, block, bytes_per_second, 4, 2,
        static_cast<uint16_t>(dsound::kAdpcmFrames));
  guest::Return(ctx, 12);
}
