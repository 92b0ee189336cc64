#include "tests/title/crate_effect_commands.h"

#include <iterator>

#include "game/model/model_instance.h"
#include "tests/harness/float_script_builder.h"
#include "tests/title/choices.h"
#include "tests/title/crate_calls.h"
#include "tests/title/title.h"

namespace title {

namespace {

namespace fs = floatscript;

// The object-script runner's op for the effect commands, and their bodies
// by sub-op.
constexpr uint8_t kEffectOp = 17;
constexpr uint32_t kOpTable = 0x9606E8, kEffectFamily = 0x94310, kEffectCaseTable = 0x945B4;
constexpr uint32_t kEffectBodies[] = {0x94331, 0x9437F, 0x94421, 0x94458, 0x9448F,
                                      0x944C4, 0x94500, 0x94535, 0x94545, 0x94563};
enum EffectSub : uint8_t {
  kAttachedEmitter = 1,  // group, bank, template, node; then 1 (placed once) or 0 (linked)
  kReleaseGroupSlots = 7,
  kPurgeBanks = 8,  // then the lowest and the highest bank
  kParticle = 9,    // group, bank, template
};
constexpr uint32_t kEmberTemplate = 7;  // the spark move's embers
// Banks above every bank the title loads: the purge finds nothing to end.
constexpr uint32_t kUnusedBanks[2] = {30, 31};

}  // namespace

uint32_t WriteCrateEffectCommands(uint32_t at) {
  fs::Program p(at);
  // An ember emitter placed once at the first fighter's root node (its
  // model instance's first node's scene node), at the next emitter tick.
  p.Pair(kEffectOp, kAttachedEmitter, fs::Inline(0), fs::Inline(kHitEffectBank));
  p.More(fs::Inline(kEmberTemplate));
  p.More(
      fs::PtrTo(game::model::kModelNodeScene, fs::Ptr(game::model::kInstanceNodes, kInstanceSlot)));
  p.Word(1);
  // An ember straight from its template, at the origin.
  p.Pair(kEffectOp, kParticle, fs::Inline(0), fs::Inline(kHitEffectBank));
  p.More(fs::Inline(kEmberTemplate));
  p.Bare(kEffectOp, kReleaseGroupSlots);
  p.Bare(kEffectOp, kPurgeBanks);
  for (uint32_t bank : kUnusedBanks) p.Word(bank);
  return p.Here();
}

void WriteCrateEffectCommandTables() {
  Put32(kOpTable + 4 * kEffectOp, kEffectFamily);
  for (uint32_t i = 0; i < std::size(kEffectBodies); ++i)
    Put32(kEffectCaseTable + 4 * i, kEffectBodies[i]);
}

}  // namespace title
