/*
 * Queues guest DPC routines and runs them one after another on a host thread. QueueDpc stores the
 * arguments, wakes the worker and starts it on first need; InsertQueueDpc claims the inserted byte
 * before doing the same. RunDpcs takes entries from the front, clears that byte and calls the
 * routine.
 */
#include <condition_variable>
#include <deque>
#include <mutex>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/dpc/dpc.h"

namespace kernel {

namespace {

struct QueuedDpc {
  uint32_t dpc, argument1, argument2;
};

// Never destroyed: the "dpc" thread sleeps on them until the process ends.
std::mutex& g_dpc_lock = *new std::mutex;
std::condition_variable& g_dpc_cv = *new std::condition_variable;
auto& g_dpcs = *new std::deque<QueuedDpc>;
bool g_dpc_thread = false;

uint8_t* InsertedByte(uint32_t dpc) {
  return guest::Host(dpc + kDpcInserted);
}

}  // namespace

void QueueDpc(uint32_t dpc, uint32_t argument1, uint32_t argument2) {
  std::lock_guard<std::mutex> lock(g_dpc_lock);
  guest::Write32(dpc + kDpcArgument1, argument1);
  guest::Write32(dpc + kDpcArgument2, argument2);
  // The entry keeps its own arguments, so a DPC queued twice runs with each pair although guest
  // memory holds only the later one.
  g_dpcs.push_back(QueuedDpc{dpc, argument1, argument2});
  g_dpc_cv.notify_one();
  if (!g_dpc_thread) {
    // A failed start leaves the flag false, so the entry stays queued and the next call tries
    // again.
    g_dpc_thread = StartHostThread("dpc", [](X86Context& ctx) { RunDpcs(ctx); });
    if (!g_dpc_thread) logx::Write(logx::kError, "dpc: the DPC thread could not start");
  }
}

bool InsertQueueDpc(uint32_t dpc, uint32_t argument1, uint32_t argument2) {
  uint8_t expected = 0;
  if (!__atomic_compare_exchange_n(InsertedByte(dpc), &expected, 1, false, __ATOMIC_SEQ_CST,
                                   __ATOMIC_SEQ_CST))
    return false;
  QueueDpc(dpc, argument1, argument2);
  return true;
}

void RunDpcs(X86Context& ctx) {
  for (;;) {
    QueuedDpc entry;
    {
      // Released before the guest call, since a routine that queues a DPC takes this same
      // non-recursive mutex.
      std::unique_lock<std::mutex> lock(g_dpc_lock);
      g_dpc_cv.wait(lock, [] { return !g_dpcs.empty(); });
      entry = g_dpcs.front();
      g_dpcs.pop_front();
    }
    // Cleared first, so a routine may queue its own DPC again.
    __atomic_store_n(InsertedByte(entry.dpc), 0, __ATOMIC_SEQ_CST);
    const uint32_t routine = guest::Read32(entry.dpc + kDpcRoutine);
    if (routine == 0) continue;
    const uint32_t args[4] = {entry.dpc, guest::Read32(entry.dpc + kDpcContext), entry.argument1,
                              entry.argument2};
    CallGuest(ctx, routine, args, 4);
  }
}

}  // namespace kernel
