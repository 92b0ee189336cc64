// The front end's user-interface commands (sub_000D1C10) in two files: the
// dispatch with the bodies that hand their operands to one worker, and the
// bodies that do their work themselves (ui_command_bodies.cpp).
#pragma once

#include <cstdint>

#include "game/script/family.h"

namespace game::script::ui {

extern const Family kFamily;

// Runs one of the bodies that work on their own and gives the next
// instruction's address; false in `known` for any other body.
uint32_t OwnBody(Command& c, uint32_t body, bool& known);

}  // namespace game::script::ui
