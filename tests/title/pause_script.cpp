// The diagnostic pause menu of a versus round. The match mode installed the
// standard menu; while the debug level is set the round's program releases
// that menu's block and installs the diagnostic one through the pad
// commands, so the set-up's pause step hands the pads to it.
#include "tests/title/pause_script.h"

#include "game/match_setup/setup_block.h"
#include "tests/title/script_tables.h"

namespace title {

using namespace scriptbuild;

namespace {
constexpr uint32_t kPadFamily = 0xCA820, kInstallPause = 0xCA83E, kReleasePause = 0xCA869;
constexpr uint32_t kDiagnosticPause = 1;
// The set-up mode of the main menu's versus entry.
constexpr int32_t kVersus = 3;
}  // namespace

void DiagnosticPauseInVersus(ScriptImage& img) {
  if (Chosen().debug_level == 0) return;
  const Label versus = img.NewLabel(), done = img.NewLabel();
  Compare(img, At(Block(match_setup::kBlock), match_setup::kMode - match_setup::kBlock), kVersus);
  Branch(img, versus, done);
  img.Bind(versus);
  // The menu is installed only while the debug level is set; the front end
  // sets it in the main menu, and the round keeps it so.
  img.Op(kInt32Family, kOr, Block(match_setup::kOptionsALevel),
         Imm(static_cast<uint16_t>(Chosen().debug_level)));
  img.Op(kPadFamily, kReleasePause);
  img.Op(kPadFamily, kInstallPause, Imm(kDiagnosticPause));
  img.Bind(done);
}

}  // namespace title
