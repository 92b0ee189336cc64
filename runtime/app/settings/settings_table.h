// The parsed (or to-be-written) settings table, for titles whose load and
// save hooks read or add keys of their own. Including toml++ is costly:
// include this only where a hook needs it.
#pragma once

#include "runtime/app/settings/toml.h"

namespace app {

struct SettingsTable {
  toml::table& table;
};

}  // namespace app
