// The title's second stage, steered by scripted pads: the route into the
// match is the match run's, but the stage column's cursor goes down twice,
// past the first stage to the second, whose scene file the round start
// reads; the round's program takes the stage's model from it.

#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/picture_pixels.h"
#include "tests/title/whole_run.h"

namespace {

// After the combatant camera's picture, B with left (back for port 0's
// fighter) plays the effect-object move.
constexpr char kEffectObjectMove[] = R"(1214 0 b left
1217 0
)";

constexpr int kIntroductionPresents = 1106, kIntroductionPicture = 1096;
constexpr int kEarlierRoundPicture = 1190, kRoundPicture = 1210, kBurstPicture = 1240;
constexpr int kRoundPresents = 1246;

std::string IntoTheRound() {
  return std::string(title::kToTheFighter) + title::kConfirmTheSecondStage;
}

// A rectangle of a picture, in pixels: [x0, x1) by [y0, y1).
struct Area {
  int x0, y0, x1, y1;
};

size_t Differing(const std::filesystem::path& a, const std::filesystem::path& b, Area area) {
  return wholerun::DifferingPixels(a, b, area.x0, area.y0, area.x1, area.y1);
}

wholerun::Result RunAlong(const fixtures::ScratchFolder& folder, const std::string& route,
                          int presents, int picture) {
  std::ofstream(folder / "pads.txt") << route;
  const wholerun::Result run =
      wholerun::Run(folder, {presents, picture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, presents);
  return run;
}

// The round's first frames on the second stage fly the introduction: the
// camera's program runs the path camera, whose eye comes down from high over
// the floor's corner toward the fighters' side, easing in and out, while
// its target sinks toward the middle. Meanwhile the crate has broken: it is
// a scene object with one breakable part, the round's program tests each
// fighter's hips against the crate's shape every frame, and the nearer
// fighter's touch at the round's start is a heavy blow that breaks it at
// once; its debris set's first free copy takes the crate's place and its
// blocks fly apart, up and back. Present 1096, some way into the flight,
// shows the whole tiled floor from above its near edge with the far wall,
// the pillars and both fighters small in its middle, no crate, the
// crate's blocks tumbling beyond the floor's far left corner, and on the
// wall the banner of checks (its texture matrix already turned a little
// by its value node) with the two morphing blocks before it.
TEST(StageRun, TheRoundsIntroductionFliesThePathCamera) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run =
      RunAlong(folder, IntoTheRound(), kIntroductionPresents, kIntroductionPicture);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "stageintro1096.png"));
}

// Once both paths have ended the camera's program resets the record for the
// combatant camera, which frames the fighters from their side as on the
// first stage: present 1210 shows them on the tiled floor, the pillars
// behind them (the crate broke at the round's start), and the beacon on
// the left pillar turned part of the way round by its value track (the
// stage's value set, played by the tree's update walk, which the round's
// program runs by refreshing the stage every frame). Between the fighters
// the far wall carries the banner: its material's texture matrix repeats
// the checked texture twice each way, turned a little past a half turn by
// its value node, and its second material's own combiner stage adds a
// glow. Before the wall stand the key-frame block (drawn from its key
// frames by the blending vertex shader, still flat at its first) and the
// morph-target block, darkened by its light-based material.
//
// Present 1190, twenty frames earlier, has the same camera and fighters;
// only the stage's animated parts differ: the beacon turned 60 degrees
// less, and the banner's checks nearly square (a half turn less 9 degrees)
// and scrolled a third of a repeat less.
//
// Then the effect-object move: each frame it plays, the round's program
// sets the crate's scene object up again in the title's burst mode (the
// ground probed below it, the burst's shape set switched off and the
// crate's part whole again) and fills its gauge. The object's update, with
// the gauge full, hands its burst model (a copy of the debris model that
// no entry draws) to the burst task with the fighters' midpoint: the task
// starts, and with both fighters ready the object bursts at once, so the
// task throws the model's blocks apart, broadcasting every frame they fly.
// Present 1240 shows the fighters after the move, with its strands still
// on the fighter's arm and its billboard between them; behind them the
// key-frame block now stands tall (its key-frame position past 1) and the
// banner's checks have turned on.
TEST(StageRun, TheCombatantCameraTakesOverWhenThePathEndsAndTheCrateIsSetUpAgain) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << IntoTheRound() + kEffectObjectMove;
  wholerun::Options options{kRoundPresents, kRoundPicture, (folder / "pads.txt").string()};
  options.more_captures = {kBurstPicture, kEarlierRoundPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kRoundPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "stage1210.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "stageburst1240.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "stage1190.png"));
  const std::filesystem::path &later = run.picture, &earlier = run.more_pictures[1];
  constexpr Area kBeacon{0, 160, 220, 240}, kBanner{500, 300, 790, 490};
  constexpr Area kLeftFighter{280, 340, 400, 800}, kRightFighter{890, 340, 1000, 800};
  EXPECT_GT(Differing(earlier, later, kBeacon), 1000u);
  EXPECT_GT(Differing(earlier, later, kBanner), 10000u);
  EXPECT_EQ(Differing(earlier, later, kLeftFighter), 0u);
  EXPECT_EQ(Differing(earlier, later, kRightFighter), 0u);
}

// A round on the first stage, then the second stage in the same match: the
// walk and the punches win the first stage's round, and at the next
// stage's selection (which remembers the picks) A confirms the fighter,
// down moves the stage column's cursor from the first stage to the second
// and A confirms it. The resource cache keeps what the first round loaded
// for as long as the match lasts, the first stage's model among it, and
// the second stage's round asks for its own model by name: the second
// stage's model has a name of its own, so the round takes it from the
// second stage's scene file and not the first stage's model from the
// cache. The title is built with the round extras, whose crate part takes
// the view test on the model's crate node (on the first stage's model,
// which has no such node, the test read past the model's nodes). Present
// 1600 shows the second stage from the combatant camera: the pillars, the
// banner on the far wall, both fighters, and the crate, which the extras
// keep for the broken part, beside the computer's fighter.
constexpr char kSecondStageNext[] = R"(1440 0 a
1443 0
1460 0 down
1463 0
1466 0 a
1469 0
)";
constexpr int kSecondStageNextPresents = 1610, kSecondStageNextPicture = 1600;

TEST(StageRun, TheSecondStageAfterARoundOnTheFirstIsTheSecondStagesOwnModel) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kToTheFighter) + title::kConfirm +
                                            title::kWalkAndPunches + kSecondStageNext;
  wholerun::Options options{kSecondStageNextPresents, kSecondStageNextPicture,
                            (folder / "pads.txt").string()};
  options.title_options = "--round-extras";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kSecondStageNextPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "secondstagenext1600.png"));
}

// The second stage's object script: while B is held, its thread (run by
// the object-script runner) makes a group of one block from the spare
// debris set and throws it, under gravity, onto the floor (the fighters
// stand still during the introduction). Present 1124, 24 frames after the
// throw, shows the introduction's camera from above the floor's near edge
// and the thrown block in the air to the right of the fighters, in front
// of the far wall. The block's group ends itself some 40 frames after the
// throw and hands the block back.
//
// A second later B again makes the script call the object scripts' routines
// through the object-script command family: the object events at the first
// fighter's parts, the sparks of the hit effects' bank at its right arm, a
// glow at the arm and one at its torso's model node, a lightning trail and
// a node trail from the arm, and a ring of bolt clouds round it on the
// floor; then it throws a second block, whose own script first reads and
// sets the view, puts a glow and a bolt cloud at the block's node, a
// sphere there with its contact query, and tests the fighters' attack
// shapes. Present 1173 shows the glows over the first fighter's shoulder,
// the bolts rising round its feet, the second block in the air before the
// far wall and the pale blue glow where it left the floor.
constexpr char kHoldB[] = R"(1100 0 b
1106 0
1166 0 b
1170 0
)";
constexpr int kThrowPresents = 1180, kThrowPicture = 1124, kCallsPicture = 1173;

TEST(CrateScriptRun, HoldingBThrowsABlockByTheStagesObjectScript) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << IntoTheRound() + kHoldB;
  wholerun::Options options{kThrowPresents, kThrowPicture, (folder / "pads.txt").string()};
  options.more_captures = {kCallsPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kThrowPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "cratescript1124.png"));
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "cratecalls1173.png"));
}

// With the debug level at 3 the same flight shows the camera's debug
// display over it: the path camera's attach marker (its three axes at the
// floor's middle) and the eye's path and its lines to the marker, drawn in
// the scene, and the overlay's heap map along the bottom. (The title gives
// the display's text no formats: it prints nothing.)
TEST(StageRun, TheDebugLevelShowsThePathCamerasState) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << IntoTheRound();
  wholerun::Options options{kIntroductionPresents, kIntroductionPicture,
                            (folder / "pads.txt").string()};
  options.title_options = "--debug-level 3";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kIntroductionPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "stagedebug1096.png"));
}

}  // namespace
