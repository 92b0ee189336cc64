// What the three error-screen groups share: watching the unit's presence,
// ending the flow, the word every screen shows, and the way out to the
// console's storage management.
#pragma once

#include <cstdint>

#include "game/save_dialogs/steps.h"
#include "runtime/cpu/image_table.h"

namespace game::save_dialogs::screens {

// Message ids run from 1 to 72.
constexpr uint32_t kLastMessage = 72;
constexpr int16_t kRestartFrames = 30;

// Runs one step of an error group: clears the loader's saving flag, makes
// sure the word names a message, and hands over to `step`.
uint32_t Enter(X86Context& ctx, uint32_t (*step)(Steps&, uint32_t));

// The unit's presence: a refresh, or a refresh that waits for the unit.
bool Present(Steps& s);
bool PresentAfterWait(Steps& s);
// The unit came or went: the flow starts again from its unit check.
uint32_t PresenceChanged(Steps& s);
void End(Steps& s);
// Ends the flow on the player's confirmation.
void EndOnConfirm(Steps& s);
// Shows the word over `line` until the player confirms, then ends.
void ExplainUntilConfirmed(Steps& s, uint32_t line);
// The unit went away during a failure screen: back to the missing-unit
// screen, step 0.
uint32_t BackToMissingScreen(Steps& s);
// From step 0 or 1 on to the timed notice of step 14 or 15.
void ToTimedNotice(Steps& s);
// Counts the screen's timer down and ends the flow once it has run out.
void EndAfterCountDown(Steps& s);

// The image-table case for `word` when it lies in [first, last], else
// `outside`.
int WordCase(X86Context& ctx, const guest::JumpTable& table, uint32_t bytes, uint32_t word,
             uint32_t first, uint32_t last, int outside);

// Ends the flow on the player's confirmation; the storage button leaves for
// the console's storage management instead, and when that launch returns the
// screen simply stays.
void EndOnConfirmOrLaunch(Steps& s);

}  // namespace game::save_dialogs::screens
