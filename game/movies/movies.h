// The movie player: one media player object that decodes a movie file into
// a texture, shows it frame by frame through the video overlay and feeds its
// sound to a stream, played either by a blocking loop of its own or by the
// playback task while the game's frame loop runs.
//
// Object routines take the object (always kPlayer) in ecx and pop their
// stack arguments; the others are cdecl.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/files/loader_flags.h"
#include "game/pads/pad_words.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::movies {

// Movie table: 128-byte entries; +0 file name, +108 i16 pre-roll frames,
// +120 u32 frame-parity flag.
constexpr uint32_t kMovieTable = 0x9923E8, kMovieEntryBytes = 128;
constexpr uint32_t kEntryPreRoll = 108, kEntryParity = 120;
inline uint32_t MovieEntry(uint32_t index) {
  return kMovieTable + kMovieEntryBytes * index;
}
// Movies from this index on are full-screen scenes drawn with the game's
// frames; those below only show through the overlay.
constexpr uint32_t kFirstSceneMovie = 30;

// Player globals.
constexpr uint32_t kStateWord = 0x9BE990;  // bit 0 parity, 0x100 a frame shown, 0x200 finished
constexpr uint32_t kPlayerFlags = 0x9BE998;
constexpr uint32_t kOverlaySurfaces = 0x9BE99C;  // 2 words
constexpr uint32_t kNextOverlay = 0x9BE9A4;
constexpr uint32_t kOverlayTextures = 0x9BE9A8;  // 2 words
constexpr uint32_t kStateFrameShown = 0x100, kStateFinished = 0x200, kStateParity = 1;
constexpr uint32_t kFlagPaused = 0x80, kFlagEnded = 0x10, kFlagLoop = 0x04;

// The media player object.
constexpr uint32_t kPlayer = 0x9BE9B0;
namespace player {
constexpr uint32_t kDevice = 0, kDecoder = 4, kWidth = 8, kHeight = 12, kBitsPerPixel = 16;
constexpr uint32_t kVideoWords = 5;
constexpr uint32_t kAudioFormat = 28, kDecoderTime = 48, kPauseTime = 56, kStartTime = 64;
constexpr uint32_t kStartPending = 72, kDecodeTexture = 80, kFrameTime = 88, kDecodePixels = 96;
constexpr uint32_t kDecodeSurface = 100, kSoundObject = 104, kStream = 108, kSlotStatus = 112;
constexpr uint32_t kAudioBuffer = 368, kName = 372, kNameBytes = 256, kPlayState = 628;
}  // namespace player
constexpr uint32_t kAudioSlots = 64, kAudioSlotBytes = 8192, kAudioBufferBytes = 0x80000;
constexpr uint32_t kSlotPending = 0x8000000A;

// Play states.
constexpr uint32_t kClosed = 0, kPlaying = 1, kPausedState = 2, kDecodingEnded = 3;

// Player status (sub_000C4A30).
constexpr uint32_t kStatusPlaying = 0, kStatusPaused = 1, kStatusEnded = 2, kStatusClosed = 5;

// Decoder and stream method slots.
namespace method {
constexpr uint32_t kRelease = 4, kAudioDescription = 36, kVideoDescription = 32,
                   kTimeDescription = 28, kDecode = 44;
constexpr uint32_t kSubmit = 16, kDiscontinuity = 20;
}  // namespace method
constexpr uint32_t kDecodeMore = 0, kDecodeEnd = 1;

// Guest words of other areas the player reads or writes.
constexpr uint32_t kDeviceWord = 0x9BED70;
constexpr uint32_t kLoaderFlags = game::files::kLoaderFlags;
constexpr uint32_t kLoaderPaused = 0x10, kLoaderMovie = 0x04;
constexpr uint32_t kExtraUpdates = 0x9BFB7C;
constexpr uint32_t kPressed = pads::combined::kPressed;
constexpr uint32_t kAdvanceRoutine = 0x7B6D0;

// The sound library, by address (stdcall).
namespace sound_library {
constexpr uint32_t kCreateStream = 0xFE587, kStreamPause = 0xFD7C2, kStreamVolume = 0xFD7BD,
                   kClock = 0xFD709, kWork = 0xFD7C7;
}

inline uint32_t Field(uint32_t offset) {
  return guest::Read32(kPlayer + offset);
}
inline void SetField(uint32_t offset, uint32_t value) {
  guest::Write32(kPlayer + offset, value);
}
inline uint64_t Field64(uint32_t offset) {
  return guest::Read64(kPlayer + offset);
}
inline void SetField64(uint32_t offset, uint64_t value) {
  guest::Write64(kPlayer + offset, value);
}

// Calls a method of a library object through its method table (stdcall,
// the object first).
uint32_t Method(X86Context& ctx, uint32_t object, uint32_t slot,
                std::initializer_list<uint32_t> args);
// An object routine of the player: ecx the object, stack arguments popped.
uint32_t OnPlayer(X86Context& ctx, X86Function routine, std::initializer_list<uint32_t> args = {});
// The sound clock in 100 ns units.
uint64_t SoundClock(X86Context& ctx);

}  // namespace game::movies

// The object.
GUEST_DECLARE(000C4DA0);  // ecx: constructor
GUEST_DECLARE(000C5320);  // ecx: destructor
GUEST_DECLARE(000EAA60);  // static initialiser
GUEST_DECLARE(000EAA90);  // its exit routine
GUEST_DECLARE(000C4AA0);  // () prepare
GUEST_DECLARE(000C4DC0);  // ecx; (device, sound object)
GUEST_DECLARE(000C4B30);  // (file name) -> 1 opened, 0
GUEST_DECLARE(000C51F0);  // ecx; (path) -> 0 or the decoder's failure
GUEST_DECLARE(000C4C00);  // () -> 1: close
GUEST_DECLARE(000C51A0);  // ecx: release all
GUEST_DECLARE(000C4E30);  // ecx: release decoder, decode texture and stream
GUEST_DECLARE(000C4C80);  // () -> as 000C4B30: re-open
// Frames.
GUEST_DECLARE(000C4CC0);  // (ignored) -> 1 a new frame shown, 2 none
GUEST_DECLARE(000C4EA0);  // ecx -> 1 when the waiting frame is due
GUEST_DECLARE(000C4EF0);  // ecx; (texture) -> 0: frame copy
GUEST_DECLARE(000C4F60);  // ecx -> 1 at the end: decode step
GUEST_DECLARE(000C4AD0);  // () pause
GUEST_DECLARE(000C4AF0);  // () resume
GUEST_DECLARE(000C4B10);  // (loop flag)
// Queries.
GUEST_DECLARE(000C4E00);  // ecx; (destination): the five video words
GUEST_DECLARE(000C4A60);  // () -> width
GUEST_DECLARE(000C4A80);  // () -> height
GUEST_DECLARE(000C4E20);  // ecx -> non-zero when a movie is open
GUEST_DECLARE(000C4A30);  // () -> 5 closed, 2 ended, 1 paused, 0 playing
GUEST_DECLARE(000C46C0);  // () -> 0 closed, 1 playing, -1 paused, 2 ended
GUEST_DECLARE(000C4700);  // () -> the state word
// Playing.
GUEST_DECLARE(000C3E40);  // (movie, skip mode, flags) -> 1 when skipped
GUEST_DECLARE(000C4710);  // (movie, option) -> task data or 0
GUEST_DECLARE(000C42D0);  // playback task (data, message)
GUEST_DECLARE(000C4120);  // frame-count task (data, message)
