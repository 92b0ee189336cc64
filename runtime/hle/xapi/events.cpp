// CreateEventA, PulseEvent and WaitForSingleObject over NtCreateEvent,
// NtSetEvent and NtWaitForSingleObjectEx. A pulse releases the threads that
// wait at that moment and is lost when none does; the kernel's own pulse
// leaves the event set, so the library counts the threads that wait through
// it on each handle and sets the event only for them (an auto-reset event
// then lets exactly one through).
#include <map>
#include <mutex>

#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/hle/xapi/sync_objects.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/status.h"

namespace {

constexpr uint32_t kNotificationEvent = 0;
constexpr uint32_t kSynchronizationEvent = 1;
constexpr uint32_t kUserMode = 1;
constexpr uint32_t kForever = 0xFFFFFFFF;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kLongestName = 256;

std::mutex g_waiters_lock;
std::map<uint32_t, uint32_t> g_waiters;  // handle -> threads waiting through the library

class Waiting {
 public:
  explicit Waiting(uint32_t handle) : handle_(handle) {
    std::lock_guard<std::mutex> lock(g_waiters_lock);
    ++g_waiters[handle_];
  }
  ~Waiting() {
    std::lock_guard<std::mutex> lock(g_waiters_lock);
    if (--g_waiters[handle_] == 0) g_waiters.erase(handle_);
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  uint32_t handle_;
};

bool HasWaiters(uint32_t handle) {
  std::lock_guard<std::mutex> lock(g_waiters_lock);
  return g_waiters.count(handle) != 0;
}

uint32_t CreateEvent(X86Context& ctx, bool manual, bool set, uint32_t name) {
  const std::string text = name ? kernel::ReadCString(name, kLongestName) : std::string();
  xapi::StackRecords records(ctx, 32 + kLongestName);
  const uint32_t handle_out = records.at(0), attributes = records.at(4), string = records.at(16);
  const uint32_t chars = records.at(32);
  if (name) {
    guest::WriteBytes(chars, text.data(), text.size());
    guest::Write16(string, static_cast<uint16_t>(text.size()));
    guest::Write16(string + 2, static_cast<uint16_t>(text.size() + 1));
    guest::Write32(string + 4, chars);
    guest::Write32(attributes + 4, string);
  }
  const uint32_t status =
      xapi::CallKernel(ctx, xapi::ordinal::kNtCreateEvent,
                       {handle_out, name ? attributes : 0u,
                        manual ? kNotificationEvent : kSynchronizationEvent, set ? 1u : 0u});
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return 0;
  }
  xapi::SetLastError(status == kernel::kStatusObjectNameExists ? xapi::kErrorAlreadyExists : 0);
  return guest::Read32(handle_out);
}

uint32_t Wait(X86Context& ctx, uint32_t handle, uint32_t milliseconds) {
  xapi::StackRecords records(ctx, 8);
  uint32_t timeout = 0;
  if (milliseconds != kForever) {
    // A relative time-out, in 100-nanosecond units, is negative.
    timeout = records.at(0);
    guest::Write64(timeout, static_cast<uint64_t>(-10000 * static_cast<int64_t>(milliseconds)));
  }
  const Waiting waiting(handle);
  const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtWaitForSingleObjectEx,
                                           {handle, kUserMode, 0, timeout});
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return kWaitFailed;
  }
  return status;
}

uint32_t Pulse(X86Context& ctx, uint32_t event) {
  if (HasWaiters(event)) return xapi::CallKernel(ctx, xapi::ordinal::kNtSetEvent, {event, 0});
  // Nobody waits: the pulse is lost, but a bad handle still fails.
  xapi::StackRecords records(ctx, 4);
  return xapi::CallKernel(ctx, xapi::ordinal::kObReferenceObjectByHandle,
                          {event, 0, records.at(0)});
}

}  // namespace

GUEST_FUNCTION(000DF6BA) {
  const uint32_t handle =
      CreateEvent(ctx, guest::Arg(ctx, 1) != 0, guest::Arg(ctx, 2) != 0, guest::Arg(ctx, 3));
  ctx.eax = handle;
  guest::Return(ctx, 16);
}

GUEST_FUNCTION(000DF759) {
  const uint32_t event = guest::Arg(ctx, 0);
  const uint32_t status = Pulse(ctx, event);
  if (!xapi::Succeeded(status)) xapi::SetLastErrorFromStatus(ctx, status);
  ctx.eax = xapi::Succeeded(status) ? 1 : 0;
  guest::Return(ctx, 4);
}

GUEST_FUNCTION(000DF80F) {
  const uint32_t result = Wait(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  ctx.eax = result;
  guest::Return(ctx, 8);
}
