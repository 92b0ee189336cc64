// A title built with match panels (`--match-panels`) gives the round the
// match display of every meter, draws the display's statistics panels, its
// pad-input and command histories and its prompt line every frame, and at
// the round's start marks and unmarks the items of the stage's scene nodes
// (the whole tree, a model node's subtree, a model node's own items) and
// gives the stage a view of the first scene item with a kind, when there is
// one. The code lies past the crate's calls in the round's image; the
// round's program jumps to it and it jumps back.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

constexpr uint32_t kMatchPanelsOffset = 0x1D00, kMatchPanelsEnd = 0x2100;

// The jumps between the round's program and the panels' code.
struct MatchPanels {
  scriptbuild::Label set_up, set_up_done, frame, frame_done;
};
MatchPanels NewMatchPanels(scriptbuild::ScriptImage& img);

// The code at kMatchPanelsOffset: the set-up, once the display's record is
// in `display` and the stage's instance in `stage`, and a frame's drawing.
// Uses r19 and r21.
void MatchPanelsCode(scriptbuild::ScriptImage& img, const MatchPanels& panels,
                     const scriptbuild::Operand& display, const scriptbuild::Operand& stage);

}  // namespace title
