// The 60 Hz vertical blank: a host thread with a guest context of its own
// counts ticks, pulses the library's vertical-blank event for about 1 ms and
// runs the game's callback, as the console's interrupt-time callback did. It
// takes no lock: it touches only the guest counters, the event and its own
// record.
#include <atomic>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/frame_fields.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "runtime/platform/threads.h"

namespace d3d {

namespace {

using namespace frame_fields;

constexpr int64_t kTickNs = 16'667'000;
constexpr int64_t kPulseNs = 1'000'000;

bool s_started = false;

void VerticalBlank(X86Context& ctx, uint32_t record) {
  int64_t deadline = platform::MonotonicNs();
  uint32_t previous = 0;
  for (;;) {
    deadline += kTickNs;
    const int64_t now = platform::MonotonicNs();
    if (deadline <= now) deadline = now;
    platform::SleepUntilNs(deadline);
    const uint32_t swaps = guest::Read32(guest_data::kSwapCount);
    const uint32_t count = std::atomic_ref<uint32_t>(*guest::Word(kVerticalBlankCount)) += 1;
    const auto event = kernel::FromPointer(kVerticalBlankEvent);
    if (event) kernel::SetEvent(*event);
    const uint32_t callback = guest::Read32(kVerticalBlankCallback);
    if (callback != 0) {
      guest::Write32(record, count);
      guest::Write32(record + 4, swaps);
      guest::Write32(record + 8, swaps != previous ? 1 : 0);
      kernel::CallGuest(ctx, callback, &record, 1);
    }
    platform::SleepUntilNs(platform::MonotonicNs() + kPulseNs);
    if (event) kernel::ResetEvent(*event);
    previous = swaps;
  }
}

}  // namespace

// Called under g_lock by device creation; the thread runs for the rest of the
// process. Its record is made here, on the game's thread: the thread itself
// allocates nothing, so it never races the end of the process inside the
// allocators.
void StartVerticalBlank(X86Context& ctx) {
  if (s_started) return;
  // The callback's argument: {vertical-blank count, swap count, 1 when the
  // swap count changed since the previous tick}.
  const uint32_t record = Need(ctx, mem::AllocSystem(12, 16), "the vertical-blank record");
  s_started = kernel::StartHostThread("vertical blank",
                                      [record](X86Context& own) { VerticalBlank(own, record); });
}

}  // namespace d3d
