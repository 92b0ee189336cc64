// Begin recording, the two playbacks and the return to live: the routines
// that move the objects between the live state and the records.
#include "game/pads/pause.h"
#include "game/slot_data/slot_data.h"
#include "runtime/cpu/guest_call.h"

using namespace slot_data;

namespace {

constexpr int32_t kLastFrame = static_cast<int32_t>(kPadWords) - 1;

// The ring record n snapshots back from the newest; an empty one gives way
// to the next lower record, and record 0 is taken as it is.
uint32_t RingRecord(int32_t n) {
  const int32_t slot = static_cast<int32_t>(guest::Read32(kState + state::kRingSlot));
  const int32_t back = static_cast<int32_t>(static_cast<uint32_t>(n) % kRingRecords) + 1;
  int32_t r = ((slot - back) % 3 + 3) % 3;
  while (r > 0 && Empty(static_cast<uint32_t>(r))) --r;
  return static_cast<uint32_t>(r);
}

void PlayBack(X86Context& ctx, int32_t n) {
  int32_t frame;
  if (n < 0) {
    frame = static_cast<int32_t>(guest::Call(ctx, sub_0005AF30, {kStartRecord, 0}));
  } else {
    frame = static_cast<int32_t>(guest::Call(ctx, sub_0005AF30, {RingRecord(n), 0})) + 1;
    if (const uint32_t owner = Owner())
      guest::Write32(owner + kOwnerCounter, guest::Read32(owner + kOwnerCounter) - 1);
  }
  if (frame < 0) frame = kLastFrame;
  guest::Write32(kState + state::kFrameIndex, static_cast<uint32_t>(frame));
  guest::Call(ctx, sub_0007AA50, {0});
}

}  // namespace

// (): state 2, counters cleared, records prepared and record 3 taken at
// frame 0.
GUEST_FUNCTION(0005C1F0) {
  guest::Write32(kState + state::kModule, kBeginRecording);
  guest::Fill(kState + state::kRingSlot, 0, state::kRecordingCleared - state::kRingSlot);
  guest::Call(ctx, sub_0005BC10, {0});
  guest::Call(ctx, sub_0005B5F0, {kStartRecord, guest::Read32(kState + state::kFrameIndex), 0, 0});
  guest::Return(ctx);
}

// (n): keeps the live state in record 4, then plays back from the ring
// record n snapshots back, or from record 3 for a negative n.
GUEST_FUNCTION(0005C280) {
  guest::Write32(kState + state::kModule, kPlayback);
  guest::Call(ctx, sub_0005B5F0, {kLiveRecord, guest::Read32(kState + state::kFrameIndex), 0, 0});
  PlayBack(ctx, static_cast<int32_t>(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

// (n): as above; record 4 keeps the live state of the first playback.
GUEST_FUNCTION(0005C330) {
  guest::Write32(kState + state::kModule, kPlayback);
  PlayBack(ctx, static_cast<int32_t>(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

// (): state 0 and the live state back from record 4.
GUEST_FUNCTION(0005C3D0) {
  guest::Write32(kState + state::kModule, kIdle);
  guest::Write32(kState + state::kFrameIndex, guest::Call(ctx, sub_0005B8A0, {kLiveRecord, 0}));
  guest::Call(ctx, sub_0007AA50, {0});
  guest::Return(ctx);
}
