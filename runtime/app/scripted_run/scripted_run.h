// Scripted runs of the whole program, for tests: environment switches, read
// once, that the player never sets.
//   TARNWICK_STOP_AFTER_PRESENTS=N   after the N-th present the program ends
//                                    cleanly, with status 0.
//   TARNWICK_CAPTURE_PRESENT=N       the picture of the N-th present (what the
//   TARNWICK_CAPTURE_FILE=<path>     window shows) is written as a PNG file;
//                                    with several presents (N,M,...) each
//                                    goes to the file's name with "-N"
//                                    before its extension.
//   TARNWICK_LOG_PRESENTS=1          every present logs "scripted run: present
//                                    N made", so a test that acts on the
//                                    window from outside knows how far the
//                                    game is.
// The present replacement calls both hooks on the guest thread that presents.
//
// A program that links the runtime to measure the game's frames (a
// benchmark) may also watch the presents; the program itself sets no watch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gpu {
class Backend;
}

namespace app {

// The presents TARNWICK_CAPTURE_PRESENT's `text` names, in its order: one
// number or several separated by commas; empty when any of them is not a
// present number.
std::vector<uint32_t> CapturePresents(const std::string& text);
// Where the picture of present `number` goes: `file` itself when one present
// is captured, else `file` with "-<number>" before its extension.
std::string CaptureFileOf(const std::string& file, uint32_t number, bool several);

// `number` counts presents from 1. Arms the read-back of the captured one.
void BeforePresent(uint32_t number, gpu::Backend& backend);
// Writes the captured picture; after the last present asks the window loop
// to end and never returns, so the game makes no further frame.
void AfterPresent(uint32_t number, gpu::Backend& backend);

// Whether TARNWICK_LOG_PRESENTS is set: the settings menu then also logs
// each of its frames ("scripted run: menu frame N: pointer X,Y, left button
// down|up", as that frame sees the mouse), so a test that clicks knows when
// the menu has seen the pointer and the button.
bool LogsPresents();

// Called by AfterPresent with each present's number, on the presenting
// thread (the game's frame thread) and before that present ends a run, so
// the watch also sees the last one. nullptr removes the watch.
using PresentWatch = void (*)(uint32_t number);
void SetPresentWatch(PresentWatch watch);

}  // namespace app
