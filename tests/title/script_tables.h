// The script family table and the families' sub-op tables of the image,
// which every script program of the title shares: each program assembled
// against them adds the families and sub-ops it uses.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

scriptbuild::Tables& ScriptTables();

}  // namespace title
