// What the round's program does with a lost match in a title built with
// the continue offer (title_builder --continue-offer).
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits the end of a round lost or won by side 0 in such a title: an
// undecided match moves the set-up on (request 3) straight to its next
// round (set-up flag 0x100), whoever lost the round. A match side 0 lost has left port 0 counting
// down its continue offer (the loss entered it), which the set-up holds
// back while the round's aftermath is under way: the program ends the
// aftermath (set-up flag 0x1), so the offer counts down on the port's
// status line, and waits, a frame or two at a time (drawn at random), while any
// port counts down; meanwhile it asks what the set-up family answers
// about the offer (the number shown, whether a player in the match pressed
// start, port 0's object) and has the round's results (`control`, the
// round's control record) commit the pending play time and check whether
// every player has lost. Then it moves the set-up on: a port that took the
// offer plays the next stage; once the offer has run out every player has
// lost, and the phase machine's ending check takes it on. `decided` is the
// register that is not 0 once the match is decided.
void ContinueOffer(scriptbuild::ScriptImage& img, const scriptbuild::Operand& decided,
                   const scriptbuild::Operand& control);

// The computer's side attacks in such a title (the fighter of pad port 1,
// `actor` its ActorRecord; in a round no player plays, the other side's
// computer only stands): from the frame its control
// program finds the opponent, it walks forward, and every 30 frames it
// gives the first attack button for four instead, on after the knock-out
// too (its punches then land while the round's end stops the effects).
// Its start also makes the match one of a single round (the rounds a side
// may lose, 0x9C1938, are 1), so the first knock-out decides it.
// Start runs once before the program's frames; Frame runs every frame once
// the opponent is known, adding to the fighter's input word `input`. They
// keep their count and button in the control program's registers 10 and 11.
void ComputerAttackStart(scriptbuild::ScriptImage& img);
void ComputerAttackFrame(scriptbuild::ScriptImage& img, const scriptbuild::Operand& input,
                         const scriptbuild::Operand& actor);

}  // namespace title
