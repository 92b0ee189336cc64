// Playing a movie frame by frame: the decode step that keeps one frame and
// the sound slots filled, the time check against the sound clock, the copy
// of a due frame into an overlay texture and its showing, pause and resume.
// The movie's time starts when its first frame is shown, and the sound
// starts with it.
#include <cstring>

#include "game/movies/movies.h"
#include "game/render_device/locals.h"
#include "game/sound/sound_layer.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/d3d8/overlay.h"
#include "runtime/hle/d3d8/texture_standins.h"

using namespace game::movies;
using game::render_device::Locals;

namespace {

// Each showing pass in 000C4CC0 asks 000C4EA0 whether the waiting frame is due, has 000C4EF0 copy
// it, shows it, and only then runs 000C4F60 to decode the next frame over the same pixels. One
// decoded frame waits at a time, its time stamp kept in the player object that the routines share.
// A pause is marked twice: the flag stops the showing and the play state stops the decoding. The
// movie must be open first, since the routines use the decoder, stream and pixel address that
// opening stores.
constexpr uint32_t kPacketBytes = 24;
constexpr uint32_t kForgottenSlots = 16;
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 480;

void Done(X86Context& ctx, uint32_t result, uint32_t popped = 0) {
  ctx.eax = result;
  guest::Return(ctx, popped);
}

uint32_t SlotStatus(uint32_t k) {
  return kPlayer + player::kSlotStatus + 4 * k;
}

// The first audio slot the stream no longer holds; when all are queued, the
// first 16 are forgotten and slot 0 is taken.
uint32_t FreeSlot() {
  // Anything but the pending code frees a slot, so zero, a success code and a failure code all
  // count as done.
  for (uint32_t k = 0; k < kAudioSlots; ++k) {
    if (guest::Read32(SlotStatus(k)) != kSlotPending) return k;
  }
  // Slots 1 to 15 then count as free for the next calls too.
  for (uint32_t k = 0; k < kForgottenSlots; ++k) guest::Write32(SlotStatus(k), 0);
  return 0;
}

// Completed, status and time are guest addresses for results, not values; 0 is passed for a result
// that is not wanted.
void WritePacket(uint32_t at, uint32_t buffer, uint32_t size, uint32_t completed, uint32_t status,
                 uint32_t time) {
  const uint32_t words[6] = {buffer, size, completed, status, 0, time};
  for (uint32_t i = 0; i < 6; ++i) guest::Write32(at + 4 * i, words[i]);
}

void StreamPause(X86Context& ctx, uint32_t pause) {
  game::sound::CallSound(ctx, sound_library::kStreamPause, {Field(player::kStream), pause});
}

}  // namespace

// The decoder is offered the video packet until a frame arrives, then 0 in its place, so further
// passes fetch sound only and leave the waiting frame alone. A pending answer ends the step with
// 0; the end code or a failure marks decoding as ended and gives 1.
GUEST_FUNCTION(000C4F60) {
  if (Field(player::kPlayState) == kPausedState) return Done(ctx, 0);
  const uint32_t decoder = Field(player::kDecoder), stream = Field(player::kStream);
  // For example, 640 by 480 at 16 bits gives 614400 bytes.
  const uint32_t frame_bytes =
      Field(player::kWidth) * Field(player::kHeight) * Field(player::kBitsPerPixel) / 8;
  uint32_t r;
  {
    // Two packets, the completed sizes, the video's status and time stamp.
    Locals locals(ctx, 3 * kPacketBytes + 24);
    const uint32_t video = locals.at(0), audio = locals.at(kPacketBytes),
                   submit = locals.at(2 * kPacketBytes);
    const uint32_t video_done = locals.at(3 * kPacketBytes), audio_done = video_done + 4,
                   video_status = video_done + 8, video_time = video_done + 16;
    bool produced = false;
    do {
      const uint32_t k = FreeSlot();
      // The 64 slots of 8192 bytes fill the 0x80000-byte buffer exactly; slot 3 starts at byte
      // 24576.
      const uint32_t slot_buffer = Field(player::kAudioBuffer) + kAudioSlotBytes * k;
      guest::Write32(video_done, 0);
      guest::Write32(audio_done, 0);
      guest::Write64(video_time, 0);
      WritePacket(video, Field(player::kDecodePixels), frame_bytes, video_done, video_status,
                  video_time);
      WritePacket(audio, slot_buffer, kAudioSlotBytes, audio_done, SlotStatus(k), 0);
      r = Method(ctx, decoder, method::kDecode, {decoder, produced ? 0 : video, audio});
      if (r == kDecodeEnd) Method(ctx, stream, method::kDiscontinuity, {stream});
      // The size is compared as signed, so zero or a negative size submits nothing. The stream
      // gets the decoded byte count, not the slot size, and the slot's own status word, which
      // keeps the slot taken while it reads pending.
      if (const uint32_t bytes = guest::Read32(audio_done); static_cast<int32_t>(bytes) > 0) {
        WritePacket(submit, slot_buffer, bytes, 0, SlotStatus(k), 0);
        Method(ctx, stream, method::kSubmit, {stream, submit, 0});
      }
      if (static_cast<int32_t>(guest::Read32(video_done)) > 0) {
        SetField64(player::kFrameTime, guest::Read64(video_time));
        produced = true;
      }
    } while (r == kDecodeMore);
  }
  if (r == kSlotPending) return Done(ctx, 0);
  SetField(player::kPlayState, kDecodingEnded);
  Done(ctx, 1);
}

GUEST_FUNCTION(000C4EA0) {
  game::sound::CallSound(ctx, sound_library::kWork, {});
  // The difference is signed, so a start time ahead of the clock counts as not yet due. With a
  // start of 5000000 and a frame time of 400000, the frame is due from clock 5400000 on.
  const int64_t since_start = static_cast<int64_t>(SoundClock(ctx) - Field64(player::kStartTime));
  Done(ctx, since_start >= static_cast<int64_t>(Field64(player::kFrameTime)) ? 1 : 0);
}

GUEST_FUNCTION(000C4EF0) {
  const uint32_t texture = guest::Arg(ctx, 0);
  {
    Locals locked(ctx, 8);
    guest::Write64(locked.at(), 0);
    guest::Call(ctx, sub_000F0170, {texture, 0, locked.at(), 0, 0}, {},
                guest::Convention::kStdcall);
    const uint32_t pitch = guest::Read32(locked.at()), to = guest::Read32(locked.at() + 4);
    const uint32_t from = Field(player::kDecodePixels);
    // The overlay's pitch measures both sides, so the rows line up only while the decode texture
    // has the same pitch. The 64-bit product keeps a large pitch from wrapping before the range
    // checks.
    const uint64_t bytes = uint64_t{pitch} * Field(player::kHeight);
    if (to != 0 && from != 0 && guest::CheckRange(to, bytes, "movie: overlay texture") &&
        guest::CheckRange(from, bytes, "movie: decoded frame")) {
      std::memmove(guest::Host(to), guest::Host(from), bytes);
    }
  }
  if (Field(player::kStartPending) != 0) {
    SetField(player::kStartPending, 0);
    StreamPause(ctx, 0);
    SetField64(player::kStartTime, SoundClock(ctx));
  }
  Done(ctx, 0, 4);
}

GUEST_FUNCTION(000C4CC0) {
  if (guest::Read8(kPlayerFlags) & kFlagPaused) return Done(ctx, 2);
  if (OnPlayer(ctx, sub_000C4EA0) == 0) return Done(ctx, 2);
  const uint32_t index = guest::Read32(kNextOverlay) & 1;
  OnPlayer(ctx, sub_000C4EF0, {guest::Read32(kOverlayTextures + 4 * index)});
  {
    Locals rects(ctx, 32);
    const uint32_t source = rects.at(0), destination = rects.at(16);
    const uint32_t words[8] = {0, 0, Field(player::kWidth), Field(player::kHeight),
                               0, 0, kScreenWidth,          kScreenHeight};
    for (uint32_t i = 0; i < 8; ++i) guest::Write32(source + 4 * i, words[i]);
    guest::Call(ctx, sub_000F01A0,
                {guest::Read32(kOverlaySurfaces + 4 * index), source, destination, 0, 0}, {},
                guest::Convention::kStdcall);
  }
  guest::Write32(kNextOverlay, index ^ 1);
  if (OnPlayer(ctx, sub_000C4F60) == 1) {
    // A looping movie that reopens keeps its flags. Otherwise the whole word becomes the ended
    // flag, which also drops the loop flag.
    if (!(guest::Read8(kPlayerFlags) & kFlagLoop) || guest::Call(ctx, sub_000C4C80) == 0) {
      guest::Write32(kPlayerFlags, kFlagEnded);
    }
  }
  Done(ctx, 1);
}

GUEST_FUNCTION(000C4AD0) {
  guest::Write8(kPlayerFlags, guest::Read8(kPlayerFlags) | kFlagPaused);
  StreamPause(ctx, 1);
  SetField64(player::kPauseTime, SoundClock(ctx));
  SetField(player::kPlayState, kPausedState);
  guest::Return(ctx);
}

GUEST_FUNCTION(000C4AF0) {
  // The mask clears 0x80 and 0x10, so resuming removes the ended mark as well, while the loop flag
  // 0x04 stays.
  guest::Write8(kPlayerFlags, guest::Read8(kPlayerFlags) & 0x6F);
  if (Field(player::kPlayState) == kPausedState) {
    StreamPause(ctx, 0);
    if (const uint64_t paused_at = Field64(player::kPauseTime)) {
      // The start moves on by the length of the pause. Started at 1000, paused at 5000 and resumed
      // at 8000, it becomes 4000, so the elapsed time is still 4000.
      SetField64(player::kStartTime, Field64(player::kStartTime) + SoundClock(ctx) - paused_at);
      SetField64(player::kPauseTime, 0);
    }
    SetField(player::kPlayState, kPlaying);
  }
  guest::Return(ctx);
}
