// The record of this title.
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/game_info/title_hooks.h"

namespace app {

namespace {
constexpr ImageEntry kImages[] = {{"default.xbe", "Tarnwick"}};
}  // namespace

// constinit makes the compiler reject an initialiser that needs run-time work, so the record is
// complete before dynamic initialisers run and they may read it. The null entries are hooks this
// title does not supply.
constinit const GameInfo kGame = {
    .title = "Tarnwick",
    .short_title = "Tarnwick",
    .class_name = "Tarnwick",
    .key = "tarnwick",
    .settings_file = "settings.toml",
    .splash = "splash",
    .missing_game =
        "Put the game in the assets folder: its disc image (.iso), or default.xbe with "
        "its folders beside it.",
    .images = kImages,
    .extra_settings = {},
    .on_load = nullptr,
    .on_save = nullptr,
    .on_start = nullptr,
    .on_boot = nullptr,
    .on_window = nullptr,
    .on_message = OnMessage,
    .on_ui = OnUi,
    .on_pad = OnPad,
    .on_rumble = OnRumble,
};

}  // namespace app
