// The game's sound layer over the console's sound library: the one sound
// object, the banks (at most one loaded per kind, six kinds, released newest
// first from a stack of loaded files), the two volumes in hundredths of a
// decibel (0 full, -10000 silent), the environment tuning block and the
// object event callback. Runs on the game's main thread without locks; the
// streamed-sound service thread only reads (and clamps) the stream volume.
//
// Loaded-file node (12 bytes, a GameHeap block): +0 next (older) node, +4
// the file's data block, +8 bank kind.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::sound {

constexpr uint32_t kBankKinds = 6;

// Module words.
constexpr uint32_t kSoundObject = 0x9BD068;
constexpr uint32_t kConfigResult = 0x9BD06C;
constexpr uint32_t kBankTable = 0x9BD040;      // + 4 kind: loaded bank file, 0 = none
constexpr uint32_t kLoadedTop = 0x9BD05C;      // newest loaded-file node
constexpr uint32_t kLoadedCount = 0x9BD060;    // +1 per load attempt, -1 per release
constexpr uint32_t kLoadSerial = 0x9BD064;     // +1 per load attempt
constexpr uint32_t kReleasable = 0x9BD038;     // banks counted for release
constexpr uint32_t kBankNumbers = 0x9BC910;    // + 4 kind: named number, -1 = none
constexpr uint32_t kIdBases = 0x9BCE30;        // + 4 kind: sound id base
constexpr uint32_t kLastCode = 0x9BC860;       // code of the bank named last, -1 = none
constexpr uint32_t kNamedFlags = 0x9BC928;     // 256 bytes, one per bank code
constexpr uint32_t kStreamVolume = 0x9BF0F0;   // i32, read by the streamed sound
constexpr uint32_t kEffectsVolume = 0x9BF0E0;  // i32, read by the voices
constexpr uint32_t kInitWord8192 = 0x9BD03C;
constexpr uint32_t kInitWordZero = 0x9BCA28;

// Words the initialisation resets for the music start (see music requests).
constexpr uint32_t kMusicLooping = 0x9BD030;
constexpr uint32_t kMusicWordA = 0x9BC85C;
constexpr uint32_t kMusicWordB = 0x9BC8CC;
constexpr uint32_t kMusicTrack = 0x9BCE48;

// Option words of the game options record (signed 16-bit percentages).
constexpr uint32_t kStreamOption = 0x9BFAEC;
constexpr uint32_t kEffectsOption = 0x9BFAEA;

// Environment tuning block.
constexpr uint32_t kTuningFloats[6] = {0x9BD018, 0x9BD01C, 0x9BD020, 0x9BD024, 0x9BD028, 0x9BD02C};
constexpr uint32_t kTuningInts = 0x9BC8A4;  // 8 x i32
constexpr uint32_t kTuningI8 = 0x9BC8C4;
constexpr uint32_t kEnvironmentA = 0x9BD034;
constexpr uint32_t kEnvironmentB = 0x9BC838;
constexpr uint32_t kEnvironmentFlag = 0x9BD014;

// Game image data.
constexpr uint32_t kEffectsImageName = 0x149EB0;
constexpr uint32_t kBankPathFormat = 0x149EA8;
constexpr uint32_t kNameSuffix = 0x13FCD8;
constexpr uint32_t kDefaultPreset = 0x991ECC;

// The console sound library, reached by guest address (stdcall).
namespace library {
constexpr uint32_t kCreate = 0xFE540;           // (device, object out, outer)
constexpr uint32_t kQueryConfig = 0xFD6C6;      // (object, result out)
constexpr uint32_t kDownloadEffects = 0xFD6E2;  // (object, image, size, location, out)
constexpr uint32_t kEnvironment = 0xFE040;      // (object, preset block, 1)
constexpr uint32_t kCreateBuffer = 0xFE376;     // (object, description, buffer out, outer)
constexpr uint32_t kBufferData = 0xFE060;       // (buffer, data, bytes)
constexpr uint32_t kBufferVolume = 0xFD725;     // (buffer, attenuation)
constexpr uint32_t kPlay = 0xFD741;             // (buffer, 0, 0, flags)
constexpr uint32_t kStop = 0xFD765;             // (buffer)
constexpr uint32_t kStopAt = 0xFD77D;           // (buffer, time low, time high, flags)
constexpr uint32_t kStatus = 0xFD7A1;           // (buffer, status out)
constexpr uint32_t kRelease = 0xFCCE1;          // (object)
constexpr uint32_t kCreateStream = 0xFE587;     // (description, stream out)
constexpr uint32_t kWork = 0xFD7C7;             // ()
constexpr uint32_t kStatusPlaying = 0x1;
}  // namespace library

inline uint32_t BankWord(uint32_t kind) {
  return kBankTable + 4 * kind;
}
inline int32_t BankNumber(uint32_t kind) {
  return static_cast<int32_t>(guest::Read32(kBankNumbers + 4 * kind));
}

// Calls a sound library routine at its guest address.
uint32_t CallSound(X86Context& ctx, uint32_t address, std::initializer_list<uint32_t> args);

}  // namespace game::sound

GUEST_DECLARE(000C2B90);  // (ignored, stream %, effects %) -> 0: module initialisation
GUEST_DECLARE(000C2C80);  // () -> 0: standard banks
GUEST_DECLARE(000C1730);  // (file name) -> status: effects image
GUEST_DECLARE(000C1F50);  // (number, kind, ignored) -> kind, 0 on failure
GUEST_DECLARE(000C1B30);  // eax number, edi kind, ecx buffer -> 1: names a bank
GUEST_DECLARE(000C1E4E);  // the code-18 case of the naming, as an entry of its own
GUEST_DECLARE(000C1620);  // (name), esi kind -> 1 loaded, 0 not
GUEST_DECLARE(000C16D0);  // () -> 0: releases the newest loaded file
GUEST_DECLARE(000C1FC0);  // () -> 0, or the count when fewer than two are counted
GUEST_DECLARE(000C1720);  // () -> the sound object
GUEST_DECLARE(000C1A30);  // (percent; negative = option) -> the stream volume
GUEST_DECLARE(000C1AB0);  // (percent; negative = option) -> the effects volume
GUEST_DECLARE(000C17F0);  // () -> 0: tuning block reset
GUEST_DECLARE(000C1880);  // () -> 0: environment arguments cleared
GUEST_DECLARE(000C1890);  // (mode, a, b, ignored): environment preset
GUEST_DECLARE(000C2B70);  // (on): installs or removes the object event callback
GUEST_DECLARE(000C29C0);  // (event code): the object event callback
GUEST_DECLARE(000C20E0);  // (anything) -> 1: placeholder
