// Scripted pads, for whole-program tests: a switch the player never sets.
//   TARNWICK_PAD_SCRIPT=<file>   attaches SDL virtual controllers and holds
//                                their buttons as the file says, present by
//                                present.
// The file has one instruction a line; '#' starts a comment:
//   pads N                       N controllers (1..4), attached at start in
//                                port order
//   <present> <port> [button ...]
//                                from the frame after that present on (0: from
//                                the start), the port holds exactly these
//                                buttons: a b x y back start leftstick
//                                rightstick black white up down left right
//                                lefttrigger righttrigger, and the left
//                                stick pushed fully one way: stickup
//                                stickdown stickleft stickright (two
//                                opposite words leave that axis centred);
//                                none, alone, releases all
//   <present> <port> unplug, <present> <port> plug
//                                from the frame after that present on, the
//                                port's controller is taken out (the game sees
//                                it go) or put back in again, holding nothing;
//                                a line that holds buttons on a port that is
//                                out, or plugs one that is in, does not read
// Lines must come in order of present. A file that does not read is logged
// and ends the program (status 1) before the game starts: a test that asked
// for pads never runs without them. A script that reads ends the title's start-up
// window (which passes only Start from host pads for its first seconds),
// so that every press counts by presents, not by the clock.
#pragma once

#include <cstdint>

namespace app {

// After the pad layer has started, before the game boots: false when a
// script was asked for and does not read (the reason is logged).
bool StartScriptedPads();
// Called after every present with its number (from 1).
void StepScriptedPads(uint32_t present);

}  // namespace app
