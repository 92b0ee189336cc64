// The ring selection screen as the selection program runs it in the title's
// ring mode: the screen's elements, its set-up, and a loop that steps the
// ring menu and draws its footer every frame.
#pragma once

#include "tests/harness/script_builder.h"
#include "tests/title/title.h"

namespace title {

// The ring screen's element descriptors and hold track, in data at the
// program's `offset`; the bytes they take.
uint32_t WriteRingElementData(scriptbuild::ScriptImage& img, uint32_t offset);

// The ring screen's code, from `start`: `record` holds the address of the
// SelectionScreenRecord in the shared area, `view` is free for the ring
// menu's view record (which follows the selection record). When the ports
// have chosen and the option page is confirmed it posts the set-up request
// `finished`, when the screen was cancelled `cancelled`, and ends.
void RingScreen(scriptbuild::ScriptImage& img, scriptbuild::Label start,
                const scriptbuild::Operand& record, const scriptbuild::Operand& view,
                uint32_t finished, uint32_t cancelled);

// The program the ring screen's task starts beside the screen: it has
// nothing to do and ends.
Bytes RingTaskScript();

// The ring screen's tables and its files.
void WriteRingTables();
void AddRingContent(DiscFiles& files);

}  // namespace title
