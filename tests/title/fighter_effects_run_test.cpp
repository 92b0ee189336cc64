// The fighters' second and third attack buttons in a round: the moves whose
// character program starts effects of every kind at the fighter's nodes.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Into the round (it starts near present 1070), then B, the second attack
// button, at 1100 while the fighters stand apart.
constexpr char kSparkMove[] = R"(1100 0 b
1103 0
)";
constexpr int kSparksPresents = 1130, kSparksPicture = 1108;

std::string Route() {
  return std::string(title::kToTheFighter) + title::kConfirm + kSparkMove;
}

// The spark move: the character program calls the object scripts' emitter
// command three times at the right fist. A burst (an emitter at the fist's
// place) throws particles whose programs spawn children where they are and
// moving children, start emitters of embers at their own places, leave
// their attachments and set a value; an emitter that follows the fist,
// aimed by its matrix, sends particles that lead particle group 0, whose
// node the children home in on and are pulled towards; and an attachment
// that follows the fist carries an orbit. The aimed emitter and the
// attachment post their object events. Present 1108 shows the burst.
TEST(FighterEffectsRun, TheSparkMoveStartsEmittersWhoseParticlesSpawnChildren) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << Route();
  const wholerun::Result run =
      wholerun::Run(folder, {kSparksPresents, kSparksPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kSparksPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "sparkmove1108.png"));
}

}  // namespace
