// The two halves of the track player and the message they both send.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace frontend::ui_anim {

// Carries out track records from the cursor until one waits or stops.
void WalkTrack(X86Context& ctx, uint32_t task);
// Moves every active channel one frame toward its target.
void StepChannels(X86Context& ctx, uint32_t task);
// Fills the match's message record from the element and tells every task;
// nothing while there is no record.
void SendMessage(X86Context& ctx, uint32_t task);

// Records the walk carries out in one call before it gives up on the track.
constexpr uint32_t kWalkLimit = 65536;

}  // namespace frontend::ui_anim
