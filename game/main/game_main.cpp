// The game's main. Start-up checks no result: each module decides itself
// what a failure of its own start-up means. The mode loop then runs one
// mode handler per pass, each a blocking frame loop, and the handlers and
// their tasks choose the next mode by writing the mode word. Which mode
// value selects which case is the image's table; a table entry that is none
// of the loop's own cases is someone else's code and is called as such.
#include "game/main/game_main.h"
#include "game/actors/actor_steps.h"
#include "game/engine/engine_start.h"
#include "game/files/file_cache.h"
#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "game/heap/game_heap.h"
#include "game/match_setup/neighbours.h"
#include "game/mode_nine/mode_nine.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/modes/modes.h"
#include "game/movies/movies.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/resources/resource_cache.h"
#include "game/scene/viewer/viewer.h"
#include "game/slot_data/slot_data.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "game/test_screens/test_screens.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

GUEST_DECLARE(000E3FA7);  // floating-point control (new bits, mask) -> control word
GUEST_DECLARE(0007B980);  // PadLayerInit()
GUEST_DECLARE(000DF3DB);  // seed source -> value
GUEST_DECLARE(00079980);  // RandomSeed(value)
GUEST_DECLARE(000799B0);  // AngleTablesInit()
GUEST_DECLARE(000EB040);  // wait for the next vertical blank
GUEST_DECLARE(00089580);  // (0) -> leave word: the front end's own frame loop
GUEST_DECLARE(00050F10);  // (0): the viewer option words back to their defaults
GUEST_DECLARE(00051B60);  // (variant 0 or 1) -> leave word: the first option screen
GUEST_DECLARE(00051C00);  // (variant) -> leave word: the viewer option screen

using namespace game::main;
using game::modes::kModeWord;
using game::modes::kSubMode;

namespace {

constexpr uint32_t kPrecisionBits = 0x30000, kPrecisionMask = 0x20000;
constexpr uint32_t kGameHeapBytes = 0x1200000;
constexpr uint32_t kMotionRecordArray = 0x9C12E0, kMotionRecordCount = 8;
constexpr uint32_t kStartupSoundMask = 19;
constexpr uint32_t kOverlayDisplayFlags = 256;
constexpr uint32_t kStartupMovies[] = {23, 0};
constexpr uint32_t kStartupSkipMode = 4, kModeSkipMode = 1;
constexpr uint32_t kMovieWhenToggleClear = 19, kMovieWhenToggleSet = 18;

void StartModules(X86Context& ctx) {
  guest::Call(ctx, sub_000E3FA7, {kPrecisionBits, kPrecisionMask});
  guest::Call(ctx, sub_00079500);
  guest::Call(ctx, sub_0007B980);
  guest::Call(ctx, sub_00079530, {kGameHeapBytes});
  guest::Call(ctx, sub_00079790);
  guest::Call(ctx, sub_00079980, {guest::Call(ctx, sub_000DF3DB)});
  guest::Call(ctx, sub_0007C0E0);
  guest::Call(ctx, sub_000799B0);
  guest::Call(ctx, sub_0007BE30);
  guest::Call(ctx, sub_00076FC0, {0});
  guest::Call(ctx, sub_00076960, {0, 0});
  guest::Call(ctx, sub_00077910, {8});
  guest::Call(ctx, sub_000787B0, {200});
  guest::Call(ctx, sub_00078E20, {16});
  guest::Call(ctx, sub_000C2B90, {1, 100, 100, 0});
  guest::Call(ctx, sub_00074C50, {200});
  guest::Call(ctx, sub_000728F0);
  guest::Call(ctx, sub_0006F570, {kMotionRecordArray, kMotionRecordCount});
  guest::Call(ctx, sub_0007C150, {kOptionsB});
  guest::Call(ctx, sub_0007C2E0, {kOptionsA});
  guest::Call(ctx, sub_00050F10, {0});
  guest::Call(ctx, sub_0004FFA0, {4, 17, 11});
  guest::Call(ctx, sub_0005C600, {0, 0});
  guest::Call(ctx, sub_000C28C0, {kStartupSoundMask});
  guest::Call(ctx, sub_000B5770, {0});
  guest::Call(ctx, sub_000B5750, {kOverlayDisplayFlags});
  for (uint32_t offset : {0u, 36u, 38u}) guest::Write16(kOptionsA + offset, 0);
  for (uint32_t offset : {12u, 14u}) guest::Write16(kOptionsA + offset, 1);
}

void StartGame(X86Context& ctx) {
  guest::Call(ctx, sub_0007DA60, {0});
  for (uint32_t movie : kStartupMovies)
    guest::Call(ctx, sub_000C3E40, {movie, kStartupSkipMode, 0});
  guest::Call(ctx, sub_00041B30, {0});
  guest::Call(ctx, sub_00041B30, {1});
  guest::Write32(kModeWord, 2);
  guest::Write32(kUserInterfacePage, 0);
  guest::Call(ctx, sub_000EB040);
}

constexpr uint32_t kSubModeBodies[] = {0x7D4BB, 0x7D4E2, 0x7D4F7, 0x7D50C, 0x7D527,
                                       0x7D542, 0x7D55F, 0x7D587, 0x7D596};
constexpr guest::JumpTable kSubModes{"sub-mode cases", 0x7D5CC, kSubModeBodies};
constexpr uint32_t kLastSubMode = 10;

void SetUpScreensThenProgram(X86Context& ctx, uint32_t program) {
  guest::Call(ctx, sub_00051B60, {0});
  guest::Call(ctx, sub_00051B60, {1});
  guest::Call(ctx, sub_0008CBD0, {program});
  guest::Call(ctx, sub_0007B700, {0});
}

void ScreenThenProgramInit(X86Context& ctx, uint32_t screen, uint32_t init) {
  guest::Call(ctx, sub_00051C00, {screen});
  guest::Call(ctx, sub_0008F6E0, {init});
}

void RunSubMode(X86Context& ctx) {
  const uint32_t s = guest::Read32(kSubMode);
  if (s > kLastSubMode) return;
  switch (kSubModes.CaseOrTrap(ctx, s)) {
    case 0:
      SetUpScreensThenProgram(ctx, 0);
      break;
    case 1:
      guest::Call(ctx, sub_0009FFA0, {0});
      break;
    case 2:
      guest::Call(ctx, sub_00089580, {0});
      break;
    case 3:
      ScreenThenProgramInit(ctx, 0, 0);
      break;
    case 4:
      ScreenThenProgramInit(ctx, 1, 1);
      break;
    case 5:
      ScreenThenProgramInit(ctx, 2, 3);
      break;
    case 6:
      SetUpScreensThenProgram(ctx, 16);
      break;
    case 7:
      guest::Call(ctx, sub_000C3D80, {0});
      guest::Call(ctx, sub_000C4950, {0});
      break;
    default:  // the sub-mode that does nothing
      break;
  }
}

constexpr uint32_t kModeBodies[] = {0x7D40C, 0x7D41E, 0x7D42A, 0x7D458,
                                    0x7D461, 0x7D478, 0x7D47B, 0x7D49D};
constexpr guest::JumpTable kModes{"mode cases", 0x7D5A4, kModeBodies};
constexpr uint32_t kLastMode = 9;

void SetMode(uint32_t mode) {
  guest::Write32(kModeWord, mode);
}

// One pass of the mode loop.
void RunMode(X86Context& ctx, uint32_t mode) {
  // One line per change of mode: where a whole run has got to.
  static uint32_t s_last_mode = ~0u;
  if (mode != s_last_mode) {
    logx::Write(logx::kInfo, "game: main-loop mode %u", mode);
    s_last_mode = mode;
  }
  switch (kModes.Case(mode)) {
    case 0:
      guest::Call(ctx, sub_00041B30, {1});
      SetMode(1);
      break;
    case 1:
      SetMode(2);
      break;
    case 2: {
      const uint32_t toggle = guest::Read32(kMovieToggle) ^ 1;
      guest::Write32(kMovieToggle, toggle);
      const uint32_t movie = toggle == 0 ? kMovieWhenToggleClear : kMovieWhenToggleSet;
      guest::Call(ctx, sub_000C3E40, {movie, kModeSkipMode, 0});
      SetMode(3);
      break;
    }
    case 3:
      guest::Call(ctx, sub_0007C8B0, {0});
      break;
    case 4:
      break;
    case 5:
      guest::Call(ctx, sub_0007C8B0, {1});
      break;
    case 6:
      guest::Call(ctx, sub_0007C9E0, {0xFFFFFFFF});
      if (guest::Read8(kLoaderFlags) & game::files::kLeftOrSkipped) SetMode(3);
      break;
    case 7:
      guest::Call(ctx, sub_00041B30, {1});
      RunSubMode(ctx);
      SetMode(0);
      break;
    default:
      kModes.Call(ctx, mode, {});
      break;
  }
}

}  // namespace

GUEST_FUNCTION(0007D2B0) {
  StartModules(ctx);
  StartGame(ctx);
  for (;;) {
    const uint32_t mode = guest::Read32(kModeWord);
    if (mode == static_cast<uint32_t>(kStopMode)) guest::Call(ctx, sub_00079520);
    if (mode > kLastMode) continue;
    RunMode(ctx, mode);
  }
}
