// Writes the synthetic title into a folder:
//   title_builder [--faulting] <assets folder> [--debug-level N] [switch ...]
// --faulting writes the title built to stop on a guest read fault;
// --debug-level N has the front end set the game's debug level to N; the
// other switches (kSwitches below) each add content that only the whole
// runs asking for it play.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "runtime/app/log.h"
#include "tests/title/title.h"

namespace {

// Turns a command line into a title::BuildOptions and hands it, with the assets folder, to
// title::Build. One table drives both the parsing and the usage text: FindSwitch looks an argument
// up in it, and main sets the option its row points to. The whole command line is read before
// logging starts or the build is called, so a bad one does neither. The exit code tells the
// outcomes apart: 0 for a finished build, 1 for one that threw, 2 for unusable arguments.
struct Switch {
  const char* name;
  bool title::BuildOptions::*field;
  const char* what;
};

// One line each, so that a new switch is one more line.
constexpr Switch kSwitches[] = {
    {"--faulting", &title::BuildOptions::faulting, "stop on a guest read fault"},
    {"--run-to-the-end", &title::BuildOptions::run_to_the_end,
     "a won match moves the set-up on to the run's end"},
    {"--text-menus", &title::BuildOptions::text_menus,
     "port 0's character program opens the text menu's pages"},
    {"--debug-reports", &title::BuildOptions::debug_reports,
     "the title's data trips the game's own debug reports"},
    {"--music-unlocked", &title::BuildOptions::music_unlocked,
     "the main menu shows its music panel entry"},
    {"--match-panels", &title::BuildOptions::match_panels,
     "the round has the match display's panels and histories"},
    {"--front-end-viewers", &title::BuildOptions::front_end_viewers,
     "sub-modes 0 and 1 run the front end's viewer loop"},
    {"--model-checks", &title::BuildOptions::model_checks,
     "a round on the second stage starts the model checks' program"},
    {"--effect-extras", &title::BuildOptions::effect_extras,
     "the spark move also starts the further effects"},
    {"--moving-parts", &title::BuildOptions::moving_parts, "the second stage has the moving parts"},
    {"--continue-offer", &title::BuildOptions::continue_offer,
     "the computer wins one-round matches and the continue offer runs"},
    {"--actor-commands", &title::BuildOptions::actor_commands,
     "the fighters work through the actor command families and the debug pages"},
    {"--camera-checks", &title::BuildOptions::camera_checks,
     "the camera's program runs the camera checks"},
    {"--scene-nodes", &title::BuildOptions::scene_nodes,
     "a round on the second stage starts the scene nodes' program (hinge limits, skinning, "
     "sorted deferred draws)"},
    {"--stage-tracks", &title::BuildOptions::stage_tracks,
     "the second stage's beacon drops by its own keys; its values are applied twice"},
    {"--node-directions", &title::BuildOptions::node_directions,
     "the round turns a pivot by the direction commands and switches its controller"},
    {"--viewer-options", &title::BuildOptions::viewer_options,
     "the viewer starts with argument 0 and draws its marks"},
    {"--setup-paths", &title::BuildOptions::setup_paths,
     "ports may join a round (phase 4) and mode 8; a round's end starts the two-object scene"},
    {"--round-extras", &title::BuildOptions::round_extras,
     "the round breaks a guard, casts a shadow and reaches the rarer fighter and effect paths"},
    {"--screen-flare", &title::BuildOptions::screen_flare,
     "vertex shader 1 takes screen positions as they are: the lens flare's elements show"},
    {"--buried-flare", &title::BuildOptions::buried_flare,
     "the lens flare's light lies under the floor, which hides it"},
};

// Matches the whole name exactly, so a prefix finds nothing. The result points into the static
// table and stays valid; null means the argument is something else, which main goes on to sort
// out.
const Switch* FindSwitch(const char* name) {
  for (const Switch& s : kSwitches) {
    if (std::strcmp(s.name, name) == 0) return &s;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  title::BuildOptions options;
  const char* assets = nullptr;
  bool usable = true;
  for (int i = 1; i < argc && usable; ++i) {
    if (const Switch* s = FindSwitch(argv[i])) {
      // The row holds a pointer to a member, not to an object, so it is applied to this run's
      // options here. Repeating a switch changes nothing.
      options.*(s->field) = true;
    } else if (std::strcmp(argv[i], "--debug-level") == 0 && i + 1 < argc) {
      // The increment consumes the number: in "--debug-level 3 out" the loop goes on at "out", so
      // 3 is not taken for the folder. With no argument after it, the switch fails the test above
      // and ends as unusable.
      options.debug_level = static_cast<int16_t>(std::atoi(argv[++i]));
    } else if (assets == nullptr && argv[i][0] != '-') {
      // Only the first argument without a leading dash lands here; a second one finds the folder
      // set and makes the line unusable.
      assets = argv[i];
    } else {
      usable = false;
    }
  }
  if (!usable || assets == nullptr) {
    std::fprintf(stderr, "usage: title_builder <assets folder> [--debug-level N] [switch ...]\n");
    // The longest name, --front-end-viewers, has 19 characters, so a width of 22 keeps the
    // descriptions in one column.
    for (const Switch& s : kSwitches) std::fprintf(stderr, "  %-22s %s\n", s.name, s.what);
    return 2;
  }
  try {
    // Stands inside the try because finding the temporary folder can itself throw, which is then
    // reported like a failed build.
    logx::Init((std::filesystem::temp_directory_path() / "tarnwick-title-builder").string(),
               "title_builder", false);
    title::Build(assets, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "title_builder: %s\n", e.what());
    return 1;
  }
  return 0;
}
