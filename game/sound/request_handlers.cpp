// The two category handlers the request service starts, the mask setters
// and the stage music. The image's tables pick the body for each request
// number.
#include "game/sound/music.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/sound/voices.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::sound;

namespace {

constexpr uint32_t kMusicBodies[] = {0xC2100, 0xC211B, 0xC2120};
constexpr guest::JumpTable kMusicCases{"music request table 0xC2128", 0xC2128, kMusicBodies};

constexpr uint32_t kEffectBodies[] = {0xC262E, 0xC26A5, 0xC267D, 0xC26F4, 0xC27CF, 0xC288E};
constexpr guest::JumpTable kEffectCases{"effect request table 0xC2898", 0xC2898, kEffectBodies};
constexpr uint32_t kEffectBytes = 0xC28B0;

constexpr uint32_t kStageBodies[] = {0xC2E42, 0xC2E49, 0xC2E50, 0xC2E57, 0xC2E5E,
                                     0xC2E65, 0xC2E6C, 0xC2E73, 0xC2E7A, 0xC2E81};
constexpr guest::JumpTable kStageCases{"stage music table 0xC2EB0", 0xC2EB0, kStageBodies};
constexpr uint32_t kStageTracks[] = {6, 2, 7, 3, 4, 5, 1, 8, 21, 9};

bool EffectAllowed(int32_t code) {
  const uint32_t mask = guest::Read32(kEnableMask);
  if (mask & enable::kNoEffects) return false;
  return (code >= -255 && code <= 255) ? (mask & enable::kSmallCodes) != 0
                                       : (mask & enable::kOtherCodes) != 0;
}

// Plays a code straight into a free voice: the code's category is the bank
// kind (or, past the kinds, the request number is), and the character
// banks map the code first.
void PlayDirect(X86Context& ctx, uint32_t number, uint32_t code) {
  uint32_t kind = (code >> 8) & 0xF;
  if (kind >= kBankKinds) {
    if (number >= kBankKinds) return;
    kind = number;
  }
  uint32_t index = code & 0xFF;
  if (kind == 2 || kind == 3) {
    const int32_t bank = BankNumber(kind);
    if (bank == -1) return;
    index = guest::Call(ctx, sub_000DCF10, {code, static_cast<uint32_t>(bank)}) & 0xFF;
  }
  guest::Call(ctx, sub_000C2270, {kind, index});
}

}  // namespace

// (number, param, 0, 0) -> 1.
GUEST_FUNCTION(000C20F0) {
  const uint32_t number = guest::Arg(ctx, 0), param = guest::Arg(ctx, 1);
  if (number < 5) {
    switch (kMusicCases.Case(number)) {
      case 0:
        if ((guest::Read32(kEnableMask) & (enable::kMusic | enable::kNoMusic)) == enable::kMusic) {
          guest::Call(ctx, sub_000C1FE0, {param});
        }
        break;
      case 1:
        guest::Call(ctx, sub_000C20B0);
        break;
      case 2:
        break;
      default:
        kMusicCases.Trap(ctx, number);
    }
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

// (number, param, 0, 0) -> 1.
GUEST_FUNCTION(000C2610) {
  const uint32_t number = guest::Arg(ctx, 0), param = guest::Arg(ctx, 1);
  const int32_t code = static_cast<int32_t>(param);
  if (number <= 10) {
    const uint32_t entry = guest::ByteTableEntry(kEffectBytes, number);
    switch (kEffectCases.Case(entry)) {
      case 0:
        if (EffectAllowed(code)) guest::Call(ctx, sub_000C23D0, {param, 0});
        break;
      case 1:
        if (EffectAllowed(code)) guest::Call(ctx, sub_000C23D0, {param, 1});
        break;
      case 2:
        if (code < 0) {
          guest::Call(ctx, sub_000C2140);
        } else {
          guest::Call(ctx, sub_000C2490, {param});
        }
        break;
      case 3:
      case 4:
        if (EffectAllowed(code)) PlayDirect(ctx, number, param);
        break;
      case 5:
        break;
      default:
        kEffectCases.Trap(ctx, entry);
    }
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

// (stage) -> 1: the stage's track, posted as a restart and a start, which
// the service handles on consecutive frames.
GUEST_FUNCTION(000C2E30) {
  const uint32_t stage = guest::Arg(ctx, 0);
  uint32_t track = 9;
  if (stage - 1 < 10) {
    const int body = kStageCases.Case(stage - 1);
    if (body == guest::JumpTable::kUnknown) kStageCases.Trap(ctx, stage - 1);
    track = kStageTracks[body];
  }
  guest::Call(ctx, sub_000C2CF0, {0x203, track, 0, 0});
  guest::Call(ctx, sub_000C2CF0, {0x200, track, 0, 0});
  ctx.eax = 1;
  guest::Return(ctx);
}
