// Creating, starting and ending guest threads and host threads that carry a
// guest context.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "runtime/platform/threads.h"

namespace kernel {

namespace {

// Ids are handed out in steps of 4, and a creation that fails still uses one up.
std::atomic<uint32_t> g_next_id{kFirstThreadId};
// Never destroyed: guest threads may still run while the process exits.
std::mutex& g_threads_lock = *new std::mutex;
auto& g_threads = *new std::vector<std::shared_ptr<Thread>>;
std::mutex& g_start_lock = *new std::mutex;
// Holds start parameters from CreateThread until GuestThreadBody takes them or StartThread fails.
// The key is a bare pointer and keeps no thread alive.
auto& g_start = *new std::unordered_map<Thread*, StartInfo>;

// Host threads get a fixed guest stack with 256 bytes of thread-local storage.
constexpr uint32_t kHostRegion = 0x21100;
// kHostRegion is the sum 0x20000 stack + 0x100 TLS + 0x1000 extra, the same formula CreateThread
// uses; change them together.
constexpr uint32_t kHostStack = 0x20000;
constexpr uint32_t kHostTls = 256;
// The largest stack plus TLS a guest thread may ask for.
constexpr uint64_t kLargestRegion = 0x8000000;

// Allocates and fills the stack region, KPCR and KTHREAD; false (nothing
// kept) when guest memory runs out.
bool SetUpBlocks(Thread& thread, uint32_t region, uint32_t stack_size, uint32_t tls_size) {
  const uint32_t top = mem::AllocStack(region);
  const uint32_t kpcr = top ? mem::AllocSystem(kKpcrSize, 64) : 0;
  const uint32_t kthread = kpcr ? mem::AllocSystem(kKthreadSize, 64) : 0;
  // Each allocation is tried only if the one before succeeded, so this one test catches a failure
  // of any of the three.
  if (!kthread) {
    if (kpcr) mem::FreeSystem(kpcr);
    if (top) mem::FreeStack(top);
    return false;
  }
  thread.stack_top = top;
  thread.stack_size = stack_size;
  // TLS takes the top of the region and the stack grows down beneath it. With top 0x50000, stack
  // 0x20000 and TLS 0x100, TLS starts at 0x4FF00 and the limit is 0x30000, measured from the top.
  thread.tls = top - tls_size;
  thread.kpcr = kpcr;
  thread.kthread = kthread;
  const uint32_t limit = top - stack_size;
  guest::Write32(kpcr + 0x00, 0xFFFFFFFF);  // no exception registration
  guest::Write32(kpcr + kKpcrStackBase, top);
  guest::Write32(kpcr + kKpcrStackLimit, limit);
  guest::Write32(kpcr + kKpcrSelf, kpcr);
  guest::Write32(kpcr + kKpcrPrcbSelf, kpcr);
  guest::Write32(kpcr + kKpcrPrcb, kpcr + 0x28);
  guest::Write8(kpcr + kKpcrIrql, 0);
  guest::Write32(kpcr + kKpcrCurrentThread, kthread);
  guest::Write8(kthread + 0x00, 6);  // dispatcher type: thread
  guest::Write8(kthread + 0x02, 0x80);
  guest::Write32(kthread + kKthreadStackBase, top);
  guest::Write32(kthread + kKthreadStackLimit, limit);
  guest::Write32(kthread + kKthreadTls, thread.tls);
  guest::Write32(kthread + kKthreadId, thread.id);
  return true;
}

// The context a thread starts with, on the host stack of that thread.
void PrepareContext(Thread& thread, X86Context& ctx) {
  cpu::ResetContext(ctx);
  // Starts below the TLS block, 16-byte aligned with 16 bytes to spare: TLS at 0x4FF04 gives esp
  // 0x4FEF0.
  ctx.esp = (thread.tls & ~15u) - 16;
  // fs holds the KPCR's address, so fs:[0] is the exception chain head that SetUpBlocks wrote.
  ctx.fs = thread.kpcr;
  // Borrows an object on the host thread's stack, so it must be cleared before that frame ends.
  thread.ctx = &ctx;
}

// Drops the list's reference. Finish still touches the thread afterwards, so its callers must hold
// a reference of their own.
void Unlist(Thread& thread) {
  std::lock_guard<std::mutex> lock(g_threads_lock);
  g_threads.erase(std::remove_if(g_threads.begin(), g_threads.end(),
                                 [&](const auto& t) { return t.get() == &thread; }),
                  g_threads.end());
}

// The end of a thread, however it ends: waiters see its exit code and its
// signalled state.
void Finish(Thread& thread, uint32_t code) {
  // Stored before the signal, so a waiter that wakes finds the final code.
  thread.exit_code = code;
  AbandonMutants(thread);
  {
    // The state changes under the dispatch lock and the wake-up follows, so a waiter that checks
    // under that lock either sees the signal or is woken.
    std::lock_guard<std::mutex> lock(DispatchLock());
    SetSignal(thread, 1);
  }
  SignalChanged();
  Unlist(thread);
  thread.ctx = nullptr;
}

void GuestThreadBody(const std::shared_ptr<Thread>& thread) {
  SetCurrent(thread);
  char name[32];
  std::snprintf(name, sizeof name, "guest %X", thread->id);
  platform::SetThreadName(name);
  alignas(64) X86Context ctx;
  PrepareContext(*thread, ctx);
  // Comes after the context is ready and before any guest code runs, so a suspend count set by
  // CreateThread can act here.
  SuspendPoint();
  StartInfo info;
  {
    std::lock_guard<std::mutex> lock(g_start_lock);
    auto it = g_start.find(thread.get());
    if (it != g_start.end()) {
      // Copied out and erased under the lock, which is released before the guest routine runs.
      info = it->second;
      g_start.erase(it);
    }
  }
  logx::Write(logx::kTrace, "thread %X starts at %08X (%08X, %08X)", thread->id,
              info.system_routine ? info.system_routine : info.start_routine, info.start_routine,
              info.start_context);
  uint32_t eax;
  // A system routine receives the start routine and its context as two arguments. Without one, the
  // start routine is called directly with the context alone.
  if (info.system_routine) {
    const uint32_t args[2] = {info.start_routine, info.start_context};
    eax = CallGuest(ctx, info.system_routine, args, 2);
  } else {
    eax = CallGuest(ctx, info.start_routine, &info.start_context, 1);
  }
  logx::Write(logx::kTrace, "thread %X returned %08X", thread->id, eax);
  // Reached when the guest routine returns; a thread that ends through ExitThread calls Finish
  // there.
  Finish(*thread, eax);
  SetCurrent(nullptr);
}

}  // namespace

// Builds a thread that does not run until it is passed to StartThread; returns null if the request
// is too large or guest memory runs out.
std::shared_ptr<Thread> CreateThread(uint32_t stack_size, uint32_t tls_size,
                                     uint32_t system_routine, uint32_t start_routine,
                                     uint32_t start_context, bool suspended) {
  auto thread = std::make_shared<Thread>();
  thread->id = g_next_id.fetch_add(4);
  const uint32_t stack = stack_size > kMinimumStack ? stack_size : kMinimumStack;
  // Rounds up to whole words in 64 bits: 5 becomes 8, and 0xFFFFFFFF becomes 0x100000000 instead
  // of wrapping to 0. The limit test below then rejects it before region and tls are narrowed to
  // 32 bits.
  const uint64_t tls = (static_cast<uint64_t>(tls_size) + 3) & ~3ull;
  const uint64_t region = stack + tls + 0x1000;
  if (region > kLargestRegion ||
      !SetUpBlocks(*thread, static_cast<uint32_t>(region), stack, static_cast<uint32_t>(tls))) {
    logx::Write(logx::kError, "threads: no guest memory for thread %X (stack %X, TLS %X)",
                thread->id, stack_size, tls_size);
    return nullptr;
  }
  Bind(thread, thread->kthread);
  if (suspended) thread->suspend_count.store(1);
  std::lock_guard<std::mutex> lock(g_start_lock);
  g_start[thread.get()] = StartInfo{system_routine, start_routine, start_context};
  return thread;
}

bool StartThread(std::shared_ptr<Thread> thread) {
  {
    std::lock_guard<std::mutex> lock(g_threads_lock);
    // Listed before the host thread starts, because a short thread may reach Unlist before this
    // function returns; adding it later would leave an ended thread in the list.
    g_threads.push_back(thread);
  }
  // The lambda holds its own reference, so the thread outlives the caller's.
  if (platform::StartThread(platform::kGuestHostStack, [thread] { GuestThreadBody(thread); }))
    return true;
  logx::Write(logx::kError, "threads: the host could not start thread %X", thread->id);
  {
    std::lock_guard<std::mutex> lock(g_start_lock);
    // A stale entry could otherwise be found by a later thread allocated at the same address.
    g_start.erase(thread.get());
  }
  // Nothing will ever run it: it ends at once, so nobody waits for it forever.
  Finish(*thread, kStatusInsufficientResources);
  return false;
}

// Runs host code with a guest context of its own. The thread is not put in g_threads, so Threads()
// does not report it.
bool StartHostThread(const char* name, std::function<void(X86Context&)> body) {
  auto thread = std::make_shared<Thread>();
  thread->id = g_next_id.fetch_add(4);
  if (!SetUpBlocks(*thread, kHostRegion, kHostStack, kHostTls)) {
    logx::Write(logx::kError, "threads: no guest memory for the host thread \"%s\"", name);
    return false;
  }
  Bind(thread, thread->kthread);
  // The name is copied into the lambda, since the caller's text may be gone by the time the thread
  // runs.
  const bool started = platform::StartThread(
      platform::kGuestHostStack, [thread, label = std::string(name), body = std::move(body)] {
        SetCurrent(thread);
        platform::SetThreadName(label.c_str());
        alignas(64) X86Context ctx;
        PrepareContext(*thread, ctx);
        body(ctx);
        thread->ctx = nullptr;
        SetCurrent(nullptr);
      });
  if (!started) logx::Write(logx::kError, "threads: the host could not start \"%s\"", name);
  return started;
}

void ExitThread(uint32_t code) {
  // This local reference keeps the thread alive through Finish, which drops the list's one.
  // Without a current thread, only the host thread ends.
  if (std::shared_ptr<Thread> self = CurrentRef()) {
    logx::Write(logx::kTrace, "thread %X exits with %08X", self->id, code);
    Finish(*self, code);
  }
  SetCurrent(nullptr);
  platform::ExitThread();
}

std::vector<std::shared_ptr<Thread>> Threads() {
  std::lock_guard<std::mutex> lock(g_threads_lock);
  // Returns a copy, so callers can walk it without the lock; its references keep the threads alive
  // even if they end meanwhile.
  return g_threads;
}

}  // namespace kernel
