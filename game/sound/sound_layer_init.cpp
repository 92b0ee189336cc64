// The module initialisation, the standard banks and the small accessors.
#include "game/scene/scene_node.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/sound/voices.h"
#include "runtime/cpu/guest_call.h"

using namespace game::sound;

namespace {

// Bank words, id bases and numbers of every kind, and the voices. Voices
// that still hold a buffer are stopped and released, not just forgotten.
void ClearBanksAndVoices(X86Context& ctx) {
  for (uint32_t kind = 0; kind < kBankKinds; ++kind) {
    guest::Write32(BankWord(kind), 0);
    guest::Write32(kIdBases + 4 * kind, 0);
    guest::Write32(kBankNumbers + 4 * kind, 0xFFFFFFFF);
  }
  StopVoicesOfKind(ctx, -1);
}

}  // namespace

// (ignored, stream %, effects %) -> 0.
GUEST_FUNCTION(000C2B90) {
  const uint32_t stream = guest::Arg(ctx, 1), effects = guest::Arg(ctx, 2);
  if (guest::Read32(kSoundObject) == 0) {
    const uint32_t status = CallSound(ctx, library::kCreate, {0, kSoundObject, 0});
    if (static_cast<int32_t>(status) >= 0) {
      CallSound(ctx, library::kQueryConfig, {guest::Read32(kSoundObject), kConfigResult});
      guest::Call(ctx, sub_000C1730, {kEffectsImageName});
    }
  }
  guest::Write32(kMusicWordA, 0);
  guest::Write32(kMusicWordB, 0);
  guest::Write32(kMusicTrack, 0xFFFFFFFF);
  guest::Write32(kInitWordZero, 0);
  guest::Write32(kInitWord8192, 8192);
  guest::Write32(kReleasable, 0);
  guest::Write32(kEnableMask, 0);
  guest::Call(ctx, sub_000C1A30, {stream});
  guest::Call(ctx, sub_000C1AB0, {effects});
  ClearBanksAndVoices(ctx);
  ClearRequests();
  guest::Call(ctx, sub_000171A0, {0xC29C0});
  guest::Fill(kNamedFlags, 0, 256);
  ctx.eax = 0;
  guest::Return(ctx);
}

// () -> 0: forgets the banks (the loaded-file stack stays as it is), loads
// the three standard banks and resets the tuning block.
GUEST_FUNCTION(000C2C80) {
  ClearBanksAndVoices(ctx);
  guest::Call(ctx, sub_000C1F50, {0, 0, 0});
  guest::Call(ctx, sub_000C1F50, {0, 1, 0});
  guest::Call(ctx, sub_000C1F50, {0, 5, 0});
  guest::Call(ctx, sub_000C17F0);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C1720) {
  ctx.eax = guest::Read32(kSoundObject);
  guest::Return(ctx);
}

// A placeholder the game calls in many places: does nothing, answers 1.
GUEST_FUNCTION(000C20E0) {
  ctx.eax = 1;
  guest::Return(ctx);
}
