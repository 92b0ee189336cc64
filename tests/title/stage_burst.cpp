#include "tests/title/stage_burst.h"

#include <iterator>

#include "game/actors/actor_record.h"
#include "game/actors/scene_object.h"
#include "game/match_setup/setup_block.h"
#include "tests/title/choices.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/script_tables.h"
#include "tests/title/state_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

// The object update family: the object's set-up (object, mode) and its
// gauge raised (object, amount).
constexpr uint32_t kSetUp = 0xD541D, kRaiseGauge = 0xD5487;
// The shape family's new set (shapes, list).
constexpr uint32_t kNewShapeSet = 0xCD3A3;
// The burst's set holds six shapes (the update turns the sixth on and the
// first off as the parts fly) in a list no test reads.
constexpr uint32_t kBurstShapes = 6, kBurstList = 7;
// The set-up's modes, by the case bodies the two tables give them: the
// object's flags (|= 3, |= 0x43, |= 0x83, |= 0x1000, the burst set
// switched off, nothing) and its parts' damage (one hit from breaking,
// broken with the shape off, broken, whole). The title's burst mode
// switches the burst set off and makes the crate whole again.
constexpr uint32_t kBurstMode = 4;
constexpr uint32_t kFlagModes = 0x6B198, kDamageModes = 0x6B1B8;
constexpr uint32_t kFlagBodies[8] = {0x6AFC5, 0x6AFCA, 0x6AFCF, 0x6B011,
                                     0x6AFD6, 0x6B018, 0x6B018, 0x6B018};
constexpr uint32_t kDamageBodies[8] = {0x6B09A, 0x6B0AB, 0x6B0BC, 0x6B0C9,
                                       0x6B0C9, 0x6B0C9, 0x6B0C9, 0x6B0C9};

}  // namespace

void StageBurstParts(ScriptImage& img, const Operand& object) {
  img.Op(kModelFamily, kNewInstance, Imm(0), Imm(0));
  img.String(kDebrisResource);
  img.Op(kWordFamily, kAssign, At(object, a::kObjectBurstModel), R(kResultRegister));
  img.Op(kShapeFamily, kNewShapeSet, Imm(kBurstShapes), Imm(kBurstList));
  img.Op(kWordFamily, kAssign, At(object, a::kObjectBurstShapes), R(kResultRegister));
}

void StageBurstOnEffectMove(ScriptImage& img, const Operand& object, const Operand& scratch) {
  constexpr uint32_t kSides = match_setup::kActorTable - match_setup::kBlock;
  for (uint32_t side : {kSides, kSides + 4}) {
    const Label absent = img.NewLabel(), present = img.NewLabel(), other = img.NewLabel(),
                playing = img.NewLabel();
    img.Op(kWordFamily, kAssign, scratch, At(Block(match_setup::kBlock), side));
    img.Op(kWordFamily, kAssign, R(kTestRegister), scratch);
    Branch(img, absent, present);
    img.Bind(present);
    Compare(img, At(scratch, a::kActorMove), kEffectObjectMove);
    Branch(img, playing, other);
    img.Bind(playing);
    img.Op(kObjectUpdateFamily, kSetUp, object, Imm(kBurstMode));
    img.Op(kObjectUpdateFamily, kRaiseGauge, object, Imm(a::kObjectGaugeMaximum));
    img.Bind(other);
    img.Bind(absent);
  }
}

void WriteStageBurstTables() {
  for (uint32_t mode = 0; mode < std::size(kFlagBodies); ++mode) {
    Put32(kFlagModes + 4 * mode, kFlagBodies[mode]);
    Put32(kDamageModes + 4 * mode, kDamageBodies[mode]);
  }
  WriteStateTable({"gauge burst",
                   0x6C2E0,
                   0x6C2F4,
                   {0x6BFA7, 0x6BFB0, 0x6C2A8, 0x6C2CF, 0x6C2D8},
                   {{0, 0x6BFA7}, {1, 0x6BFB0}, {240, 0x6C2A8}, {241, 0x6C2CF}},
                   0x6C2D8});
  // The parts' throw: up by 40 times 0.02 a frame (every part lies further
  // from the fighters' midpoint than the image's distance of 1 at 0x141ADC),
  // spinning by 0.05 of a random draw and 0.1 more; a bounce keeps half
  // the upward speed, turned down.
  PutFloat(0x1447C8, 0.02f);
  PutFloat(0x1447C4, 0.05f);
  PutFloat(0x14479C, -0.5f);
}

}  // namespace title
