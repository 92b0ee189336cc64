// The round's fighters and scene, and their files in the file cache. The
// loader remembers the last selection in the set-up block and releases only
// the groups whose selection changed, so rounds with the same fighters load
// nothing new; the loads themselves return at once for cached names.
#include "game/actors/actor_steps.h"
#include "game/files/file_cache.h"
#include "game/files/load_queue.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/render_device/locals.h"

using namespace match_setup;

namespace {

// The selection cache.
constexpr uint32_t kCachedScene = 0x9C1F74;
constexpr uint32_t kCachedIdentityA = 0x9C1F78, kCachedVariantA = 0x9C1F88;
constexpr uint32_t kCachedIdentityB = 0x9C1F7C, kCachedVariantB = 0x9C1F8C;

// Resource groups.
constexpr uint32_t kCommonGroup = 0x2000, kSceneGroup = 0x10000;
struct Side {
  uint32_t cached_identity, cached_variant;
  uint32_t identity_group, variant_group;
};
constexpr Side kSides[2] = {{kCachedIdentityA, kCachedVariantA, 0x40000, 0x400000},
                            {kCachedIdentityB, kCachedVariantB, 0x80000, 0x800000}};

// File-name kinds of the name builder.
constexpr uint32_t kFighterName = 1, kSceneName = 2, kCommonName = 4;
constexpr uint32_t kFighterBase = 10, kFighterExtra = 30;
constexpr uint32_t kNameBytes = 256;

enum LoadMode : uint32_t { kDirectLoad = 0, kSkipExtra = 1, kQueuedLoad = 2 };
constexpr uint32_t kTeamModeA = 8, kTeamModeB = 9, kExchangeMode = 2, kMirrorMode = 4;
constexpr int32_t kNoExchangeIdentity = 9;
constexpr int32_t kBothPortsMode = 7;
constexpr uint32_t kStageOpponent = 6;  // i16 in the stage entry

void Release(X86Context& ctx, uint32_t groups) {
  guest::Call(ctx, sub_000788A0, {groups, 0});
}

// Releases the side's groups that a new identity or variant makes stale.
void ReleaseChanged(X86Context& ctx, const Side& side, int32_t identity, int32_t variant) {
  if (identity < 1) return;
  if (identity != Word(side.cached_identity)) {
    SetWord(side.cached_identity, identity);
    SetWord(side.cached_variant, variant);
    Release(ctx, side.identity_group | side.variant_group);
  } else if (variant != Word(side.cached_variant)) {
    SetWord(side.cached_variant, variant);
    Release(ctx, side.variant_group);
  }
}

class Loader {
 public:
  Loader(X86Context& ctx, uint32_t mode) : ctx_(ctx), mode_(mode), name_(ctx, kNameBytes) {}

  // Builds the name and loads it unless `load` is false or the mode loads
  // nothing.
  void Load(uint32_t kind, int32_t id, uint32_t number, uint32_t group, bool load = true) {
    guest::Call(ctx_, sub_0004FE20, {name_.at(), kind, static_cast<uint32_t>(id), number, 0, 0});
    if (!load) return;
    if (mode_ == kDirectLoad)
      guest::Call(ctx_, sub_000789C0, {name_.at(), group});
    else if (mode_ == kSkipExtra || mode_ == kQueuedLoad)
      guest::Call(ctx_, sub_00079110, {name_.at(), group});
  }

  void Fighter(const Side& side, int32_t identity, int32_t variant) {
    if (identity < 1) return;
    Load(kFighterName, 0, 0, kCommonGroup);
    Load(kFighterName, identity, kFighterBase, side.identity_group);
    Load(kFighterName, identity, kFighterExtra, side.identity_group, mode_ != kSkipExtra);
    Load(kFighterName, identity, static_cast<uint32_t>(variant), side.variant_group);
  }

 private:
  X86Context& ctx_;
  uint32_t mode_;
  game::render_device::Locals name_;
};

bool Playing(uint32_t p) {
  return StateOf(PortRecord(p)) == kPlaying;
}

// The exchange of the stage's opponent with the port's reserve, and the
// variant the computer opponent takes.
void ChooseOpponent(bool have_side, uint32_t rec, int32_t d, int32_t c) {
  const uint32_t mode = guest::Read32(kMode);
  int32_t g = Word(kOpponentIdentity);
  int32_t v = Word(kOpponentVariant);
  if (mode == kExchangeMode && have_side) {
    const uint32_t stage = guest::Read32(kStageEntry);
    if ((StageFlags() & kStageBit1) == 0 && d != kNoExchangeIdentity && d == g) {
      const int32_t reserve = Word(rec + port::kJoinWord);
      SetWord(rec + port::kJoinWord, d);
      if (stage != 0) SetHalf(stage + kStageOpponent, reserve);
      SetWord(kOpponentIdentity, reserve);
      g = reserve;
    }
  }
  if (mode == kMirrorMode) {
    SetWord(kOpponentVariant, d == g && c == v ? (v == 0 ? 1 : 0) : v);
    return;
  }
  if (!Playing(0)) v = 1;
  if (!Playing(1)) v = 0;
  if (mode == kTeamModeB && have_side) {
    const int32_t listed = Word(kOptionCopy1);
    for (int32_t j = 0; j < listed && j < static_cast<int32_t>(port::kListEntries); ++j) {
      const uint32_t at = 4 * static_cast<uint32_t>(j);
      if (Word(rec + port::kIdentityList + at) != g) continue;
      if (Word(rec + port::kVariantList + at) == v) {
        SetWord(kOpponentVariant, v == 0 ? 1 : 0);
        return;
      }
      break;
    }
  }
  SetWord(kOpponentVariant, v);
}

}  // namespace

// (scene, identity A, variant A, identity B, variant B, load mode): releases
// what changed, then asks the cache for every file of the selection.
GUEST_FUNCTION(0003FFB0) {
  const int32_t scene = static_cast<int32_t>(guest::Arg(ctx, 0));
  const int32_t identity[2] = {static_cast<int32_t>(guest::Arg(ctx, 1)),
                               static_cast<int32_t>(guest::Arg(ctx, 3))};
  const int32_t variant[2] = {static_cast<int32_t>(guest::Arg(ctx, 2)),
                              static_cast<int32_t>(guest::Arg(ctx, 4))};
  const uint32_t mode = guest::Arg(ctx, 5);
  if (scene >= 1 && scene != Word(kCachedScene)) {
    SetWord(kCachedScene, scene);
    Release(ctx, kSceneGroup);
  }
  for (int s = 0; s < 2; ++s) ReleaseChanged(ctx, kSides[s], identity[s], variant[s]);
  guest::Call(ctx, sub_00078680, {0});
  {
    Loader loader(ctx, mode);
    if (scene >= 1) {
      loader.Load(kCommonName, 0, 0, kCommonGroup);
      loader.Load(kSceneName, scene, 0, kSceneGroup);
    }
    for (int s = 0; s < 2; ++s) loader.Fighter(kSides[s], identity[s], variant[s]);
  }
  guest::Return(ctx);
}

// (w): the two sides of the round, from the playing ports or the computer
// opponent, and their files.
GUEST_FUNCTION(00041050) {
  const uint32_t w = guest::Arg(ctx, 0);
  int32_t identity[2] = {-1, -1}, variant[2] = {-1, -1};
  const uint32_t mode = guest::Read32(kMode);
  if (mode == kTeamModeA || mode == kTeamModeB) {
    for (uint32_t p = 0; p < 2; ++p) {
      const uint32_t rec = PortRecord(p);
      const uint32_t cursor = 4 * guest::Read32(rec + port::kCursor);
      if (Playing(p)) {
        SetHalf(rec + port::kIdentity, Word(rec + port::kIdentityList + cursor));
        SetHalf(rec + port::kVariant, Word(rec + port::kVariantList + cursor));
      } else {
        SetWord(kOpponentIdentity, Word(kOpponentList + cursor));
      }
    }
  }
  for (uint32_t p = 0; p < 2; ++p) {
    if (!Playing(p)) continue;
    identity[p] = Half(PortRecord(p) + port::kIdentity);
    variant[p] = Half(PortRecord(p) + port::kVariant);
  }
  for (uint32_t p = 0; p < 2; ++p) {
    if (Playing(p)) continue;
    guest::Call(ctx, sub_00040F40, {w});
    identity[p] = Word(kOpponentIdentity);
    variant[p] = Word(kOpponentVariant);
  }
  if (static_cast<int32_t>(mode) == kBothPortsMode) {
    for (uint32_t p = 0; p < 2; ++p) {
      identity[p] = Half(PortRecord(p) + port::kIdentity);
      variant[p] = Half(PortRecord(p) + port::kVariant);
    }
  }
  guest::Call(ctx, sub_0003FFB0,
              {guest::Read32(kSceneSelection), static_cast<uint32_t>(identity[0]),
               static_cast<uint32_t>(variant[0]), static_cast<uint32_t>(identity[1]),
               static_cast<uint32_t>(variant[1]), kQueuedLoad});
  guest::Return(ctx);
}

// (): the computer opponent's identity and variant against the playing port
// (port 1 when both play). Without a playing port there is nothing to
// exchange or search.
GUEST_FUNCTION(00040F40) {
  int32_t d = -1, c = -1;
  uint32_t rec = 0;
  for (uint32_t p = 0; p < 2; ++p) {
    if (!Playing(p)) continue;
    rec = PortRecord(p);
    d = Half(rec + port::kIdentity);
    c = Half(rec + port::kVariant);
  }
  ChooseOpponent(rec != 0, rec, d, c);
  guest::Return(ctx);
}
