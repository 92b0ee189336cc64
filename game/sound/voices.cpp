// Playing bank entries in the 16 voices and stopping them.
#include "game/sound/voices.h"

#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/dsound/wave_formats.h"

using namespace game::sound;

namespace {

// Plays loaded bank sounds in a fixed pool of voices and stops them. A sound code is split into
// bank kind and entry index, a voice is taken, and a library buffer is made over the bank's own
// memory and started. A voice is empty while its buffer word is 0; its kind and index stay behind
// after a release, so they count only beside a buffer. A finished sound keeps its buffer until the
// voice is needed again or stopped.
constexpr uint32_t kDescriptionSize = 20;
constexpr uint32_t kBufferFlags = 0x40000;
constexpr uint32_t kFromStart = 2;
constexpr uint32_t kNoEntry = 198;

constexpr guest::JumpTable kModeCases = guest::JumpTable::Ranked(
    "sound play mode table 0xC2478", kPlayModeTable, 4, 0xC23D0, kPlayModeTable);

bool Playing(X86Context& ctx, uint32_t buffer) {
  ctx.esp -= 4;
  const uint32_t status = ctx.esp;
  // Preset to 0, so a query that writes nothing counts as not playing.
  guest::Write32(status, 0);
  CallSound(ctx, library::kStatus, {buffer, status});
  const bool playing = (guest::Read32(status) & library::kStatusPlaying) != 0;
  ctx.esp += 4;
  return playing;
}

void Release(X86Context& ctx, uint32_t voice) {
  CallSound(ctx, library::kRelease, {guest::Read32(VoiceWord(voice))});
  guest::Write32(VoiceWord(voice), 0);
}

// A voice to play in: the first empty one, or the first whose buffer has
// finished (released first); -1 when all play.
int32_t FreeVoice(X86Context& ctx) {
  for (uint32_t i = 0; i < kVoices; ++i) {
    const uint32_t buffer = guest::Read32(VoiceWord(i));
    if (buffer == 0) return static_cast<int32_t>(i);
    // Finished voices are cleared on demand here; one that still plays is not cut off for a new
    // sound.
    if (!Playing(ctx, buffer)) {
      CallSound(ctx, library::kStop, {buffer});
      Release(ctx, i);
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// The bank kind and entry index a sound code names; false when it names
// none (a character bank not named, a category past the kinds).
bool Resolve(X86Context& ctx, uint32_t code, uint32_t& kind, uint32_t& index) {
  // Code 0x305 gives kind 3 and index 5. For kinds 2 and 3 the low byte is a position in the
  // character's sound map, which 000DCF10 turns into the entry index.
  kind = (code >> 8) & 0xF;
  index = code & 0xFF;
  if (kind == 2 || kind == 3) {
    const int32_t bank = BankNumber(kind);
    if (bank == -1) return false;
    index = guest::Call(ctx, sub_000DCF10, {code, static_cast<uint32_t>(bank)}) & 0xFF;
    return true;
  }
  return kind < kBankKinds;
}

}  // namespace

namespace game::sound {

// Word 0x80158888 has format 0, 2 channels, rate 0xAC44 (44100) and bit 31 set, so it builds
// 16-bit stereo PCM. The mask keeps bit 31 out of the rate; for ADPCM that bit is not used.
void BuildFormat(X86Context& ctx, uint32_t word, uint32_t record) {
  const uint32_t channels = (word >> 2) & 7, rate = (word >> 5) & 0x3FFFFFF;
  constexpr auto kStd = guest::Convention::kStdcall;
  if (word & 3) {
    guest::Call(ctx, sub_000FCD47, {channels, rate, record}, {}, kStd);
  } else {
    guest::Call(ctx, sub_000FCD42, {channels, rate, (word >> 31) ? 16u : 8u, record}, {}, kStd);
  }
}

void StopVoice(X86Context& ctx, uint32_t voice) {
  const uint32_t buffer = guest::Read32(VoiceWord(voice));
  if (buffer == 0) return;
  if (Playing(ctx, buffer)) {
    CallSound(ctx, library::kStopAt, {buffer, 0, 0, 1});
    // The body is empty because Playing asks the library anew each turn. The limit keeps a buffer
    // that never reports stopped from hanging the caller.
    for (uint32_t poll = 0; poll < kStopPolls && Playing(ctx, buffer); ++poll) {
    }
  }
  Release(ctx, voice);
}

void StopVoicesOfKind(X86Context& ctx, int32_t kind) {
  for (uint32_t i = 0; i < kVoices; ++i) {
    // A released voice may still show an old kind, which does no harm: StopVoice returns at once
    // on an empty voice.
    const int32_t played = static_cast<int32_t>(guest::Read32(kVoiceRecords + 8 * i));
    if (kind < 0 || played == kind) StopVoice(ctx, i);
  }
}

}  // namespace game::sound

// (format record, kind, index, region record) -> 20.
GUEST_FUNCTION(000C21C0) {
  namespace wb = wave_bank;
  const uint32_t format = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  const uint32_t index = guest::Arg(ctx, 2), region = guest::Arg(ctx, 3);
  const uint32_t bank = guest::Read32(BankWord(kind));
  const uint32_t block = bank + guest::Read32(bank + wb::kBlockOffset);
  const uint32_t entry = bank + guest::Read32(bank + wb::kEntriesOffset) +
                         index * guest::Read32(block + wb::kEntrySize);
  // Counted from the bank's start; the caller adds the bank address. Wave data at 4096, play
  // offset 2048 and loop start 100 give 6244, which an alignment of 2048 brings down to 6144.
  const uint32_t offset = guest::Read32(entry + wb::kPlayOffset) +
                          guest::Read32(entry + wb::kLoopStart) +
                          guest::Read32(bank + wb::kDataOffset);
  const uint32_t align = guest::Read32(block + wb::kAlignment);
  // A bank without an alignment has no playable region.
  guest::Write32(region, align ? offset - offset % align : offset);
  guest::Write32(region + 4, align ? guest::Read32(entry + wb::kPlayLength) : 0);
  BuildFormat(ctx, guest::Read32(entry + wb::kFormat), format);
  ctx.eax = 20;
  guest::Return(ctx);
}

// (kind, index) -> 1 played, 0 not.
GUEST_FUNCTION(000C2270) {
  const uint32_t kind = guest::Arg(ctx, 0), index = guest::Arg(ctx, 1);
  uint32_t result = 0;
  // A kind out of range or a bank not loaded is turned away before FreeVoice, which could release
  // a finished buffer.
  const uint32_t bank = kind < kBankKinds ? guest::Read32(BankWord(kind)) : 0;
  const int32_t voice = bank ? FreeVoice(ctx) : -1;
  if (voice >= 0) {
    // Locals: format record (20 bytes), region {offset, length}, buffer
    // description (24 bytes).
    ctx.esp -= 56;
    const uint32_t format = ctx.esp, region = ctx.esp + 20, description = ctx.esp + 28;
    guest::Call(ctx, sub_000C21C0, {format, kind, index, region});
    const uint32_t fields[6] = {kDescriptionSize, kBufferFlags, 0, format, 0, 0};
    for (uint32_t i = 0; i < 6; ++i) guest::Write32(description + 4 * i, fields[i]);
    const uint32_t word = VoiceWord(static_cast<uint32_t>(voice));
    // The library writes the new buffer straight into the voice's word, so the failure branch
    // clears that word to leave the voice empty.
    const uint32_t status =
        CallSound(ctx, library::kCreateBuffer, {guest::Read32(kSoundObject), description, word, 0});
    const uint32_t buffer = guest::Read32(word);
    // A buffer the library could not make plays nothing.
    if (static_cast<int32_t>(status) >= 0 && buffer != 0) {
      // 0 is the library's full volume, so a positive setting is cut in the shared word itself:
      // 300 becomes 0, -600 stays.
      if (static_cast<int32_t>(guest::Read32(kEffectsVolume)) > 0) {
        guest::Write32(kEffectsVolume, 0);
      }
      // The buffer plays from the bank in place, so the bank must stay loaded until this voice is
      // released. Data and volume are set before the play call so that the sound starts with both.
      CallSound(ctx, library::kBufferData,
                {buffer, bank + guest::Read32(region), guest::Read32(region + 4)});
      CallSound(ctx, library::kBufferVolume, {buffer, guest::Read32(kEffectsVolume)});
      CallSound(ctx, library::kPlay, {buffer, 0, 0, kFromStart});
      guest::Write32(kVoiceRecords + 8 * static_cast<uint32_t>(voice), kind);
      guest::Write32(kVoiceRecords + 8 * static_cast<uint32_t>(voice) + 4, index);
      result = 1;
    } else {
      guest::Write32(word, 0);
    }
    ctx.esp += 56;
  }
  ctx.eax = result;
  guest::Return(ctx);
}

// (sound code, mode) -> 1.
GUEST_FUNCTION(000C23D0) {
  const uint32_t code = guest::Arg(ctx, 0), mode = guest::Arg(ctx, 1);
  uint32_t kind = 0, index = 0;
  if (Resolve(ctx, code, kind, index) && mode <= 3) {
    // Modes 0 to 3 start the sound in the same way; the table lookup just traps on an entry it
    // does not know. The caller gets 1 even when nothing played.
    if (kModeCases.Case(mode) == guest::JumpTable::kUnknown) kModeCases.Trap(ctx, mode);
    guest::Call(ctx, sub_000C2270, {kind, index});
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C2140) {
  StopVoicesOfKind(ctx, -1);
  guest::Return(ctx);
}

// (sound code) -> 1.
GUEST_FUNCTION(000C2490) {
  const uint32_t code = guest::Arg(ctx, 0);
  const uint32_t kind = (code >> 8) & 0xF;
  uint32_t index = code & 0xFF;
  if (kind == 2 || kind == 3) {
    const int32_t bank = BankNumber(kind);
    // Bank 0 ends the call here as well as -1, whereas Resolve turns away only -1, so the two
    // tests are not interchangeable.
    if (bank == -1 || bank == 0) {
      ctx.eax = 1;
      return guest::Return(ctx);
    }
    index = guest::Call(ctx, sub_000DCF10, {code, static_cast<uint32_t>(bank)}) & 0xFF;
  }
  guest::Call(ctx, sub_000C251D, {}, {.eax = index});
  ctx.eax = 1;
  guest::Return(ctx);
}

// eax = entry index: stops the first voice holding a buffer that last
// started that index (of any kind); index 198 stops nothing.
GUEST_FUNCTION(000C251D) {
  const uint32_t index = ctx.eax;
  if (index != kNoEntry) {
    for (uint32_t i = 0; i < kVoices; ++i) {
      // The buffer test skips released voices, whose old index is still recorded. Further voices
      // with the same index play on.
      if (guest::Read32(VoiceWord(i)) != 0 && guest::Read32(kVoiceRecords + 8 * i + 4) == index) {
        StopVoice(ctx, i);
        break;
      }
    }
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

// (sound code, character bank number) -> the entry code.
GUEST_FUNCTION(000DCF10) {
  const uint32_t code = guest::Arg(ctx, 0), n = guest::Arg(ctx, 1);
  const uint32_t kind = (code >> 8) & 0xF;
  uint32_t result = code;
  if (kind == 2 || kind == 3) {
    const uint32_t table = guest::Read32(kCharacterTables + 4 * n);
    const uint32_t base = guest::Read32(kCharacterBases + 4 * n);
    // With code 0x203, map entry 3 holding 57 and base 40, this gives 0x200 + 17 = 0x211.
    result = (code & 0xF00) + guest::Read32(table + 4 * (code & 0xFF)) - base;
  }
  ctx.eax = result;
  guest::Return(ctx);
}
