// The continue offer after a lost match (continue_offer.h).
#include "tests/title/continue_offer.h"

#include "game/actors/actor_record.h"
#include "game/actors/round_record.h"
#include "game/match_setup/setup_block.h"
#include "tests/title/choices.h"
#include "tests/title/script_tables.h"

namespace title {

using namespace scriptbuild;

namespace {
// The set-up family's questions: the first counting port's number (its
// timer / 114, -1 without one), whether a player in the match pressed
// start, the object of a port; its request post.
constexpr uint32_t kCountdownNumber = 0xD361B, kStartPressed = 0xD364D, kPortObject = 0xD34D7;
constexpr uint32_t kMoveOn = 3;
// The round-result family's commit of the combatants' pending amounts.
constexpr uint32_t kRoundFamily = 0xD38B0, kCommitPending = 0xD3AFD;
// The 32-bit family's A := A & ~B, and its test A & B (into r21).
constexpr uint32_t kClearBits = 0xC5AD1, kTestBits = 0xC5A8F;
// The core family's wait of a random number of frames (1 .. a) and its
// jump to one of a table of weighted targets.
constexpr uint32_t kRandomWait = 0xDA30A, kWeightedJump = 0xD9B36;
constexpr uint16_t kMostFrames = 2;
constexpr int32_t kCycleFrames = 30, kAttackFrames = 4;
const Operand kFrames = R(10), kButton = R(11);
}  // namespace

void ContinueOffer(ScriptImage& img, const Operand& decided, const Operand& control) {
  const Label offer = img.NewLabel(), next_round = img.NewLabel(), move_on = img.NewLabel(),
              counting = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), decided);
  Branch(img, next_round, offer);
  // The match goes on: the phase machine's step goes straight to its next
  // round, which keeps the rounds each side has lost.
  img.Bind(next_round);
  img.Op(kInt32Family, kOr, At(Block(match_setup::kBlock), 0),
         Imm(match_setup::flag::kStraightToRound));
  Jump(img, move_on);
  img.Bind(offer);
  img.Op(kInt32Family, kClearBits, At(Block(match_setup::kBlock), 0),
         Imm(match_setup::flag::kRoundUnderWay));
  const Label wait = img.Here();
  // The round's results commit the fighters' pending play time, and check
  // whether every player has lost: in the frame the offer has run out, the
  // set-up goes on to wait after the lost match (its phase 1).
  img.Op(kRoundFamily, kCommitPending, control, Imm(0));
  img.Op(kSetupFamily, kCountdownNumber, Imm(0));
  // r21 is the number shown: -1 (none) + 1 is 0.
  img.Op(kWordFamily, kAdd, R(kTestRegister), Imm(1));
  Branch(img, move_on, counting);
  img.Bind(counting);
  img.Op(kSetupFamily, kStartPressed, Imm(0));
  img.Op(kSetupFamily, kPortObject, Imm(0));
  // One entry of weight 1 and no target: the jump draws its number and goes
  // on after its table.
  img.Imm16(kCoreFamily, kWeightedJump, 1);
  img.Word(1u << 16);
  img.Word(0);
  // A random wait may end at once (a count of 1 yields no frame), so a
  // frame's wait follows it.
  img.Imm16(kCoreFamily, kRandomWait, kMostFrames);
  img.Imm16(kCoreFamily, kWait, 1);
  Jump(img, wait);
  img.Bind(move_on);
  img.Op(kSetupFamily, kPostRequest, Imm(kMoveOn));
}

void ComputerAttackStart(ScriptImage& img) {
  // The rounds a side may lose, which the match's decision reads.
  img.Op(kWordFamily, kAssign,
         At(Block(match_setup::kBlock), game::actors::round::kRoundsToLose - match_setup::kBlock),
         Imm(1));
  img.Op(kWordFamily, kAssign, kFrames, Imm(0));
  img.Op(kWordFamily, kAssign, kButton, Imm(input::kForward));
}

void ComputerAttackFrame(ScriptImage& img, const Operand& input, const Operand& actor) {
  const Label attack = img.NewLabel(), walking = img.NewLabel(), walk = img.NewLabel(),
              go_on = img.NewLabel(), done = img.NewLabel(), second_side = img.NewLabel();
  // Only the second side's computer attacks: in a round that no player
  // plays, the first side's stands, so two punches never meet.
  Compare(img, At(actor, game::actors::kActorInputPort), 1);
  Branch(img, second_side, done);
  img.Bind(second_side);
  img.Op(kWordFamily, kAdd, kFrames, Imm(1));
  Compare(img, kFrames, kCycleFrames);
  Branch(img, attack, walking);
  img.Bind(attack);
  img.Op(kWordFamily, kAssign, kFrames, Imm(0));
  img.Op(kWordFamily, kAssign, kButton, Imm(input::kAttack1));
  img.Bind(walking);
  Compare(img, kFrames, kAttackFrames);
  Branch(img, walk, go_on);
  img.Bind(walk);
  img.Op(kWordFamily, kAssign, kButton, Imm(input::kForward));
  img.Bind(go_on);
  img.Op(kInt32Family, kOr, input, kButton);
  img.Bind(done);
}

}  // namespace title
