// Finished stream packets and the three roads by which their completion
// routines reach guest code: the game's periodic-work call, the "dsound"
// thread when the game has made none for 25 ms, and the hook that flushed
// the stream. Also Start, which brings up the output and "dsound" once.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cpu/context.h"
#include "runtime/hle/dsound/voice.h"

namespace dsound {

// How long the game may go without a periodic-work call before "dsound"
// delivers completions in its place.
constexpr int64_t kPumpGraceMs = 25;

// Writes the packet's completed size and status and either queues a call of
// the stream's routine or signals the packet's event. g_lock is held; no
// guest code runs here.
void Complete(Voice& voice, const Packet& packet, uint32_t status);
// Completes every queued packet as flushed and moves the stream's pending
// routine calls to this thread's flushed list. g_lock is held.
void FlushStream(Voice& voice);
// Runs this thread's flushed routine calls on `ctx`. g_lock is not held.
void DeliverFlushed(X86Context& ctx);
// Calls each record's routine with (context, packet context, status).
void Deliver(X86Context& ctx, const std::vector<Done>& records);

// The first call starts the output with Render as its mixing function and
// the "dsound" thread; later calls do nothing. g_lock is held.
void Start();
// The "dsound" thread alone (Start calls it).
void StartDeliveryThread();

}  // namespace dsound
