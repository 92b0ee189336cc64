// The SoundVoicePool: 16 one-shot voices, each a sound library buffer that
// plays straight from a loaded bank's memory, and the wave bank file layout
// the voices and the streamed sound share.
//
// Wave bank file (loaded whole; u32 fields, offsets from the file's start):
// +0 "WBND", +8 bank data block offset, +16 entry table offset, +20 entry
// table length, +32 wave data offset.
// Bank data block: +0 flags (bit 0 streaming), +4 entry count, +24 entry
// size, +32 alignment of wave data regions.
// Entry: +4 format word, +8 play offset in the wave data, +12 play length,
// +16 loop start (from the play offset), +20 loop length (0 = play length).
// Format word: bits 0-1 format (0 PCM, else the console's ADPCM), bits 2-4
// channels, bits 5-30 sample rate, bit 31 16-bit PCM samples.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::sound {

constexpr uint32_t kVoices = 16;
constexpr uint32_t kVoiceBuffers = 0x9BC8D0;     // + 4 i: buffer of voice i, 0 = empty
constexpr uint32_t kVoiceRecords = 0x9BF940;     // + 8 i: kind, + 8 i + 4: entry index
constexpr uint32_t kCharacterTables = 0x99FB28;  // + 4 n: sound map table of character n
constexpr uint32_t kCharacterBases = 0x99FB70;   // + 4 n: its base
constexpr uint32_t kPlayModeTable = 0xC2478;
// How often a stop polls the buffer's status before it releases it anyway.
constexpr uint32_t kStopPolls = 57300;

namespace wave_bank {
constexpr uint32_t kSignature = 0x444E4257;  // "WBND"
constexpr uint32_t kBlockOffset = 8, kEntriesOffset = 16, kEntriesLength = 20, kDataOffset = 32;
constexpr uint32_t kFlags = 0, kEntryCount = 4, kEntrySize = 24, kAlignment = 32;
constexpr uint32_t kFormat = 4, kPlayOffset = 8, kPlayLength = 12, kLoopStart = 16,
                   kLoopLength = 20;
constexpr uint32_t kStreaming = 0x1;
}  // namespace wave_bank

inline uint32_t VoiceWord(uint32_t voice) {
  return kVoiceBuffers + 4 * voice;
}

// Builds the 20-byte wave format record of a format word through the sound
// library's format builders.
void BuildFormat(X86Context& ctx, uint32_t format_word, uint32_t record);

// Stops voice i if it plays (timed stop, then polls until it reports
// stopped, at most kStopPolls times), releases its buffer and empties it.
// Nothing happens to an empty voice.
void StopVoice(X86Context& ctx, uint32_t voice);

// Stops and releases every voice that still holds a buffer, of every kind
// (kind < 0) or of one kind.
void StopVoicesOfKind(X86Context& ctx, int32_t kind);

}  // namespace game::sound

GUEST_DECLARE(000C21C0);  // (format record, kind, index, region record) -> 20
GUEST_DECLARE(000C2270);  // (kind, index) -> 1 played, 0 not
GUEST_DECLARE(000C23D0);  // (sound code, mode) -> 1
GUEST_DECLARE(000C2140);  // (): stops and releases all voices
GUEST_DECLARE(000C2490);  // (sound code) -> 1: stops the voice playing it
GUEST_DECLARE(000C251D);  // its search and stop steps (eax index), as an entry
GUEST_DECLARE(000DCF10);  // (sound code, bank number) -> entry code
