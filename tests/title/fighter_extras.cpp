// The character program's side of the round extras (round_extras.h), by the
// frames counted from the start of its frame loop (the fighters stand, the
// walk begins later):
//
//   40  at the frame's end (after the situation step, which rewrites the
//       status): a contact slot (an attack of no reach that hits standing
//       targets) and status bit 14, so the next frame's contact step of the
//       pair (in the chain of whichever fighter's program runs first) judges
//       it and measures the reach; both taken back after the moves of frame
//       42 (the round's start locks attacks until frame 25)
//    8  after the moves: the state of form 1 (sub-state 1) ended through the
//       field family's state change, which starts the effect at the actor's
//       node and switches back to form 0
//    9  before the state machine: form 1 with a pending gauge to spend, which
//       the meters' update spends; form 0 again after the moves
//   12..14  the collision overlay's attack view of both ports
//
// and on every frame of a punch its attack flags break a guard, and the
// defender's low-guard mark (against which a break holds) is lifted.
#include <bit>
#include <functional>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "tests/title/fighter_moves.h"
#include "tests/title/round_extras.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

const Operand kCount = R(6);

constexpr uint32_t kFieldFamily = 0xD40E0, kStateChange = 0xD43B7;
constexpr uint32_t kOverlay = 0xD3E2F;
constexpr uint32_t kAndBits = 0xC5D5B;  // 32-bit integer family: A &= B

// The contact slot: its flags (hits a standing target), the move it stands
// for (0) and its reach (none); status bit 14 lets an attack connect.
constexpr uint32_t kHitsStanding = 0x1000, kMayConnect = 0x4000;
constexpr uint32_t kContactFlags = 2008, kContactMove = 2012, kContactReach = 2016;
// The frame the slot is set: the round's start locks attacks for 25 frames
// (its +676 counts 6400 down by the time step).
constexpr int32_t kJudged = 40;
// Form 1 with sub-state 1, form 1 alone; a gauge spent.
constexpr uint32_t kFormOneSubOne = 0x11, kFormOne = 0x10;
constexpr int32_t kSpent = -5;
// The guard break (attack flags bit 17).
constexpr uint32_t kGuardBreak = 0x20000, kLowGuard = 0x2;
// The overlay's words of ports 0 and 1 (GameOptions A +28): the attack view.
constexpr uint32_t kOverlayWords = 28, kAttackViews = 0x00010001;

void AtCount(ScriptImage& img, int32_t value, const std::function<void()>& emit) {
  const Label now = img.NewLabel(), later = img.NewLabel();
  Compare(img, kCount, value);
  Branch(img, now, later);
  img.Bind(now);
  emit();
  img.Bind(later);
}

}  // namespace

void FighterExtrasStart(ScriptImage& img) {
  img.Op(kWordFamily, kAssign, kCount, Imm(0));
}

void FighterExtrasBefore(ScriptImage& img, const Operand& actor) {
  img.Op(kWordFamily, kAdd, kCount, Imm(1));
  AtCount(img, 9, [&] {
    img.Op(kWordFamily, kAssign, At(actor, a::kActorState), Imm(kFormOne));
    img.Op(kWordFamily, kAssign, At(actor, a::kActorPendingGauge),
           Imm(static_cast<uint32_t>(kSpent)));
  });
}

void FighterExtrasAfter(ScriptImage& img, const Operand& actor) {
  AtCount(img, kJudged + 2, [&] {
    img.Op(kInt32Family, kAndBits, At(actor, a::kActorStatus), Imm(~kMayConnect));
    img.Op(kWordFamily, kAssign, At(actor, kContactFlags), Imm(0));
  });
  AtCount(img, 8, [&] {
    img.Op(kWordFamily, kAssign, At(actor, a::kActorState), Imm(kFormOneSubOne));
    RawCommand(img, kFieldFamily, kStateChange, 0, static_cast<uint8_t>(actor.number), {});
  });
  AtCount(img, 9, [&] { img.Op(kWordFamily, kAssign, At(actor, a::kActorState), Imm(0)); });
  const Operand overlay = At(Block(match_setup::kOptionsA), kOverlayWords);
  AtCount(img, 12, [&] { img.Op(kWordFamily, kAssign, overlay, Imm(kAttackViews)); });
  AtCount(img, 15, [&] { img.Op(kWordFamily, kAssign, overlay, Imm(0)); });
  img.Op(kActorStepFamily, kOverlay, actor, Imm(0));
  // The punch breaks a guard: its flags are set when it starts, so the bit
  // goes in on each of its frames, before the pair's hit exchange.
  const Operand opponent = R(16);
  const Label punching = img.NewLabel(), other = img.NewLabel();
  Compare(img, At(actor, a::kActorMove), kAttackMove);
  Branch(img, punching, other);
  img.Bind(punching);
  img.Op(kInt32Family, kOr, At(actor, a::kActorAttack), Imm(kGuardBreak));
  // The punch meets a high guard: the defender's low-guard mark, which the
  // computer's guard gives (its guard request with back held), is lifted
  // before the pair's hit exchange, which runs in the chain of whichever
  // fighter's program comes first in the frame.
  img.Op(kWordFamily, kAssign, opponent, At(actor, a::kActorOpponent));
  img.Op(kInt32Family, kAndBits, At(opponent, a::kActorStatus), Imm(~kLowGuard));
  img.Bind(other);
  // The same for the defender's own program, which may run first: its
  // low-guard mark goes while its opponent punches.
  const Label punched = img.NewLabel(), alone = img.NewLabel(), linked = img.NewLabel();
  img.Op(kWordFamily, kAssign, opponent, At(actor, a::kActorOpponent));
  img.Op(kWordFamily, kAssign, R(kTestRegister), opponent);
  Branch(img, alone, linked);
  img.Bind(linked);
  Compare(img, At(opponent, a::kActorMove), kAttackMove);
  Branch(img, punched, alone);
  img.Bind(punched);
  img.Op(kInt32Family, kAndBits, At(actor, a::kActorStatus), Imm(~kLowGuard));
  img.Bind(alone);
}

void FighterExtrasEnd(ScriptImage& img, const Operand& actor) {
  AtCount(img, kJudged, [&] {
    img.Op(kWordFamily, kAssign, At(actor, kContactFlags), Imm(kHitsStanding));
    img.Op(kWordFamily, kAssign, At(actor, kContactMove), Imm(0));
    img.Op(kWordFamily, kAssign, At(actor, kContactReach), Imm(std::bit_cast<uint32_t>(0.0f)));
    img.Op(kInt32Family, kOr, At(actor, a::kActorStatus), Imm(kMayConnect));
  });
}

}  // namespace title
