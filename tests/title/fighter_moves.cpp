// The moves the title's fighters play. The state machine's move numbers
// are the game's: 1 stands, 2 walks forward, 3 walks back (the ground
// routine's direction table), 144 is command 0, the first attack button
// without a direction (the attack selection). A new move starts its motion
// on the actor's motion track; a walk moves the figure a step along the line
// between the fighters every frame, towards the opponent or away; an attack
// holds the move (move flag 0x200000: the state machine proposes nothing)
// for the length of its motion, then lets the ground routine stand. The
// motion track advances once a frame here. Port 0 starts on the
// -z side of the reference point and faces +z, the other port the reverse;
// a placement's first offset moves a figure along z (the root setters put
// an offset's x in the z word of an instance that does not turn about y).
#include "tests/title/fighter_moves.h"

#include <utility>

#include "tests/title/choices.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kBranchOnZero = 0xD9AC9;            // core family: on r21 = 0
constexpr uint32_t kAssign = 0xC85C7, kAdd = 0xC84EE;  // word family: A := B, A += B
constexpr uint32_t kTest = 21;
constexpr uint32_t kStartMotion = 0xCCCD2;   // motion family: id A on track B, inline blend-in
constexpr uint32_t kAdvanceTrack = 0xCCCA3;  // motion family: track B a frame on
constexpr uint32_t kPlaceRoot = 0xD5D72;     // actor family
constexpr uint8_t kFromHere = 1;             // placement case: offset from the actor's position

// ActorRecord fields: the port, the motion track and the current move.
constexpr int32_t kPort = 4, kMotionTrack = 268, kCurrentMove = 540;
constexpr int32_t kMoveFlags = 288;
constexpr int32_t kWalkForward = 2, kWalkBack = 3, kAttack = 144;
constexpr uint32_t kHoldMove = 0x200000;
constexpr int32_t kAttackFrames = 20;  // the attack motion's length
// A walk's step in hundredths of a unit a frame; a motion's blend-in, in
// seconds of motion time.
constexpr int16_t kWalkStep = 2;
constexpr float kBlendIn = 4.0f / 60.0f;

uint32_t FloatBits(float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f);
  __builtin_memcpy(&bits, &f, sizeof bits);
  return bits;
}

// r21 := `value` - `constant`: zero when they are equal.
void Compare(ScriptImage& img, const Operand& value, int32_t constant) {
  img.Op(kWordFamily, kAssign, R(kTest), value);
  img.Op(kWordFamily, kAdd, R(kTest), Imm(static_cast<uint32_t>(-constant)));
}

void Branch(ScriptImage& img, Label if_zero, Label otherwise) {
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(if_zero);
  img.Target(otherwise);
}

void Motion(ScriptImage& img, const Operand& actor, int16_t motion) {
  img.Op(kMotionFamily, kStartMotion, Imm(static_cast<uint32_t>(motion)),
         Disp(actor, kMotionTrack));
  img.Word(FloatBits(kBlendIn));
}

// A step of `toward` (+1 towards the opponent, -1 away) for either port.
void Step(ScriptImage& img, const Operand& actor, int16_t toward, Label done) {
  const Label port0 = img.NewLabel(), other = img.NewLabel();
  Compare(img, Disp(actor, kPort), 0);
  Branch(img, port0, other);
  img.Bind(port0);
  ActorCommand(img, kPlaceRoot, kFromHere, static_cast<int16_t>(toward * kWalkStep), 0);
  Branch(img, done, done);
  img.Bind(other);
  ActorCommand(img, kPlaceRoot, kFromHere, static_cast<int16_t>(-toward * kWalkStep), 0);
  Branch(img, done, done);
}

}  // namespace

void ActorCommand(ScriptImage& img, uint32_t body, uint8_t selector, int16_t h4, int16_t h6) {
  Tables& tables = ScriptTables();
  img.Raw(tables.Op(kActorFamily), tables.SubOp(kActorFamily, body), selector);
  img.Word(static_cast<uint16_t>(h4) | static_cast<uint32_t>(static_cast<uint16_t>(h6)) << 16);
}

void FighterMoves(ScriptImage& img, const Operand& actor, const Operand& shown,
                  const Operand& held) {
  const Operand move = R(12);
  img.Op(kWordFamily, kAssign, move, Disp(actor, kCurrentMove));

  // The move's motion, started when it differs from the one shown: the
  // walks walk, the attack attacks, every other move stands. A new attack
  // holds its move for the attack's frames.
  const Label walk = img.NewLabel(), attack = img.NewLabel(), stand = img.NewLabel(),
              shown_ok = img.NewLabel();
  const Label not_forward = img.NewLabel(), not_back = img.NewLabel();
  Compare(img, move, kWalkForward);
  Branch(img, walk, not_forward);
  img.Bind(not_forward);
  Compare(img, move, kWalkBack);
  Branch(img, walk, not_back);
  img.Bind(not_back);
  Compare(img, move, kAttack);
  Branch(img, attack, stand);
  for (const auto& [label, motion] :
       {std::pair{walk, kMotionWalk}, {attack, kMotionAttack}, {stand, kMotionStand}}) {
    img.Bind(label);
    const Label start = img.NewLabel();
    Compare(img, shown, motion);
    Branch(img, shown_ok, start);
    img.Bind(start);
    Motion(img, actor, motion);
    img.Op(kWordFamily, kAssign, shown, Imm(static_cast<uint32_t>(motion)));
    if (motion == kMotionAttack) {
      img.Op(kWordFamily, kAssign, Disp(actor, kMoveFlags), Imm(kHoldMove));
      img.Op(kWordFamily, kAssign, held, Imm(kAttackFrames));
    }
    Branch(img, shown_ok, shown_ok);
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
  img.Op(kWordFamily, kAssign, Disp(actor, kMoveFlags), Imm(0));
  img.Bind(counted);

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

  // The motion goes on by the speed the actor's timer step gives it.
  img.Op(kMotionFamily, kAdvanceTrack, Disp(actor, kMotionTrack));
}

}  // namespace title
