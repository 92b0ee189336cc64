// Buffer methods under synthetic ids (never reached by this title): cursors,
// locking, regions, 3D settings, rates and mix bins.
#include <algorithm>

#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/dsound/buffers.h"
#include "runtime/hle/dsound/voice_methods.h"

using namespace dsound;

namespace {

// The play and write cursors in bytes: the write cursor runs 256 frames (or
// four ADPCM blocks) ahead, wrapped into the play region.
void Cursors(Voice& v, const kernel::Args& a) {
  const uint64_t frame = static_cast<uint64_t>(v.position);
  const bool adpcm = v.format_tag == kTagAdpcm;
  // Dividing before multiplying drops the partial block, so an ADPCM cursor sits on a block start:
  // mono frame 130 lies in block 2, which gives byte 72.
  const uint32_t play =
      static_cast<uint32_t>(adpcm ? frame / kAdpcmFrames * UnitBytes(v) : frame * v.block_align);
  if (a[1]) guest::Write32(a[1], play);
  if (a[2]) {
    const uint32_t ahead = adpcm ? 4 * UnitBytes(v) : 256u * v.block_align;
    // An empty play region would divide by zero. The sum is 64-bit so it cannot overflow before
    // the modulo: play 72 plus 144 in a 180-byte region gives 36.
    guest::Write32(a[2], v.play_bytes == 0
                             ? 0
                             : static_cast<uint32_t>((uint64_t{play} + ahead) % v.play_bytes));
  }
}

// Lock: hands the game the data bytes from an offset, split in two where
// the region wraps.
uint32_t Lock(Voice& v, const kernel::Args& a) {
  const uint32_t total = v.data_bytes;
  // Must come before the modulo below, which would divide by zero.
  if (total == 0) return kNoVoice;
  const uint32_t wanted = (a[7] & 1) ? total : a[2];
  const uint32_t offset = a[1] % total;
  const uint32_t first = std::min(total - offset, wanted);
  guest::Write32(a[3], v.data + offset);
  guest::Write32(a[4], first);
  // The second part exists only when the request passes the end; otherwise its address and size
  // are both 0. With 1000 bytes, offset 900 and 300 wanted, the parts are 100 bytes at 900 and 200
  // at the start.
  if (a[5]) guest::Write32(a[5], total - offset < wanted ? v.data : 0);
  if (a[6]) guest::Write32(a[6], wanted - first);
  return kOk;
}

void Set3dBlock(Voice& v, const kernel::Args& a) {
  const uint32_t block = a[1];
  if (block == 0) return;
  v.position_3d = {guest::ReadF32(block + 4), guest::ReadF32(block + 8),
                   guest::ReadF32(block + 12)};
  v.min_distance = guest::ReadF32(block + 52);
  v.max_distance = guest::ReadF32(block + 56);
  v.mode_3d = guest::Read32(block + 60);
}

void SetCursor(Voice& v, const kernel::Args& a) {
  // Rounds down to a whole block or frame: byte 100 of stereo ADPCM, at 72 bytes a block, becomes
  // frame 64.
  v.position = v.format_tag == kTagAdpcm ? static_cast<double>(a[1] / UnitBytes(v) * kAdpcmFrames)
                                         : static_cast<double>(a[1] / v.block_align);
}

uint32_t SetLoopRegion(Voice& v, const kernel::Args& a) {
  const uint32_t p = v.play_bytes;
  // The first test keeps p - a[1] from wrapping. In a 1000-byte region, start 600 with length 500
  // is refused and the old loop stays, while length 0 takes the remaining 400.
  if (a[1] > p || p - a[1] < a[2]) return kInvalidLoop;
  v.loop_start = a[1];
  v.loop_bytes = a[2] ? a[2] : p - a[1];
  return kOk;
}

void SetPlayRegion(Voice& v, const kernel::Args& a) {
  const uint32_t start = a[1];
  // A small value within the current data is an offset into it; anything else is handed to
  // SetBufferData.
  if (v.data_bytes != 0 && start <= 0xFFFF && start <= v.data_bytes) {
    v.play_start = start;
    v.play_bytes = v.loop_bytes = a[2] ? a[2] : v.data_bytes - start;
    // Loop offsets count from play_start, so a new region also resets the loop to cover all of it.
    v.loop_start = 0;
    v.position = 0;
    ResetDecodeCache(v);
  } else {
    SetBufferData(v, a[1], a[2]);
  }
}

void SetRolloff(Voice& v, const kernel::Args& a) {
  v.rolloff_curve.clear();
  if (a[1] == 0) return;
  const uint32_t count = std::min(a[2], kMaxRolloffPoints);
  for (uint32_t i = 0; i < count; ++i) v.rolloff_curve.push_back(guest::ReadF32(a[1] + 4 * i));
}

}  // namespace

// For bodies that return their own status, where SOUND_BUFFER_METHOD takes setters that return
// nothing.
#define SOUND_BUFFER_STATUS(ID, WORDS, BODY)                                              \
  SOUND_SYNTHETIC_HOOK(ID) {                                                              \
    const kernel::Args a(ctx);                                                            \
    Finish(ctx, WORDS, OnBuffer(a[0], [&](Voice& v) -> uint32_t { return BODY(v, a); })); \
  }

SOUND_BUFFER_METHOD(FFFF002B, 3, Cursors)
SOUND_BUFFER_STATUS(FFFF002C, 8, Lock)
SOUND_BUFFER_METHOD(FFFF002D, 3, Set3dBlock)
SOUND_BUFFER_METHOD(FFFF002E, 2, SetCursor)
SOUND_BUFFER_METHOD(FFFF0030, 2, SetFormat)
SOUND_BUFFER_METHOD(FFFF0031, 2, SetFrequency)
SOUND_BUFFER_METHOD(FFFF0032, 2, SetHeadroom)
SOUND_BUFFER_STATUS(FFFF0034, 3, SetLoopRegion)
SOUND_BUFFER_METHOD(FFFF0035, 3, SetMaxDistance)
SOUND_BUFFER_METHOD(FFFF0036, 3, SetMinDistance)
SOUND_BUFFER_METHOD(FFFF0037, 2, SetBinVolumes)
SOUND_BUFFER_METHOD(FFFF0038, 2, SetBins)
SOUND_BUFFER_METHOD(FFFF003A, 3, SetPlayRegion)
SOUND_BUFFER_METHOD(FFFF003B, 5, SetPosition3d)
SOUND_BUFFER_METHOD(FFFF003C, 4, SetRolloff)
SOUND_BUFFER_METHOD(FFFF002F, 2, CheckOnly)
SOUND_BUFFER_METHOD(FFFF0039, 2, CheckOnly)
SOUND_BUFFER_METHOD(FFFF0033, 3, CheckOnly)
SOUND_BUFFER_METHOD(FFFF003D, 5, CheckOnly)
SOUND_BUFFER_METHOD(FFFF003E, 5, CheckOnly)
