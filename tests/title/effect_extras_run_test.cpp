// The spark move in a title built with --effect-extras: besides its own
// emitters, the move starts the further effects of effect_extras.cpp at the
// right shoulder. Then the effect-object move, whose effects the first run
// follows to their ends; the second runs the stage's object script.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Into the round (it starts near present 1070), B at 1100 and B with left
// at 1130, as in the fighter effects run; then the match run's walk and
// punches, sixty presents later.
constexpr char kEffectMoves[] = R"(1100 0 b
1103 0
1130 0 b left
1133 0
1160 0 right
1260 0
1265 0 a
1268 0
1295 0 a
1298 0
)";
constexpr int kPresents = 1500, kSparksPicture = 1110, kPunchedPicture = 1320;

// The extras: a spark whose particles keep the emitter's height through
// their first callback and then die, some with an object event, once they
// fall below it; one particle that captures the shoulder's node and
// follows it; particles that bounce on the two fighters' floors, their
// velocity deflected and their colour offset at random by their programs,
// their values handed to their emitter's value hook, which also hears of
// their deaths; points that go with their emitter when it ends; lines
// stretched along their velocity; and points on an attachment at the
// shoulder, each starting an ember emitter that shares the attachment
// before it leaves it. Present 1110 shows them round the shoulder beside
// the spark move's own burst.
//
// The effect-object move's strand cloud ends when its last strand has
// faded, and the lens flare when the round's end is told to every task:
// the second punch lands and knocks the other out, and the round ends.
// Present 1320 shows the fighters after the punches, the billboard (which
// lives as long as the round) still between them.
TEST(EffectExtrasRun, TheSparkMoveCallsTheParticleCallbacksAndHooks) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + title::kConfirm + kEffectMoves;
  wholerun::Options options{kPresents, kSparksPicture, (folder / "pads.txt").string()};
  options.title_options = "--effect-extras";
  options.more_captures = {kPunchedPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "effectextras1110.png"));
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "effectextras1320.png"));
}

// The second stage (the stage column's cursor down twice) and B twice
// during the introduction, as in the crate script run: the second B makes
// the stage's object script call the object scripts' routines and then,
// with the extras, the effect commands: an ember emitter placed once at the
// first fighter's root node, an ember straight from its template at the
// origin, the group slots let go and a purge of banks the title does not
// load. Present 1175 shows the embers.
const std::string kSecondStage = std::string(title::kConfirmTheSecondStage) + R"(1100 0 b
1106 0
1166 0 b
1170 0
)";
constexpr int kCratePresents = 1180, kCratePicture = 1175;

TEST(EffectExtrasRun, TheCratesScriptStartsEmittersThroughTheEffectCommands) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kToTheFighter) + kSecondStage;
  wholerun::Options options{kCratePresents, kCratePicture, (folder / "pads.txt").string()};
  options.title_options = "--effect-extras";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kCratePresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "effectextrascrate1175.png"));
}

}  // namespace
