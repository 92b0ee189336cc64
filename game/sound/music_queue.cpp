// The SoundRequestQueue: game code posts, the service thread drains. One
// lock guards the records and their count. A post that finds the queue full
// is dropped (and logged once) rather than blocking the game until the next
// vertical blank or writing over the count, which lies right after the
// records.
#include <atomic>
#include <mutex>

#include "game/sound/music.h"
#include "game/sound/sound_layer.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::sound;

namespace {

constexpr uint32_t kLastTrack = 23;
constexpr uint32_t kTrackBodies[] = {0xC200D, 0xC2014};
constexpr guest::JumpTable kTrackCases{"music track table 0xC2044", 0xC2044, kTrackBodies};

std::mutex g_queue_lock;
std::atomic<uint32_t> g_dropped_reports{0};

void Post(X86Context& ctx, uint32_t a, uint32_t track, uint32_t code) {
  ctx.esp -= kRecordSize;
  const uint32_t record = ctx.esp;
  guest::Write32(record, a);
  guest::Write32(record + 4, track);
  guest::Write32(record + 8, code);
  guest::Call(ctx, sub_000DCF70, {record});
  ctx.esp += kRecordSize;
}

}  // namespace

// (track) -> 1.
GUEST_FUNCTION(000C1FE0) {
  guest::Write32(kMusicLooping, 0);
  guest::Write32(kMusicWordA, 0);
  guest::Write32(kMusicWordB, 0);
  guest::Write32(kMusicTrack, guest::Arg(ctx, 0));
  sub_000C1FF8(ctx, base);
}

// (track) -> 1: tracks 0 to 23 are posted, looping or once as the image's
// table says.
GUEST_FUNCTION(000C1FF8) {
  const uint32_t track = guest::Arg(ctx, 0);
  if (track <= kLastTrack) {
    uint32_t code = 0;
    switch (kTrackCases.Case(track)) {
      case 0:
        guest::Write32(kMusicLooping, 1);
        code = 1;
        break;
      case 1:
        code = 0;
        break;
      default:
        kTrackCases.Trap(ctx, track);
    }
    Post(ctx, 0, track, code);
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C20B0) {
  Post(ctx, 0, 0, 2);
  ctx.eax = 1;
  guest::Return(ctx);
}

// (record).
GUEST_FUNCTION(000DCF70) {
  const uint32_t record = guest::Arg(ctx, 0);
  {
    std::lock_guard<std::mutex> lock(g_queue_lock);
    const uint32_t count = guest::Read32(kQueueCount);
    if (count < kQueueCapacity) {
      uint8_t bytes[kRecordSize];
      guest::ReadBytes(record, bytes, kRecordSize);
      guest::WriteBytes(kQueueRecords + kRecordSize * count, bytes, kRecordSize);
      guest::Write32(kQueueCount, count + 1);
    } else if (logx::FirstFew(g_dropped_reports, 1)) {
      logx::Write(logx::kError, "sound: music request queue full, request dropped");
    }
  }
  guest::Return(ctx);
}

// Takes the pending records out under the lock and carries them out in
// posting order without it.
GUEST_FUNCTION(000DD420) {
  uint8_t taken[kQueueCapacity * kRecordSize];
  uint32_t count = 0;
  {
    std::lock_guard<std::mutex> lock(g_queue_lock);
    count = guest::Read32(kQueueCount);
    if (count > kQueueCapacity) count = kQueueCapacity;
    guest::ReadBytes(kQueueRecords, taken, count * kRecordSize);
    guest::Write32(kQueueCount, 0);
  }
  ctx.esp -= kRecordSize;
  const uint32_t record = ctx.esp;
  for (uint32_t i = 0; i < count; ++i) {
    guest::WriteBytes(record, taken + i * kRecordSize, kRecordSize);
    const uint32_t code = guest::Read32(record + 8);
    if (guest::Read32(record) != 0) continue;  // starts and stops nothing
    if (code == 0 || code == 1) {
      guest::Call(ctx, sub_000DD0A0, {guest::Read32(kStreamFileName), record});
    } else if (code == 2) {
      guest::Call(ctx, sub_000DD3D0, {record});
    }
  }
  ctx.esp += kRecordSize;
  guest::Return(ctx);
}
