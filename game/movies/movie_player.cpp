// The media player object: construction, preparation, opening a movie (the
// decoder, the decode texture, the stream and the two overlay textures),
// closing it, and the status queries.
#include "game/files/files.h"
#include "game/movies/movies.h"
#include "game/render_device/locals.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/exit_list.h"
#include "runtime/hle/crt/heap.h"
#include "runtime/hle/d3d8/overlay.h"
#include "runtime/hle/d3d8/texture_standins.h"

using namespace game::movies;
using game::render_device::Locals;

namespace game::movies {

// Builds and tears down the state that the frame routines run on, all of it in one object at a
// fixed address and a few globals beside it. 000C4AA0 must come before 000C4B30, because it
// supplies the sound object and audio buffer; 000C4B30 then has 000C51F0 set up the decoder and
// stream and adds the overlay textures itself. Release has two depths: 000C4E30 drops what belongs
// to one movie, and 000C51A0 also gives up what preparation supplied. The first byte of the stored
// name tells whether a movie is open, and the status queries test it before the flags.
uint32_t Method(X86Context& ctx, uint32_t object, uint32_t slot,
                std::initializer_list<uint32_t> args) {
  const uint32_t target = guest::Read32(guest::Read32(object) + slot);
  return guest::CallAddress(ctx, target, args, {}, guest::Convention::kStdcall);
}

// The result is what the routine leaves in eax; its stack arguments are popped by the routine, so
// the argument count must match what it pops.
uint32_t OnPlayer(X86Context& ctx, X86Function routine, std::initializer_list<uint32_t> args) {
  return guest::Call(ctx, routine, args, {.ecx = kPlayer}, guest::Convention::kStdcall);
}

// The reading is zeroed first, so a call that writes nothing gives 0. The sound object must
// already be stored, which preparation does.
uint64_t SoundClock(X86Context& ctx) {
  Locals now(ctx, 8);
  guest::Write64(now.at(), 0);
  game::sound::CallSound(ctx, sound_library::kClock, {Field(player::kSoundObject), now.at()});
  return guest::Read64(now.at());
}

}  // namespace game::movies

namespace {

constexpr uint32_t kFormatYuy2 = 0x24, kResourceTexture = 3;

// The second argument is the number of stack bytes to pop: 4 for each stack argument of an object
// routine, 0 for cdecl ones.
void Done(X86Context& ctx, uint32_t result, uint32_t popped = 0) {
  ctx.eax = result;
  guest::Return(ctx, popped);
}

uint32_t Stdcall(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args) {
  return guest::Call(ctx, fn, args, {}, guest::Convention::kStdcall);
}

// The decode texture and both overlay textures come from here with the same size and format, which
// the plain byte copy of a frame relies on. The video description must have filled width and
// height before.
uint32_t CreateTexture(X86Context& ctx, uint32_t levels) {
  return Stdcall(
      ctx, sub_000F0060,
      {Field(player::kWidth), Field(player::kHeight), 1, levels, 0, kFormatYuy2, kResourceTexture});
}

void Release(X86Context& ctx, uint32_t resource) {
  Stdcall(ctx, sub_000ED040, {resource});
}

void StreamPause(X86Context& ctx, uint32_t pause) {
  game::sound::CallSound(ctx, sound_library::kStreamPause, {Field(player::kStream), pause});
}

// Releases the two overlay textures and their surfaces, skipping empty
// words.
void ReleaseOverlayTextures(X86Context& ctx) {
  for (uint32_t word :
       {kOverlayTextures, kOverlayTextures + 4, kOverlaySurfaces, kOverlaySurfaces + 4}) {
    if (const uint32_t resource = guest::Read32(word)) {
      Release(ctx, resource);
      // Clearing the word makes a second run harmless: it finds nothing left to release.
      guest::Write32(word, 0);
    }
  }
}

// Copies up to and including the terminator. A longer name is cut: with 256 bytes, 255 characters
// stay and the last byte becomes 0. The size must be at least 1, since the last byte is written at
// size minus 1.
void CopyName(uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint8_t c = guest::Read8(from + i);
    guest::Write8(to + i, c);
    if (c == 0) return;
  }
  guest::Write8(to + bytes - 1, 0);
}

}  // namespace

GUEST_FUNCTION(000C4DA0) {
  for (uint32_t offset : {player::kDecoder, player::kSoundObject, player::kStream,
                          player::kAudioBuffer, player::kPlayState}) {
    guest::Write32(ctx.ecx + offset, 0);
  }
  Done(ctx, ctx.ecx);
}

GUEST_FUNCTION(000C5320) {
  guest::Call(ctx, sub_000C51A0, {}, {.ecx = ctx.ecx});
  Done(ctx, 0);
}

GUEST_FUNCTION(000EAA60) {
  guest::Call(ctx, sub_000C4DA0, {}, {.ecx = kPlayer});
  // Hands over the address of the exit routine 000EAA90, which releases the player through
  // 000C5320.
  guest::Call(ctx, sub_000E40CF, {0xEAA90});
  guest::Return(ctx);
}

GUEST_FUNCTION(000EAA90) {
  guest::Call(ctx, sub_000C5320, {}, {.ecx = kPlayer});
  guest::Return(ctx);
}

// Needed again after a full release, which gives the buffer back and clears the sound object. Each
// run allocates a new audio buffer, so it should be paired with one release. It also clears the
// flags, so a loop request has to come after it.
GUEST_FUNCTION(000C4AA0) {
  const uint32_t sound_object = guest::Call(ctx, sub_000C1720);
  OnPlayer(ctx, sub_000C4DC0, {guest::Read32(kDeviceWord), sound_object});
  guest::Write8(kPlayerFlags, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(000C4DC0) {
  const uint32_t self = ctx.ecx;
  guest::Write32(self + player::kDevice, guest::Arg(ctx, 0));
  guest::Write32(self + player::kSoundObject, guest::Arg(ctx, 1));
  guest::Write32(self + player::kAudioBuffer, guest::Call(ctx, sub_000E40E1, {kAudioBufferBytes}));
  // Zero is not the pending code, so all 64 slots start out free.
  for (uint32_t k = 0; k < kAudioSlots; ++k) guest::Write32(self + player::kSlotStatus + 4 * k, 0);
  guest::Write8(self + player::kName, 0);
  Done(ctx, 0, 8);
}

GUEST_FUNCTION(000C4B30) {
  const uint32_t name = guest::Arg(ctx, 0);
  int32_t set_up;
  {
    Locals path(ctx, player::kNameBytes);
    // The path routine is given this local copy, so the caller's string is left as it was.
    CopyName(path.at(), name, player::kNameBytes);
    guest::Call(ctx, sub_00034A20, {path.at()});
    set_up = static_cast<int32_t>(OnPlayer(ctx, sub_000C51F0, {path.at()}));
  }
  if (set_up < 0) {
    OnPlayer(ctx, sub_000C51A0);
    return Done(ctx, 0);
  }
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t texture = CreateTexture(ctx, 1);
    guest::Write32(kOverlayTextures + 4 * k, texture);
    // The decoder and stream stay open on this way out, and a first texture may exist; 000C4C00
    // releases them all, as the playback task does after a failed open.
    if (texture == 0) return Done(ctx, 0);
    guest::Write32(kOverlaySurfaces + 4 * k, Stdcall(ctx, sub_000F0120, {texture, 0}));
  }
  guest::Write32(kNextOverlay, 0);
  Stdcall(ctx, sub_000F0320, {1});
  Done(ctx, 1);
}

GUEST_FUNCTION(000C51F0) {
  const uint32_t path = guest::Arg(ctx, 0);
  const int32_t r = static_cast<int32_t>(
      guest::CallAddress(ctx, kMediaDecoderCreate, {path, 0, 1, 0, kPlayer + player::kDecoder}, {},
                         guest::Convention::kStdcall));
  if (r < 0) return Done(ctx, static_cast<uint32_t>(r), 4);
  // The name is stored only once the decoder exists, so a file that cannot be opened leaves the
  // player reading as closed.
  CopyName(kPlayer + player::kName, path, player::kNameBytes);
  const uint32_t decoder = Field(player::kDecoder);
  // The five video words lie from offset 8 up to the audio format at 28. Textures and stream are
  // made from these descriptions, so both must be read first.
  Method(ctx, decoder, method::kVideoDescription, {decoder, kPlayer + player::kWidth});
  Method(ctx, decoder, method::kAudioDescription, {decoder, kPlayer + player::kAudioFormat});
  {
    Locals reported(ctx, 8);
    guest::Write64(reported.at(), 0);
    Method(ctx, decoder, method::kTimeDescription,
           {decoder, kPlayer + player::kDecoderTime, reported.at()});
    SetField64(player::kDecoderTime, Field64(player::kDecoderTime) - guest::Read64(reported.at()));
  }
  const uint32_t texture = CreateTexture(ctx, 0);
  SetField(player::kDecodeTexture, texture);
  {
    Locals locked(ctx, 8);
    guest::Write64(locked.at(), 0);
    Stdcall(ctx, sub_000F0170, {texture, 0, locked.at(), 0, 0});
    // The address is kept for the whole movie: the decoder writes each frame there and 000C4EF0
    // copies from it.
    SetField(player::kDecodePixels, guest::Read32(locked.at() + 4));
  }
  SetField64(player::kFrameTime, 0);
  SetField(player::kDecodeSurface, Stdcall(ctx, sub_000F0120, {texture, 0}));
  {
    Locals description(ctx, 24);
    const uint32_t d = description.at();
    const uint32_t words[6] = {0, 64, kPlayer + player::kAudioFormat, 0, 0, 0};
    for (uint32_t i = 0; i < 6; ++i) guest::Write32(d + 4 * i, words[i]);
    game::sound::CallSound(ctx, sound_library::kCreateStream, {d, kPlayer + player::kStream});
  }
  // The stream is held until the first frame is copied; the pending mark set below tells 000C4EF0
  // to let it run and to take the start time.
  StreamPause(ctx, 1);
  game::sound::CallSound(ctx, sound_library::kStreamVolume, {Field(player::kStream), 0});
  SetField(player::kStartPending, 1);
  SetField64(player::kStartTime, 0);
  // Decodes the first frame and its time stamp now, so that the first due check has a frame to
  // judge.
  OnPlayer(ctx, sub_000C4F60);
  SetField(player::kPlayState, kPlaying);
  Done(ctx, 0, 4);
}

GUEST_FUNCTION(000C4C00) {
  Stdcall(ctx, sub_000F0320, {0});
  OnPlayer(ctx, sub_000C51A0);
  ReleaseOverlayTextures(ctx);
  // This drops the pause and loop flags too. The status still reads closed, not ended, because the
  // release has emptied the name.
  guest::Write32(kPlayerFlags, kFlagEnded);
  Done(ctx, 1);
}

GUEST_FUNCTION(000C51A0) {
  // The stream goes first because its queued packets point into the audio buffer freed next.
  OnPlayer(ctx, sub_000C4E30);
  guest::Call(ctx, sub_000E40EF, {Field(player::kAudioBuffer)});
  for (uint32_t offset :
       {player::kAudioBuffer, player::kSoundObject, player::kDevice, player::kPlayState}) {
    SetField(offset, 0);
  }
  Done(ctx, 0);
}

// The device, sound object and audio buffer are kept, so a movie can be opened again without
// preparing. Empty words are skipped, which lets it run on a player that holds nothing.
GUEST_FUNCTION(000C4E30) {
  if (const uint32_t decoder = Field(player::kDecoder)) {
    Method(ctx, decoder, method::kRelease, {decoder});
  }
  for (uint32_t offset : {player::kDecodeSurface, player::kDecodeTexture}) {
    if (const uint32_t resource = Field(offset)) Release(ctx, resource);
  }
  if (const uint32_t stream = Field(player::kStream)) {
    StreamPause(ctx, 0);
    Method(ctx, stream, method::kRelease, {stream});
  }
  for (uint32_t offset : {player::kDecoder, player::kDecodeSurface, player::kDecodeTexture,
                          player::kStream, player::kPlayState}) {
    SetField(offset, 0);
  }
  guest::Write8(kPlayer + player::kName, 0);
  Done(ctx, 0);
}

namespace {

// Copies the open movie's name and opens it again. The open makes two new
// overlay textures, so the old ones go first.
void Reopen(X86Context& ctx) {
  uint32_t opened;
  {
    Locals name(ctx, player::kNameBytes);
    // The release below empties the stored name, so the copy has to be taken before it.
    CopyName(name.at(), kPlayer + player::kName, player::kNameBytes);
    OnPlayer(ctx, sub_000C4E30);
    ReleaseOverlayTextures(ctx);
    opened = guest::Call(ctx, sub_000C4B30, {name.at()});
  }
  Done(ctx, opened);
}

}  // namespace

GUEST_FUNCTION(000C4C80) {
  Reopen(ctx);
}

GUEST_FUNCTION(000C4B10) {
  uint8_t flags = guest::Read8(kPlayerFlags) & ~kFlagLoop;
  if (guest::Arg(ctx, 0) != 0) flags |= kFlagLoop;
  guest::Write8(kPlayerFlags, flags);
  guest::Return(ctx);
}

GUEST_FUNCTION(000C4E00) {
  const uint32_t to = guest::Arg(ctx, 0);
  // The destination needs room for 20 bytes.
  for (uint32_t i = 0; i < player::kVideoWords; ++i) {
    guest::Write32(to + 4 * i, guest::Read32(ctx.ecx + player::kWidth + 4 * i));
  }
  Done(ctx, 0, 4);
}

GUEST_FUNCTION(000C4A60) {
  Done(ctx, Field(player::kWidth));
}

GUEST_FUNCTION(000C4A80) {
  Done(ctx, Field(player::kHeight));
}

GUEST_FUNCTION(000C4E20) {
  Done(ctx, guest::Read8(ctx.ecx + player::kName));
}

namespace {

// The order of the tests matters: a closed player still carries the ended flag, and ended wins
// over paused.
uint32_t PlayerStatus() {
  if (guest::Read8(kPlayer + player::kName) == 0) return kStatusClosed;
  const uint8_t flags = guest::Read8(kPlayerFlags);
  if (flags & kFlagEnded) return kStatusEnded;
  return (flags & kFlagPaused) ? kStatusPaused : kStatusPlaying;
}

}  // namespace

GUEST_FUNCTION(000C4A30) {
  Done(ctx, PlayerStatus());
}

// The numbers differ from 000C4A30: 0 is closed here but playing there, and 1 is playing here but
// paused there.
GUEST_FUNCTION(000C46C0) {
  switch (PlayerStatus()) {
    case kStatusClosed:
      return Done(ctx, 0);
    case kStatusEnded:
      return Done(ctx, 2);
    case kStatusPaused:
      return Done(ctx, 0xFFFFFFFF);
    default:
      return Done(ctx, 1);
  }
}

GUEST_FUNCTION(000C4700) {
  Done(ctx, guest::Read32(kStateWord));
}
