// The moves the title's fighters play. The state machine's move numbers
// are the game's: 1 stands, 2 walks forward, 3 walks back (the ground
// routine's direction table), 144 is command 0, the first attack button
// without a direction (the attack selection), 57 to 59 the ground
// routine's guards and 48 to 56 the guard reaction's moves. A new move
// starts its motion on the actor's motion track and sets the move's flags;
// a walk moves the figure a step along the line between the fighters every
// frame, towards the opponent or away; an attack holds the move (move flag
// 0x200000: the state machine proposes nothing) for the length of its
// motion, then lets the ground routine stand; so does a reaction the hit
// application gives; a guard holds up its arms in the guard form for as
// long as the state machine keeps a guard move; a knocked-out fighter goes
// down and stays there. The motion track advances once a frame here. Port 0
// starts on the -x side of the reference point and faces +x, the other port
// the reverse; a placement's first offset moves a figure along x.
#include "tests/title/fighter_moves.h"

#include <bit>
#include <initializer_list>
#include <utility>

#include "game/actors/actor_record.h"
#include "tests/title/choices.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/fighter_flow_families.h"
#include "tests/title/fighter_move_overlay.h"
#include "tests/title/fighter_script_families.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

constexpr uint32_t kStartMotion = 0xCCCD2;   // motion family: id A on track B, inline blend-in
constexpr uint32_t kAdvanceTrack = 0xCCCA3;  // motion family: track B a frame on
constexpr uint32_t kPlaceRoot = 0xD5D72;     // actor family
// The actor field family: hit strength, move timers, an attack shape at a
// model node (each takes the actor as operand B and byte 2 as a number).
constexpr uint32_t kFieldFamily = 0xD40E0;
constexpr uint32_t kHitStrength = 0xD4287, kMoveTimers = 0xD430E, kAttackShape = 0xD4594;
constexpr uint8_t kFromHere = 1;  // placement case: offset from the actor's position

// The ActorRecord's status flag and attack flag of a finishing blow; the
// attack flag of a middle attack (a standing guard holds it); the move flag
// of an attack under way (the opponent's guard request and guard moves wait
// for it); the move flag of the standing guard's form (the hit application
// guards a high or middle attack against it).
constexpr uint32_t kFinisher = 0x8, kFinishingAttack = 0x2000, kMiddleAttack = 0x100;
constexpr uint32_t kAttacking = 0x80000000u, kGuardForm = 0x1;
constexpr int32_t kStand = 1, kWalkForward = 2, kWalkBack = 3;
// The ground routine's guard moves (57 to 59) and the guard reaction's
// moves (48 to 56): the fighter holds its guard through all of them.
constexpr int32_t kFirstGuardMove = 48, kLastGuardMove = 59;
// The down timer (8.8) stays -1 once the fighter is knocked out.
constexpr int32_t kKnockedOut = -1;
constexpr uint32_t kHoldMove = 0x200000;
constexpr int32_t kAttackFrames = 20, kReelFrames = 20;  // the motions' lengths
// The punch: strength 20; live from its 6th frame to its 12th (the arm is
// out); a sphere of radius 0.15 at the right hand, 0.6 down the hanging arm
// (hundredths for the centre, two-hundredths for the radius).
constexpr int16_t kPunchStrength = 20, kPunchStart = 6, kPunchEnd = 12;
constexpr int16_t kRightArm = 4, kHandDown = -60, kHandRadius = 30;
// The effects the punch spawns at the fighter's nodes (the object-script
// family's effect at a character; the actor's time step, 256 a frame,
// divides the frame counts, so they are frames): kind 1 the glow with a
// lightning trail, 2 the lone glow, 3 the blade trail, 4 the lightning
// trail, 5 the effect trail and 6 the streak trail. The blade follows the
// right foot (the spawner draws one only for parts 10 and up), the others
// the right arm. Each warms up for two frames, lives four and fades over
// four as the arm goes out: a punch's effects are gone some eleven frames
// after it began, so none outlives it into the run's next pictures.
constexpr uint32_t kObjectScriptFamily = 0xCF1B0, kEffectAtCharacter = 0xCF30C;
constexpr int16_t kRightFoot = 20;
struct NodeEffect {
  uint32_t kind;
  int16_t part;
};
constexpr NodeEffect kNodeEffects[] = {{1, kRightArm}, {2, kRightArm}, {3, kRightFoot},
                                       {4, kRightArm}, {5, kRightArm}, {6, kRightArm}};
constexpr uint32_t kEffectWarmUp = 2, kEffectLife = 4, kEffectFade = 4;
// A walk's step in hundredths of a unit a frame; a motion's blend-in, in
// seconds of motion time.
constexpr int16_t kWalkStep = 2;
constexpr float kBlendIn = 4.0f / 60.0f;

void Motion(ScriptImage& img, const Operand& actor, int16_t motion) {
  img.Op(kMotionFamily, kStartMotion, Imm(static_cast<uint32_t>(motion)),
         At(actor, a::kActorMotionPlayer));
  img.Word(std::bit_cast<uint32_t>(kBlendIn));
}

// A field command on the actor in the plain register `actor`: byte 2 holds
// `number`, the inline 16-bit words follow the instruction.
void Field(ScriptImage& img, uint32_t body, const Operand& actor, uint8_t number,
           std::initializer_list<int16_t> words) {
  RawCommand(img, kFieldFamily, body, number, static_cast<uint8_t>(actor.number), words);
}

// The punch's set-up: its strength, its live frames, its shape. It is a
// finishing blow: the actor's status bit 3 and the attack's flag 0x2000
// make a knock-out by it one that the end of the round plays again (the
// end-of-round kind reads both).
void Punch(ScriptImage& img, const Operand& actor) {
  img.Op(kInt32Family, kOr, At(actor, a::kActorStatus), Imm(kFinisher));
  img.Op(kInt32Family, kOr, At(actor, a::kActorAttack), Imm(kFinishingAttack | kMiddleAttack));
  Field(img, kHitStrength, actor, 0, {kPunchStrength, 1});
  Field(img, kMoveTimers, actor, 0, {kPunchStart, kPunchEnd});
  // node, centre x, y, z, radius, (pad), then the effect word (none).
  Field(img, kAttackShape, actor, 0, {kRightArm, 0, kHandDown, 0, kHandRadius, 0, 0, 0});
  for (const NodeEffect& effect : kNodeEffects) {
    img.Op(kObjectScriptFamily, kEffectAtCharacter, actor);
    for (uint32_t w :
         {effect.kind, static_cast<uint32_t>(effect.part), kEffectWarmUp, kEffectLife, kEffectFade})
      img.Word(w);
  }
}

// A step of `toward` (+1 towards the opponent, -1 away) for either port.
void Step(ScriptImage& img, const Operand& actor, int16_t toward, Label done) {
  const Label port0 = img.NewLabel(), other = img.NewLabel();
  Compare(img, At(actor, a::kActorPort), 0);
  Branch(img, port0, other);
  img.Bind(port0);
  ActorCommand(img, kPlaceRoot, kFromHere, static_cast<int16_t>(toward * kWalkStep), 0);
  Jump(img, done);
  img.Bind(other);
  ActorCommand(img, kPlaceRoot, kFromHere, static_cast<int16_t>(-toward * kWalkStep), 0);
  Jump(img, done);
}

}  // namespace

void ActorCommand(ScriptImage& img, uint32_t body, uint8_t selector, int16_t h4, int16_t h6) {
  RawCommand(img, kActorFamily, body, selector, 0, {h4, h6});
}

void FighterMoves(ScriptImage& img, const Operand& actor, const Operand& shown,
                  const Operand& held) {
  const Operand move = R(12);
  img.Op(kWordFamily, kAssign, move, At(actor, a::kActorMove));

  // The move's motion, started when it differs from the one shown: a
  // knocked-out fighter (its down timer stays -1) goes down for good; the
  // walks walk, the attack attacks, the guard moves guard, the stand
  // stands, and every other move (the reactions the hit application gives)
  // reels. A motion's start sets the move's flags; a new attack or reaction
  // holds its move for its motion's frames.
  const Label walk = img.NewLabel(), attack = img.NewLabel(), guard = img.NewLabel(),
              stand = img.NewLabel(), reel = img.NewLabel(), down = img.NewLabel(),
              shown_ok = img.NewLabel();
  const Label standing = img.NewLabel(), not_forward = img.NewLabel(), not_back = img.NewLabel(),
              not_attack = img.NewLabel();
  const Label sparks = img.NewLabel(), not_sparks = img.NewLabel(), objects = img.NewLabel(),
              not_objects = img.NewLabel();
  const Label nodes = img.NewLabel(), not_nodes = img.NewLabel();
  Compare(img, At(actor, a::kActorDownTimer), kKnockedOut);
  Branch(img, down, standing);
  img.Bind(standing);
  Compare(img, move, kWalkForward);
  Branch(img, walk, not_forward);
  img.Bind(not_forward);
  Compare(img, move, kWalkBack);
  Branch(img, walk, not_back);
  img.Bind(not_back);
  Compare(img, move, kAttackMove);
  Branch(img, attack, not_attack);
  img.Bind(not_attack);
  Compare(img, move, kSparkMove);
  Branch(img, sparks, not_sparks);
  img.Bind(not_sparks);
  Compare(img, move, kEffectObjectMove);
  Branch(img, objects, not_objects);
  img.Bind(not_objects);
  Compare(img, move, kNodeMove);
  Branch(img, nodes, not_nodes);
  img.Bind(not_nodes);
  for (int32_t guard_move = kFirstGuardMove; guard_move <= kLastGuardMove; ++guard_move) {
    const Label next = img.NewLabel();
    Compare(img, move, guard_move);
    Branch(img, guard, next);
    img.Bind(next);
  }
  Compare(img, move, kStand);
  Branch(img, stand, reel);
  // The effect moves play the attack's motion; `shown` tells them apart.
  constexpr int16_t kShownSparks = kMotionCount, kShownObjects = kMotionCount + 1,
                    kShownNodes = kMotionCount + 2;
  const struct {
    Label label;
    int16_t motion, shown;
    uint32_t flags;  // the move flags from the motion's start
    int32_t hold;    // frames; -1 for good, 0 not held
  } kChoices[] = {{walk, kMotionWalk, kMotionWalk, 0, 0},
                  {attack, kMotionAttack, kMotionAttack, kHoldMove | kAttacking, kAttackFrames},
                  {sparks, kMotionAttack, kShownSparks, kHoldMove, kAttackFrames},
                  {objects, kMotionAttack, kShownObjects, kHoldMove, kAttackFrames},
                  {nodes, kMotionAttack, kShownNodes, kHoldMove, kAttackFrames},
                  {guard, kMotionGuard, kMotionGuard, kGuardForm, 0},
                  {stand, kMotionStand, kMotionStand, 0, 0},
                  {reel, kMotionHit, kMotionHit, kHoldMove, kReelFrames},
                  {down, kMotionDown, kMotionDown, kHoldMove, -1}};
  for (const auto& choice : kChoices) {
    img.Bind(choice.label);
    const Label start = img.NewLabel();
    Compare(img, shown, choice.shown);
    Branch(img, shown_ok, start);
    img.Bind(start);
    Motion(img, actor, choice.motion);
    img.Op(kWordFamily, kAssign, shown, Imm(static_cast<uint32_t>(choice.shown)));
    if (choice.label == attack) Punch(img, actor);
    if (choice.label == sparks) {
      SparkMoveEffects(img, actor);
      StartNodePrograms(img, actor);
    }
    if (choice.label == objects) EffectObjectMoveEffects(img, actor);
    if (choice.label == nodes) NodeMoveStart(img, actor);
    img.Op(kWordFamily, kAssign, At(actor, a::kActorMoveFlags), Imm(choice.flags));
    if (choice.hold != 0)
      img.Op(kWordFamily, kAssign, held, Imm(choice.hold > 0 ? choice.hold : 0));
    if (choice.label == objects) HoldThroughScriptFamilies(img, held, choice.hold);
    if (choice.label == objects) HoldThroughFlowFamilies(img, held);
    Jump(img, shown_ok);
  }
  img.Bind(shown_ok);

  // A held move counts its frames down and lets go at the last.
  const Label holding = img.NewLabel(), counted = img.NewLabel(), let_go = img.NewLabel();
  Compare(img, held, 0);
  Branch(img, counted, holding);
  img.Bind(holding);
  img.Op(kWordFamily, kAdd, held, Imm(static_cast<uint32_t>(-1)));
  Compare(img, held, 0);
  Branch(img, let_go, counted);
  img.Bind(let_go);
  img.Op(kWordFamily, kAssign, At(actor, a::kActorMoveFlags), Imm(0));
  img.Bind(counted);
  EffectObjectMoveOverlay(img, shown, kShownObjects, held);

  // The walks' steps.
  const Label forward = img.NewLabel(), maybe_back = img.NewLabel(), back = img.NewLabel(),
              done = img.NewLabel();
  Compare(img, move, kWalkForward);
  Branch(img, forward, maybe_back);
  img.Bind(maybe_back);
  Compare(img, move, kWalkBack);
  Branch(img, back, done);
  img.Bind(forward);
  Step(img, actor, 1, done);
  img.Bind(back);
  Step(img, actor, -1, done);
  img.Bind(done);

  RunNodePrograms(img, actor);

  // The motion goes on by the speed the actor's timer step gives it.
  img.Op(kMotionFamily, kAdvanceTrack, At(actor, a::kActorMotionPlayer));
}

}  // namespace title
