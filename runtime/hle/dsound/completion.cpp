/*
 * Reports finished stream packets and runs the game's completion routines outside g_lock. Complete
 * queues routine calls in g_done, which either the periodic-work hook or DeliveryThread empties
 * under the lock before calling Deliver. FlushStream instead moves one stream's calls to
 * t_flushed, so DeliverFlushed must follow on the same thread.
 */
#include "runtime/hle/dsound/completion.h"

#include <chrono>
#include <mutex>

#include "runtime/audio/output.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/dsound/mixer.h"
#include "runtime/hle/dsound/state.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace dsound {

namespace {

// Completions a flush on this thread took out of g_done; the hook that
// flushed delivers them before it returns to the game.
thread_local std::vector<Done> t_flushed;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<Done> TakeAll() {
  std::vector<Done> taken(g_done.begin(), g_done.end());
  g_done.clear();
  return taken;
}

void DeliveryThread(X86Context& ctx) {
  for (;;) {
    std::unique_lock<std::recursive_mutex> lock(g_lock);
    g_done_cv.wait_for(lock, std::chrono::milliseconds(kPumpGraceMs));
    // A recent periodic-work call leaves the queue to the game: woken 10 ms after one, the thread
    // waits again and the records stay in g_done; from 25 ms on it takes them.
    if (SteadyMs() - g_pumped.load() < kPumpGraceMs) continue;
    std::vector<Done> taken = TakeAll();
    // The routines are guest code of unknown length; holding the lock across them would stall
    // every other thread that needs it.
    lock.unlock();
    Deliver(ctx, taken);
  }
}

}  // namespace

void Complete(Voice& voice, const Packet& packet, uint32_t status) {
  if (packet.completed_address) {
    guest::Write32(packet.completed_address, status == kOk ? packet.size : 0);
  }
  if (packet.status_address) guest::Write32(packet.status_address, status);
  if (voice.callback) {
    // With a routine set, event_or_context is passed on as its argument; only without one is it
    // treated as an event handle.
    g_done.push_back(
        {voice.object, voice.callback, voice.callback_context, packet.event_or_context, status});
    g_done_cv.notify_one();
    return;
  }
  if (packet.event_or_context) {
    if (auto event = kernel::FromHandle(packet.event_or_context)) kernel::SetEvent(*event);
  }
}

void FlushStream(Voice& voice) {
  // Completing first puts these packets in g_done behind the stream's older calls, so the loop
  // below moves them all in their original order.
  for (const Packet& packet : voice.packets) Complete(voice, packet, kPacketFlushed);
  voice.packets.clear();
  voice.position = 0;
  for (auto it = g_done.begin(); it != g_done.end();) {
    if (it->object == voice.object) {
      t_flushed.push_back(*it);
      it = g_done.erase(it);
    } else {
      ++it;
    }
  }
  voice.held = 0;
  if (voice.started) {
    voice.paused = 0;
    voice.started = 0;
    voice.end_pending = 0;
  }
}

void DeliverFlushed(X86Context& ctx) {
  std::vector<Done> taken;
  // The swap empties the list first, so a routine that flushes a stream adds to a fresh list and
  // not to the one being walked.
  taken.swap(t_flushed);
  Deliver(ctx, taken);
}

void Deliver(X86Context& ctx, const std::vector<Done>& records) {
  for (const Done& d : records) {
    const uint32_t args[3] = {d.context, d.packet_context, d.status};
    kernel::CallGuest(ctx, d.routine, args, 3);
  }
}

void StartDeliveryThread() {
  kernel::StartHostThread("dsound", DeliveryThread);
}

void Start() {
  if (g_started) return;
  g_started = true;
  audio::StartOutput(Render);
  StartDeliveryThread();
}

}  // namespace dsound

// The game's periodic sound work: delivers every pending completion on the
// calling thread and tells "dsound" the game is keeping up.
GUEST_REPLACEMENT(000FD7C7) {
  using namespace dsound;
  // The time is stamped before the queue is taken, so "dsound" holds back while this thread starts
  // delivering.
  g_pumped.exchange(SteadyMs());
  std::vector<Done> taken;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    taken = TakeAll();
  }
  Deliver(ctx, taken);
  kernel::ReturnStdcall(ctx, 0, kOk);
}
