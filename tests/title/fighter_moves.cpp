// The moves the title's fighters play. The state machine's move numbers
// are the game's: 1 stands, 2 walks forward, 3 walks back (the ground
// routine's direction table). A new move starts its motion on the actor's
// motion track; a walk moves the figure a step along the line between the
// fighters every frame, towards the opponent or away. Port 0 starts on the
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
constexpr uint32_t kStartMotion = 0xCCCD2;  // motion family: id A on track B, inline blend-in
constexpr uint32_t kPlaceRoot = 0xD5D72;    // actor family
constexpr uint8_t kFromHere = 1;            // placement case: offset from the actor's position

// ActorRecord fields: the port, the motion track and the current move.
constexpr int32_t kPort = 4, kMotionTrack = 268, kCurrentMove = 540;
constexpr int32_t kWalkForward = 2, kWalkBack = 3;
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

void FighterMoves(ScriptImage& img, const Operand& actor, const Operand& shown) {
  const Operand move = R(12);
  img.Op(kWordFamily, kAssign, move, Disp(actor, kCurrentMove));

  // The move's motion, started when it differs from the one shown: the
  // walks walk, every other move stands.
  const Label walk = img.NewLabel(), not_forward = img.NewLabel(), stand = img.NewLabel(),
              shown_ok = img.NewLabel();
  Compare(img, move, kWalkForward);
  Branch(img, walk, not_forward);
  img.Bind(not_forward);
  Compare(img, move, kWalkBack);
  Branch(img, walk, stand);
  for (const auto& [label, motion] : {std::pair{walk, kMotionWalk}, {stand, kMotionStand}}) {
    img.Bind(label);
    const Label start = img.NewLabel();
    Compare(img, shown, motion);
    Branch(img, shown_ok, start);
    img.Bind(start);
    Motion(img, actor, motion);
    img.Op(kWordFamily, kAssign, shown, Imm(static_cast<uint32_t>(motion)));
    Branch(img, shown_ok, shown_ok);
  }
  img.Bind(shown_ok);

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
}

}  // namespace title
