// A round ended by a port's join (phase_four.h).
#include "tests/title/phase_four.h"

#include <stdexcept>

#include "game/match_setup/setup_block.h"
#include "tests/title/script_tables.h"

namespace title {

using namespace scriptbuild;

namespace {
constexpr int32_t kPhaseFour = 4;
constexpr uint32_t kMoveOn = 3, kRoundOver = 1;
}  // namespace

void LeaveAtPhaseFour(ScriptImage& img, Label release) {
  if (!Chosen().setup_paths) return;
  const Label on = img.NewLabel();
  Compare(img, At(Block(match_setup::kBlock), match_setup::kPhase - match_setup::kBlock),
          kPhaseFour);
  // Equal goes to `release`; any other phase goes to `on`, which is the very next code of the
  // loop.
  Branch(img, release, on);
  img.Bind(on);
}

void EndAtPhaseFour(ScriptImage& img) {
  if (!Chosen().setup_paths) return;
  const Label there = img.NewLabel(), on = img.NewLabel();
  Compare(img, At(Block(match_setup::kBlock), match_setup::kPhase - match_setup::kBlock),
          kPhaseFour);
  Branch(img, there, on);
  // The body is written out of line, so the inline position is kept as an offset to return to.
  const uint32_t resume = img.Cursor() - img.image();
  img.MoveTo(kPhaseFourOffset);
  img.Bind(there);
  img.Op(kSetupFamily, kPostRequest, Imm(kMoveOn));
  img.Op(kProgramFamily, kBroadcast, Imm(kRoundOver));
  img.Op(kThreadFamily, kEndThread);
  // Ending exactly at 0x4000 still fits, which gives the body 0x200 bytes.
  if (img.Cursor() > img.image() + kPhaseFourEnd)
    throw std::runtime_error("the round's end at phase 4 runs past its room");
  // The cursor goes back before `on` is bound, or other phases would branch to just behind the
  // thread's end.
  img.MoveTo(resume);
  img.Bind(on);
}

}  // namespace title
