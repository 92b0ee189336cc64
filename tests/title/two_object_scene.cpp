// The two-object scene at a round's end (two_object_scene.h).
#include "tests/title/two_object_scene.h"

#include <stdexcept>

#include "game/match_setup/setup_block.h"
#include "game/script/script.h"
#include "tests/title/phase_four.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

using namespace scriptbuild;

namespace {
// The set-up family's two-object scene (its operand the fallback port
// record, unused while port 0 plays).
constexpr uint32_t kTwoObjectSceneBody = 0xD3535;
constexpr uint32_t kRoundOver = 1;
constexpr uint32_t kSideZero = match_setup::kActorTable - match_setup::kBlock,
                   kSideOne = kSideZero + 4;
// Port 0's record (the first) from its number on: the number (0) in the
// low half and the state in the high half, so the word is 0 exactly when
// port 0 is out.
constexpr uint32_t kPortZeroState =
    match_setup::kPorts + match_setup::port::kNumber - match_setup::kBlock;
static_assert(match_setup::port::kState == match_setup::port::kNumber + 2);
}  // namespace

void TwoObjectScene(ScriptImage& img) {
  if (!Chosen().setup_paths) return;
  const Label there = img.NewLabel();
  Jump(img, there);
  const uint32_t resume = img.Cursor() - img.image();
  img.MoveTo(kTwoObjectSceneOffset);
  img.Bind(there);
  EndAtPhaseFour(img);
  // The scene pairs port 0's fighter with the cached other side. Once port
  // 0 has left the set-up (its continue countdown ran out during a scene)
  // there is no side to pair: the round ends as any other, and the set-up
  // takes its game over.
  const Label scene = img.NewLabel(), ordinary = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), At(Block(match_setup::kBlock), kPortZeroState));
  Branch(img, ordinary, scene);
  img.Bind(scene);
  // The round's end finishes every program; this one goes on until the
  // fighters are gone, so that it can ask for the scene itself.
  img.Op(kInt32Family, kOr, Global(game::script::kOptions),
         Imm(game::script::kKeepOnFinishMessage));
  img.Op(kProgramFamily, kBroadcast, Imm(kRoundOver));
  // A finished fighter clears its slot of the actor table when its task is
  // torn down, at its next frame: the scene's fighters must come after.
  for (const uint32_t side : {kSideZero, kSideOne}) {
    const Label wait = img.Here(), gone = img.NewLabel(), still = img.NewLabel();
    img.Op(kWordFamily, kAssign, R(kTestRegister), At(Block(match_setup::kBlock), side));
    Branch(img, gone, still);
    img.Bind(still);
    img.Imm16(kCoreFamily, kWait, 1);
    Jump(img, wait);
    img.Bind(gone);
  }
  img.Op(kSetupFamily, kTwoObjectSceneBody, Imm(0));
  img.Op(kThreadFamily, kEndThread);
  if (img.Cursor() > img.image() + kPhaseFourOffset)
    throw std::runtime_error("the two-object scene runs past its room");
  img.MoveTo(resume);
  img.Bind(ordinary);
}

}  // namespace title
