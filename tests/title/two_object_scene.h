// The two-object scene (title_builder --setup-paths): at the end of a
// round the round's program keeps its task through the round's end (its
// option bit that a finishing message leaves alone), tells every task the
// round is over, waits until both fighters have released their slots of
// the actor table, and asks the set-up family for its two-object scene:
// the set-up starts the round's program again, with port 0's fighter on
// its side and a fighter of the cached identity and variant on the other,
// both marked as the scene's (option bit 0x2), on the cached stage. It posts
// no request, so the set-up stays in its round. Once port 0 is out of the
// set-up there is no side to pair, and the round ends as without the
// option. A title built without the option emits none of it.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// Where the code lies in the round's program image, after the other
// options' rooms (the node directions' last); a title built with the
// option has a program that much longer.
constexpr uint32_t kTwoObjectSceneOffset = 0x3C00, kTwoObjectSceneEnd = 0x4000;

// Emits, for the round's end once its program has given the round's
// resources back: the steps above, in place of the set-up request and the
// round's end, which follow it for a round that ends with port 0 out.
void TwoObjectScene(scriptbuild::ScriptImage& img);

}  // namespace title
