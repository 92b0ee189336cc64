// The fighters' second attack button in a round, alone and with back: the
// moves whose
// character program starts effects of every kind at the fighter's nodes.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Into the round (it starts near present 1070), then B, the second attack
// button, at 1100 while the fighters stand apart, and B with left (back for
// port 0's fighter) at 1130 once the spark move has ended.
constexpr char kEffectMoves[] = R"(1100 0 b
1103 0
1130 0 b left
1133 0
)";
constexpr int kSparksPresents = 1112, kSparksPicture = 1108;
constexpr int kObjectsPresents = 1150, kObjectsPicture = 1142;

std::string Route() {
  return std::string(title::kToTheFighter) + title::kConfirm + kEffectMoves;
}

void RunAlong(int presents, int picture, const char* golden, const char* title_options = "") {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << Route();
  wholerun::Options options{presents, picture, (folder / "pads.txt").string()};
  options.title_options = title_options;
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, presents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, golden));
}

// The spark move: the character program calls the object scripts' emitter
// command four times at the right shoulder (the right arm's node). A burst (an
// emitter at the shoulder's place) throws particles whose programs spawn
// children where they are and moving children, start emitters of embers at
// their own places, leave their attachments and set a value; an emitter that
// follows the shoulder, aimed by its matrix, sends particles that lead particle
// group 0, whose node the children home in on and are pulled towards; embers
// start at the shoulder's place; and an attachment that follows the shoulder
// carries an orbit. The embers and the attachment post their object events.
// The move also starts a node program on the head's node; the character
// program runs the node programs only once the node move has been played
// (secondary_motion_run_test.cpp), so the head keeps its pose here.
// Present 1108 shows the burst; every emitter has ended some twenty frames
// later.
TEST(FighterEffectsRun, TheSparkMoveStartsEmittersWhoseParticlesSpawnChildren) {
  RunAlong(kSparksPresents, kSparksPicture, "sparkmove1108.png");
}

// The effect-object move: the character program calls the object scripts'
// record-driven effect object with a record in its own image, which makes a
// swept ribbon between the fist and the elbow (it warms up for two frames,
// sweeps for ten and fades over six); the named effect, which takes the
// trails' texture group by the name in the image and makes a lens flare at
// a point above the stage; the entry between two parts, a bolt cloud whose
// bursts of forking bolts leave the right shoulder along the arm; and the
// emitters of particle set 0, a strand cloud whose strands spiral down the
// chain of the head, the torso and the right shoulder. Each frame the
// flare's point is projected and the depth surface sampled at it and on two
// rings round it: the renderer reads the depth buffer back for the lock,
// every sample lies behind the light (the empty sky above the floor), so
// the flare is wholly visible and its elements are drawn, as quads in
// screen units. The title's vertex shader 1 is the one every effect object
// draws with, which takes its positions through the view's matrix, so the
// elements land off the screen. Last, the view and effect commands make a
// billboard of the trails' texture at a point of the program's image
// between the fighters, which the program then sizes and makes mostly
// opaque. Present 1142 shows the ribbon's band behind the fist, the bolts,
// the strands and the billboard facing the camera.
TEST(FighterEffectsRun, TheEffectObjectMoveSweepsARibbonAndLightsALensFlare) {
  RunAlong(kObjectsPresents, kObjectsPicture, "objectmove1142.png");
}

// The effect-object move again, with vertex shader 1 taking screen
// positions as they are, so that the lens flare's elements show (the other
// draws with that shader, the bolts and the match display's meters among
// them, land near the screen's top-left corner). Its light in the empty sky: every depth sample
// lies behind it, and present 1142 shows the three elements on the line through the screen's
// centre, the turned square at the light. Under the floor: the floor is nearer than the light at
// every sample, so the flare is wholly hidden and present 1142 shows none of it. A renderer that
// does not read the depth buffer back leaves the samples to whatever guest memory held, which shows
// or hides both alike.
TEST(LensFlareRun, TheFlareShowsInTheSky) {
  RunAlong(kObjectsPresents, kObjectsPicture, "flareshown1142.png", "--screen-flare");
}

TEST(LensFlareRun, TheFloorHidesTheFlareBeneathIt) {
  RunAlong(kObjectsPresents, kObjectsPicture, "flarehidden1142.png",
           "--screen-flare --buried-flare");
}

}  // namespace
