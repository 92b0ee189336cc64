// The NodeMotionPlayer block: creation with its channels, the skeleton
// preset, freeing, bank installation and the pending mirror toggle.
#include "game/heap/game_heap.h"
#include "game/model/motion/motion.h"
#include "runtime/cpu/guest_call.h"

using namespace game::motion;
namespace model = game::model;

namespace {

// Rounding up to 16 keeps the channel array aligned relative to the block start. With 2 tracks and
// 3 slots, 128 + 12 + 15 = 155 is cut to 144, leaving a 4-byte gap after the slot table.
uint32_t ChannelOffset(int32_t tracks, int32_t slots) {
  return (64u * static_cast<uint32_t>(tracks) + 4u * static_cast<uint32_t>(slots) + 15u) & ~15u;
}

// `last` is inclusive, and `flags` replaces the whole channel flag word. Its top byte carries the
// group bits that InGroup compares with a grouped track's flags.
struct Preset {
  int32_t first, last;
  uint32_t flags;
};
// Channel flags of the 90-channel skeleton: root, hips, then the groups of
// the body and the two halves that tracks may play apart.
constexpr Preset kSkeleton[] = {{0, 0, 0x010044C1},
                                {1, 1, 0x01002140},
                                {2, 20, 0x010004C0},
                                {60, 74, 0x020004C0},
                                {75, 89, 0x040004C0}};

}  // namespace

// Creation refuses what the block could not hold: no tracks, a negative slot
// count, or a heap without room; each gives 0 with nothing taken.
GUEST_FUNCTION(00073D30) {
  const uint32_t inst = guest::Arg(ctx, 0);
  const int32_t tracks = static_cast<int32_t>(guest::Arg(ctx, 1));
  const int32_t slots = static_cast<int32_t>(guest::Arg(ctx, 2));
  // An instance without a node map has no channels.
  const uint32_t map = Word(inst + model::kInstanceNodeMap);
  // The channel count is the signed 16-bit value at the start of the node map, not the instance's
  // node count.
  const int32_t n = map != 0 ? Half(map) : 0;
  ctx.eax = 0;
  // The 0xFFFF limits, with n at most 32767, keep the block size far below 32 bits, so the size
  // sum cannot wrap.
  if (Signed(inst + model::kInstanceNodeCount) <= 0 || tracks < 1 || slots < 0 || n < 0 ||
      tracks > 0xFFFF || slots > 0xFFFF) {
    return guest::Return(ctx);
  }
  const uint32_t channels_at = ChannelOffset(tracks, slots);
  const uint32_t block =
      guest::Call(ctx, sub_00079FF0,
                  {game::heap::kGameHeap, channels_at + kChannelSize * static_cast<uint32_t>(n)});
  if (block == 0) return guest::Return(ctx);
  const uint32_t slot_table = block + kTrackSize * static_cast<uint32_t>(tracks);
  for (int32_t i = 0; i < tracks; ++i) {
    const uint32_t t = block + kTrackSize * static_cast<uint32_t>(i);
    guest::Write32(t + kTrackFlags, kEndReached);
    // Tracks of one player share a single channel array and slot table; what they keep apart is
    // their flags, times and motion.
    guest::Write32(t + kTrackChannels, block + channels_at);
    guest::Write32(t + kTrackNodes, Word(inst + model::kInstanceNodes));
    guest::Write32(t + kTrackTime, 0);
    guest::Write32(t + kTrackStep, kFirstStep);
    for (uint32_t f : {kTrackMotion, kTrackMotionId, kTrackRemap, kTrackMirrorRemap}) {
      guest::Write32(t + f, 0);
    }
    guest::Write32(t + kTrackChannelCount, static_cast<uint32_t>(n));
    // This stores an address inside the instance, not a copy of the value there.
    guest::Write32(t + kTrackOffset, inst + model::kInstanceOffset);
    guest::Write32(t + kTrackSlots, slot_table);
    guest::Write32(t + kTrackSlotCount, static_cast<uint32_t>(slots));
    guest::Write32(t + kTrackInstance, inst);
  }
  for (int32_t s = 0; s < slots; ++s) guest::Write32(slot_table + 4 * static_cast<uint32_t>(s), 0);
  // Both calls read the channel count and array through track 0, so the tracks must be filled in
  // first. The preset has to come second, because the initialisation overwrites every channel's
  // flags.
  guest::Call(ctx, sub_00073620, {block, 0});
  guest::Call(ctx, sub_00072CE0, {}, {.eax = block});
  ctx.eax = block;
  guest::Return(ctx);
}

GUEST_FUNCTION(00073620) {
  const uint32_t track = guest::Arg(ctx, 0);
  const int32_t n = Signed(track + kTrackChannelCount);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t ch = Channel(track, i);
    guest::Write32(ch + kChannelFlags, kChannelInitial);
    guest::Write32(ch + kChannelNode, 0);
    const uint32_t node = NodeOf(track, i);
    // A node without a scene leaves the channel's node at 0, which makes HoldUndriven pass over
    // it.
    if (Word(node + model::kModelNodeScene) == 0) continue;
    guest::Write32(ch + kChannelNode, node);
    for (uint32_t j = 0; j < kSubCount; ++j) {
      const uint32_t s = SubChannel(ch, j);
      for (uint32_t f : {kSubFlags, kSubCache, kSubLastTime, kSubCurve, kSubFunction}) {
        guest::Write32(s + f, 0);
      }
      CopyQuad(s + kSubValue, kPose + 16 * j);
      // Until binding points the sub-channel at its node, the destination is a scratch record
      // shared by sub-channel j of the other channels.
      guest::Write32(s + kSubDestination, kScratch + 16 * j);
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00072CE0) {
  const uint32_t track = ctx.eax;
  // With fewer than 90 channels the remap tables stay 0, and Remapped then returns each channel
  // number unchanged.
  if (Signed(track + kTrackChannelCount) >= kSkeletonChannels) {
    guest::Write32(track + kTrackRemap, kSkeletonRemap);
    guest::Write32(track + kTrackMirrorRemap, kSkeletonMirrorRemap);
    for (const Preset& p : kSkeleton) {
      // The flags are the channel's first word, so no field offset is added. Channels 21 to 59 lie
      // in no range and keep kChannelInitial.
      for (int32_t i = p.first; i <= p.last; ++i) guest::Write32(Channel(track, i), p.flags);
    }
    // Binding divides by these factors: channel 0's flags include a kScaleY bit, which uses factor
    // B, and channel 1's a kScaleZ bit, which uses factor A. A factor of 1 leaves the position
    // unchanged.
    guest::WriteF32(Channel(track, 0) + kChannelFactorB, 1.0f);
    guest::WriteF32(Channel(track, 1) + kChannelFactorA, 1.0f);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00072C70) {
  const uint32_t block = guest::Arg(ctx, 0);
  // Tracks, slot table and channels are one block, so a single call releases them; installed banks
  // are not freed here.
  if (block != 0) guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
  guest::Return(ctx);
}

// A negative slot writes nothing, as one at or past the count does.
GUEST_FUNCTION(00072C90) {
  const uint32_t track = guest::Arg(ctx, 0);
  const int32_t tracks = static_cast<int32_t>(guest::Arg(ctx, 1));
  const int32_t slot = static_cast<int32_t>(guest::Arg(ctx, 2));
  const uint32_t bank = guest::Arg(ctx, 3);
  // Only the first track's slot count is tested, so the tracks that follow must have at least as
  // many slots.
  if (slot >= 0 && slot < Signed(track + kTrackSlotCount)) {
    for (int32_t i = 0; i < tracks; ++i) {
      const uint32_t t = track + kTrackSize * static_cast<uint32_t>(i);
      // Only the bank's address is stored. A 0 empties the slot, and FindSlot skips it.
      guest::Write32(Word(t + kTrackSlots) + 4 * static_cast<uint32_t>(slot), bank);
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00072CC0) {
  const uint32_t track = guest::Arg(ctx, 0);
  const uint32_t f = Word(track + kTrackFlags);
  ctx.eax = 0;
  if (f & kMirrorPending) {
    // Clearing the request makes each one act once: flags 0x202 become 0x006, and another call
    // then returns 0.
    guest::Write32(track + kTrackFlags, (f & ~kMirrorPending) ^ kMirrored);
    ctx.eax = 1;
  }
  guest::Return(ctx);
}
