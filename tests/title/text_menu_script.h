// The text menu's inspection pages, opened from the character program of a
// title built with --text-menus (title_builder's option; without it the
// program is the same as before).
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits, for port 0's fighter only, the sequence that opens the pages on
// the commands it runs: once collecting their lines, once in list mode and
// once interactively, each page staying open until the close button. The
// actor is in `actor` and in bank-0 r14. Emits nothing on other titles.
void TextMenuPages(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);

}  // namespace title
