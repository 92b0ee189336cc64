// The game's main: every module started in a fixed order, the start-up
// loader and movies, then the mode loop for the rest of the game's life.
// Beside it the game-state reset and the two option records' defaults.
#pragma once

#include <cstdint>

#include "game/files/loader_flags.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_function.h"

namespace game::main {

constexpr uint32_t kOptionsA = match_setup::kOptionsA;
constexpr uint32_t kOptionsB = match_setup::kOptionsB;
constexpr uint32_t kUserInterfacePage = 0x9BFB9C;
constexpr uint32_t kMovieToggle = 0x9A6530;
constexpr uint32_t kLoaderFlags = game::files::kLoaderFlags;
constexpr int32_t kStopMode = 10;

}  // namespace game::main

GUEST_DECLARE(0007D2B0);  // GameMain(three unused words): never returns
GUEST_DECLARE(0007C0E0);  // GameStateReset()
GUEST_DECLARE(0007C150);  // OptionsBDefaults(record)
GUEST_DECLARE(0007C2E0);  // OptionsADefaults(record)
GUEST_DECLARE(0007C260);  // OptionsApply(record)
