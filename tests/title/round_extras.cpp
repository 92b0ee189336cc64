// The round's side of the round extras (round_extras.h): the shadow, the
// companion's instance, the crate's view test, and the spark move's lit
// orbit lines with the particle operations they use.
#include "tests/title/round_extras.h"

#include <bit>
#include <iterator>
#include <stdexcept>

#include "game/actors/actor_record.h"
#include "game/actors/forms.h"
#include "game/actors/scene_object.h"
#include "game/effects/effect_particle.h"
#include "game/effects/particle_draw.h"
#include "game/match_setup/setup_block.h"
#include "tests/title/choices.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;
namespace pf = game::effects::particle;
namespace fl = game::effects::draw_flags;

// The lights-and-items family: the n-th scene item with a kind, and a view
// of an item for an instance's slot (which lists the instance among those
// the model entries draw a shadow for, cast along the item's position).
// The second stage's second such item is its point light (the first, the
// ambient light, has no position).
constexpr uint32_t kItemFamily = 0xCB320, kFindItem = 0xCB7B4, kItemView = 0xCB732;
constexpr uint32_t kPointLightItem = 1, kFirstSlot = 0;
// The companion's instance that the slot data's restore rebuilds (with its
// values restarted when the instance plays value sets).
constexpr int32_t kCompanionInstance = 16;
// The crate is the stage model's fourth part.
constexpr int16_t kCrateNode = 4;

constexpr uint32_t kSideZero = match_setup::kActorTable - match_setup::kBlock;
constexpr uint32_t kFigure = a::kActorForms + a::kFormModel;

// The lines' template in bank 5, past the extras' and the moves' own.
constexpr uint32_t kOrbitLinesTemplate = 30;
// The opcodes the lines' program uses: colour A's fade with all four
// channels given (class 0xC0, the low four bits name the channels), and
// pair 2's fade; their operations' ranks in the dispatch's list.
constexpr uint8_t kFadeColourA = 0xCF, kFadePair2 = 0xF1;
constexpr uint8_t kColourAFadeRank = 20, kPair2FadeRank = 27;
constexpr uint32_t kOperationBytes = 0x321C4;
constexpr uint8_t kWaitForEver[] = {0x3F, 0xFF};

// The shadow's plane: through the origin (the ground height replaces its
// y), facing up.
constexpr uint32_t kShadowPoint = 0x14DDC0, kShadowNormal = 0x14DDD0;

constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kObjectScriptCall = 0xCF1D1;
constexpr uint32_t kRightArm = 4, kSparkKind = 0, kAtThePart = 0;

uint32_t Pair(int16_t low, int16_t high) {
  return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

}  // namespace

void RoundExtras(ScriptImage& img, const Operand& stage, const Operand& object,
                 const Operand& companion) {
  // The code lies past the program's other parts: there and back.
  const Label there = img.NewLabel(), back = img.NewLabel();
  Jump(img, there);
  img.Bind(back);
  const uint32_t resume = img.Cursor() - img.image();
  img.MoveTo(kRoundExtrasOffset);
  img.Bind(there);
  const Operand scratch = R(12);
  // Port 0's figure in the shadow list: a view of the stage's point light.
  const Label found = img.NewLabel(), no_item = img.NewLabel();
  img.Op(kItemFamily, kFindItem, Imm(kPointLightItem), Imm(0));
  img.Op(kWordFamily, kAssign, R(kTestRegister), R(kResultRegister));
  Branch(img, no_item, found);
  img.Bind(found);
  img.Op(kWordFamily, kAssign, scratch, At(Block(match_setup::kBlock), kSideZero));
  img.Op(kWordFamily, kAssign, scratch, At(scratch, kFigure));
  img.Op(kItemFamily, kItemView, scratch, R(kResultRegister));
  img.Word(kFirstSlot);
  img.Bind(no_item);
  // The stage is the companion's instance.
  img.Op(kWordFamily, kAssign, Disp(companion, kCompanionInstance), stage);
  // The crate's part takes the view test, and its crate stays for the
  // broken part too (the nearer fighter breaks it at once).
  const Label crate = img.NewLabel(), no_crate = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), object);
  Branch(img, no_crate, crate);
  img.Bind(crate);
  img.Op(kWordFamily, kAssign, scratch, object);
  img.Op(kWordFamily, kAdd, scratch, Imm(a::kSceneObjectSize));
  img.Op(kWordFamily, kAssign, At(scratch, a::kEntryFlags), Imm(a::kEntryBreakable));
  img.Op(kWordFamily, kAssign, At(scratch, a::kEntryBrokenNode), Imm(Pair(kCrateNode, 0)));
  img.Bind(no_crate);
  Jump(img, back);
  if (img.Cursor() > img.image() + kRoundExtrasEnd)
    throw std::runtime_error("the round extras run past their room");
  img.MoveTo(resume);
}

void AddRoundExtraTemplates(std::vector<fixtures::EmitterTemplateSpec>& t) {
  t.resize(kOrbitLinesTemplate + 1);
  // Lines that circle their emitter (emission kind 2), each from its tail
  // on the orbit to its place, lit; colour A and pair 2 fade over ten
  // frames.
  std::vector<uint8_t> program = {kFadeColourA, 10, 0x40, 0xC0, 0xFF, 0x80,
                                  kFadePair2,   10, 0x09, 0x80, 0x40};
  program.insert(program.end(), std::begin(kWaitForEver), std::end(kWaitForEver));
  t[kOrbitLinesTemplate] = {
      .control = 2,
      .emitter_life = 6,
      .particle_life = 20,
      .flags = fl::kPointOrLine | fl::kStretched | fl::kLit | (1u << fl::kBlendShift),
      .spawn_radius = 0.15f,
      .rate = 1.0f,
      .size = 0.05f,
      .kind = {0.25f, 0.0f, 0.0f},
      .program = program};
}

void RoundExtraSparkEffects(ScriptImage& img, const Operand& actor) {
  img.Op(kObjectScriptFamily, kObjectScriptCall, Imm(0), actor);
  img.Word(kEmitterCommandCall << 16);
  const uint32_t none = std::bit_cast<uint32_t>(0.0f);
  for (uint32_t w : {kSparkKind, kRightArm, kAtThePart, uint32_t{kHitEffectBank},
                     kOrbitLinesTemplate, 0u, none, none})
    img.Word(w);
}

void WriteRoundExtraTables() {
  PutBytes(kOperationBytes + 0xC0, {kColourAFadeRank});
  PutBytes(kOperationBytes + kFadePair2, {kPair2FadeRank});
  for (uint32_t i = 0; i < 4; ++i) {
    PutFloat(kShadowPoint + 4 * i, i == 3 ? 1.0f : 0.0f);
    PutFloat(kShadowNormal + 4 * i, i == 1 ? 1.0f : 0.0f);
  }
}

}  // namespace title
