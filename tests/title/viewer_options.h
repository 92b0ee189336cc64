// A title built with `--viewer-options` starts the viewer as the main loop's
// sub-mode 3 does (with argument 0: the models named by the option words,
// each with the motion file named after it), on the held-button route that
// otherwise starts it with argument 1, and has the main menu turn on the
// option bit with which the viewer draws its ground marks.
#pragma once

#include <cstdint>

#include "tests/title/title.h"

namespace title {

// Both triggers and a shoulder held choose sub-mode 4; with the switch it
// takes the case that runs the viewer's option screen and the viewer with
// argument 0.
constexpr uint32_t kViewerOptionsSubMode = 4;
constexpr uint32_t kViewerArgumentZeroCase = 0x7D50C;
// The option word (GameOptions A +0x2E) whose bit 1 makes the viewer draw its
// marks: the game options page sets it with the value 2 or 3.
constexpr uint32_t kViewerMarksOption = 0x9BFA4E, kViewerMarksBit = 0x2;

// The suffix of the motion file named after each model, and that file.
void AddViewerOptionsContent(DiscFiles& files);

}  // namespace title
