// Timer, DPC, interrupt and thread exports.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kerneltest::Eventually;
using kerneltest::Export;
using kerneltest::Join;
using kerneltest::RelativeMs;
using kerneltest::Routine;
using kerneltest::Spawn;

// Calls an export on the context of the guest thread that is running, for use inside the bodies
// handed to Spawn.
uint32_t CallHere(uint32_t ordinal, std::initializer_list<uint32_t> args) {
  return guest::Call(kernel::CurrentContext(), Export(ordinal), args, {},
                     guest::Convention::kStdcall);
}

// DPC routine calls: {context, argument 1}.
std::mutex g_lock;
// DPC routines run on another thread while the tests poll this list, so every access takes g_lock.
std::vector<std::pair<uint32_t, uint32_t>> g_dpcs;
// The DPC whose context is 1 waits on this event, so it must be assigned before that DPC is
// queued.
std::shared_ptr<kernel::Object> g_hold;
// What the APC, synchronise and start routines saw.
std::atomic<int> g_apc_runs{0};
std::atomic<uint32_t> g_apc_context{0};
std::atomic<uint32_t> g_sync_arg{0};
std::atomic<int> g_starts{0};
std::atomic<uint32_t> g_start_context{0}, g_kthread_seen{0};
void Dpc(X86Context& ctx, uint8_t*) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_dpcs.emplace_back(guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  }
  // The call is recorded, and g_lock released, before this wait. A test can therefore see that the
  // blocking DPC has started, and DpcCount does not stall while the routine is held here.
  if (guest::Arg(ctx, 1) == 1) kernel::Wait({g_hold}, false, kernel::kNoTimeout, false);
  guest::Return(ctx, 16);
}
size_t DpcCount() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_dpcs.size();
}

// The routines' records start empty in every test.
class TimerThreadExportsTest : public kerneltest::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_dpcs.clear();
    }
    g_apc_runs = 0;
    g_apc_context = 0;
    g_sync_arg = 0;
    g_starts = 0;
    g_start_context = 0;
    g_kthread_seen = 0;
  }
};

// Setting or cancelling a timer returns 1 if it was armed before the call and 0 if not. The 5000
// ms due time keeps the first two armings from expiring while those answers are checked.
TEST_F(TimerThreadExportsTest, KeTimerArmingReportsWhetherItWasArmed) {
  const uint32_t timer = base_;
  CallStdcall(Export(113), {timer, 1});
  EXPECT_EQ(guest::Read8(timer), 9u);
  // The size is counted in 32-bit words: 10 words are 40 bytes, which just covers the period word
  // at offset 36.
  EXPECT_EQ(guest::Read8(timer + 2), 10u);
  // The wait list head points at itself, which is how an empty list is stored.
  EXPECT_EQ(guest::Read32(timer + 8), timer + 8);
  const uint64_t due = static_cast<uint64_t>(RelativeMs(5000));
  // The 64-bit due time is passed as two 32-bit arguments, low half first, followed by the period
  // and the DPC. The structure keeps the DPC at offset 32 and the period at 36.
  EXPECT_EQ(CallStdcall(Export(150), {timer, uint32_t(due), uint32_t(due >> 32), 16, 0x1234}), 0u);
  EXPECT_EQ(guest::Read32(timer + 32), 0x1234u);
  EXPECT_EQ(guest::Read32(timer + 36), 16u);
  // Arming again replaces the earlier request, so the placeholder DPC address 0x1234 is gone
  // before the timer could ever fire with it.
  EXPECT_EQ(CallStdcall(Export(150), {timer, uint32_t(due), uint32_t(due >> 32), 0, 0}), 1u);
  EXPECT_EQ(CallStdcall(Export(97), {timer}), 1u);
  EXPECT_EQ(CallStdcall(Export(97), {timer}), 0u);
  // KeSetTimer leaves the DPC and period words alone and fires once.
  const uint64_t soon = static_cast<uint64_t>(RelativeMs(10));
  EXPECT_EQ(CallStdcall(Export(149), {timer, uint32_t(soon), uint32_t(soon >> 32), 0}), 0u);
  // This is the 0 stored by the second KeSetTimerEx call, since KeSetTimer does not touch the
  // word.
  EXPECT_EQ(guest::Read32(timer + 36), 0u);
  // A null time-out pointer means no limit, so the wait below returns only once the timer has
  // fired.
  const uint32_t infinite = 0;
  EXPECT_EQ(CallStdcall(Export(159), {timer, 0, 0, 0, infinite}), 0u);
  EXPECT_EQ(guest::Read32(timer + 4), 0u);  // synchronisation timer: consumed
}

// Handed a structure that is not a timer, the Ke* timer exports arm
// nothing, write nothing past it and return 0.
TEST_F(TimerThreadExportsTest, KeTimerExportsLeaveOtherStructuresAlone) {
  const uint32_t event = base_ + 0x400;
  CallStdcall(Export(108), {event, 0, 0});
  // These two words lie where a timer would keep its DPC and period, so the marks show whether the
  // exports treated the event as a timer.
  guest::Write32(event + 32, 0x11111111);
  guest::Write32(event + 36, 0x22222222);
  const int64_t soon = RelativeMs(1);
  EXPECT_EQ(CallStdcall(Export(150), {event, uint32_t(soon), uint32_t(soon >> 32), 16, 0x1234}),
            0u);
  EXPECT_EQ(CallStdcall(Export(149), {event, uint32_t(soon), uint32_t(soon >> 32), 0}), 0u);
  // The due time was 1 ms, so a timer armed by mistake would have signalled the event well before
  // the checks below.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(CallStdcall(Export(97), {event}), 0u);
  EXPECT_EQ(guest::Read32(event + 32), 0x11111111u);
  EXPECT_EQ(guest::Read32(event + 36), 0x22222222u);
  EXPECT_EQ(guest::Read32(event + 4), 0u);  // no timer signalled it
}

// A structure the runtime never bound keeps its words too: a DPC handed to
// the timer, semaphore and mutant exports is not marked as an object, which
// would write over its routine and context.
TEST_F(TimerThreadExportsTest, KeExportsOfOneKindNeverBindADpc) {
  const uint32_t dpc = base_ + 0x500;
  const int64_t soon = RelativeMs(1);
  const uint32_t low = uint32_t(soon), high = uint32_t(soon >> 32);
  // Each call is paired with its name so that a failure says which export caused it.
  const std::pair<const char*, std::function<uint32_t()>> calls[] = {
      {"KeSetTimer",
       [&] {
         return CallStdcall(Export(149), {dpc, low, high, 0});
       }},
      {"KeSetTimerEx",
       [&] {
         return CallStdcall(Export(150), {dpc, low, high, 16, 0});
       }},
      {"KeCancelTimer", [&] { return CallStdcall(Export(97), {dpc}); }},
      {"KeReleaseSemaphore",
       [&] {
         return CallStdcall(Export(132), {dpc, 0, 1, 0});
       }},
      {"KeReleaseMutant",
       [&] {
         return CallStdcall(Export(131), {dpc, 0, 0, 0});
       }},
  };
  // The DPC is initialised again for every export, so whatever one call does to it cannot affect
  // the check of the next. Routine and context sit at offsets 12 and 16.
  for (const auto& [name, call] : calls) {
    CallStdcall(Export(107), {dpc, 0x00012340, 0x00056780});  // KeInitializeDpc
    EXPECT_EQ(call(), 0u) << name;
    EXPECT_EQ(guest::Read32(dpc + 8), 0u) << name;
    EXPECT_EQ(guest::Read32(dpc + 12), 0x00012340u) << name;
    EXPECT_EQ(guest::Read32(dpc + 16), 0x00056780u) << name;
    EXPECT_EQ(kernel::BoundTo(dpc), nullptr) << name;
  }
}

// A first DPC is held inside its routine so that later ones stay queued behind it. Queueing,
// refusal and removal can then be checked without racing against the DPCs being run.
TEST_F(TimerThreadExportsTest, KeInsertQueueDpcRefusesAQueuedDpc) {
  // The event starts unsignalled, and the blocking DPC stays in its routine until SetEvent is
  // called below.
  g_hold = std::make_shared<kernel::Object>(kernel::kEvent);
  const uint32_t routine = Routine(Dpc);
  const uint32_t blocker = base_, dpc = base_ + 0x40, removed = base_ + 0x80;
  CallStdcall(Export(107), {blocker, routine, 1});
  CallStdcall(Export(107), {dpc, routine, 2});
  CallStdcall(Export(107), {removed, routine, 3});
  EXPECT_EQ(guest::Read16(dpc), 19u);
  EXPECT_EQ(guest::Read32(dpc + 12), routine);
  EXPECT_EQ(guest::Read32(dpc + 16), 2u);
  EXPECT_EQ(CallStdcall(Export(119), {blocker, 0, 0}), 1u);
  // The blocker must already be running before the others are queued. From here on nothing leaves
  // the queue until g_hold is set.
  ASSERT_TRUE(Eventually([] { return DpcCount() == 1; }));
  EXPECT_EQ(CallStdcall(Export(119), {dpc, 11, 12}), 1u);
  // The DPC is still queued, so the call returns 0 and its arguments 21 and 22 are dropped.
  EXPECT_EQ(CallStdcall(Export(119), {dpc, 21, 22}), 0u);
  EXPECT_EQ(CallStdcall(Export(119), {removed, 31, 32}), 1u);
  // Removal reports 1 the first time and 0 the second, yet the entry is still delivered once the
  // blocker ends, as the last check of this test records.
  EXPECT_EQ(CallStdcall(Export(137), {removed}), 1u);
  EXPECT_EQ(CallStdcall(Export(137), {removed}), 0u);
  kernel::SetEvent(*g_hold);
  ASSERT_TRUE(Eventually([] { return DpcCount() == 3; }));
  // A short extra wait gives an unwanted fourth run time to appear before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard<std::mutex> lock(g_lock);
  ASSERT_EQ(g_dpcs.size(), 3u);
  EXPECT_EQ(g_dpcs[1], std::make_pair(2u, 11u));  // once, with the first call's arguments
  EXPECT_EQ(g_dpcs[2], std::make_pair(3u, 31u));  // removed, yet still run
}

TEST_F(TimerThreadExportsTest, NtTimerExports) {
  CallStdcall(Export(189), {out_, 0, 0, 0});
  // The event handle is valid but of the wrong type, which must give a different status from a
  // handle that does not exist.
  const uint32_t event = guest::Read32(out_);
  const uint32_t due = base_ + 0x100, state = base_ + 0x108;
  guest::Write64(due, static_cast<uint64_t>(RelativeMs(10)));
  // The mark 0xEE shows that a failed call leaves the previous-state byte alone.
  guest::Write8(state, 0xEE);
  EXPECT_EQ(CallStdcall(Export(229), {event, due, 0, 0, 0, 0, 0, state}),
            kernel::kStatusObjectTypeMismatch);
  EXPECT_EQ(guest::Read8(state), 0xEEu);
  EXPECT_EQ(CallStdcall(Export(229), {0xBAD0, due, 0, 0, 0, 0, 0, state}),
            kernel::kStatusInvalidHandle);
  EXPECT_EQ(CallStdcall(Export(194), {out_, 0, 0}), 0u);
  const uint32_t timer = guest::Read32(out_);
  EXPECT_EQ(CallStdcall(Export(229), {timer, due, 0, 0, 0, 0, 0, state}), 0u);
  // The byte receives the state from before the call, and a new timer is not signalled.
  EXPECT_EQ(guest::Read8(state), 0u);
  // With no time-out given, this returns only after the 10 ms timer has fired, so the query below
  // sees a signalled timer.
  EXPECT_EQ(CallStdcall(Export(233), {timer, 0, 0}), 0u);
  guest::Write8(state, 0xEE);
  EXPECT_EQ(CallStdcall(Export(185), {timer, state}), 0u);
  EXPECT_EQ(guest::Read8(state), 1u);  // notification timer: still signalled
  EXPECT_EQ(CallStdcall(Export(185), {0xBAD0, 0}), kernel::kStatusInvalidHandle);
}

// Records its first argument, the context handed over when the APC was requested, and counts the
// run. It pops three arguments.
void TimerApc(X86Context& ctx, uint8_t*) {
  g_apc_context = guest::Arg(ctx, 0);
  ++g_apc_runs;
  guest::Return(ctx, 12);
}

// The arming thread sits in an alertable delay while a second thread waits on the timer itself.
// The APC must run once, on the arming thread, and end its delay.
TEST_F(TimerThreadExportsTest, NtSetTimerExQueuesItsApcToTheArmingThread) {
  const uint32_t apc = Routine(TimerApc);
  CallStdcall(Export(194), {out_, 0, 0});
  const uint32_t timer = guest::Read32(out_);
  const uint32_t due = base_ + 0x100, forever = base_ + 0x110;
  guest::Write64(due, static_cast<uint64_t>(RelativeMs(20)));
  guest::Write64(forever, static_cast<uint64_t>(RelativeMs(5000)));
  std::atomic<uint32_t> result{0};
  auto armer = Spawn([&] {
    // The timer is armed inside the spawned thread because the APC belongs to whichever thread
    // makes this call. The value 0x5A5A is the context that the routine should receive.
    CallHere(229, {timer, due, apc, 0, 0x5A5A, 0, 0, 0});
    // The APC can run only while this thread waits alertably. The 5000 ms limit ends the test even
    // if it never arrives, and the status then differs from the one expected.
    result = CallHere(99, {0, 1, forever});  // an alertable delay
  });
  // Another thread waits on the same timer; the APC still goes to the armer.
  auto other = Spawn([&] { CallHere(233, {timer, 1, forever}); });
  Join(armer);
  Join(other);
  EXPECT_EQ(result.load(), kernel::kStatusUserApc);
  EXPECT_EQ(g_apc_runs.load(), 1);
  EXPECT_EQ(g_apc_context.load(), 0x5A5Au);
}

void SyncRoutine(X86Context& ctx, uint8_t*) {
  g_sync_arg = guest::Arg(ctx, 0);
  // Only the low byte, 1, is the routine's answer. The upper bits are set so that the test notices
  // if the export passes the whole register back.
  ctx.eax = 0x12345601;
  guest::Return(ctx, 4);
}

TEST_F(TimerThreadExportsTest, InterruptExports) {
  guest::Write8(out_, 0xEE);
  // The vector is the interrupt number plus 0x30, so 4 gives 0x34 and 9 gives 0x39. The level goes
  // to the output byte, which may be left out by passing 0.
  EXPECT_EQ(CallStdcall(Export(44), {4, out_}), 0x34u);
  EXPECT_EQ(guest::Read8(out_), 4u);
  EXPECT_EQ(CallStdcall(Export(44), {9, 0}), 0x39u);
  EXPECT_EQ(CallStdcall(Export(153), {0, Routine(SyncRoutine), 0x77}), 1u);
  EXPECT_EQ(g_sync_arg.load(), 0x77u);
}

// Thread exports.
void StartRoutine(X86Context& ctx, uint8_t*) {
  g_start_context = guest::Arg(ctx, 0);
  // The export is called from inside the new thread, so it records the thread block that the
  // thread itself sees.
  g_kthread_seen = guest::Call(ctx, Export(104), {}, {}, guest::Convention::kStdcall);
  // The count is raised last, so a test that polls for it finds the two values above already
  // stored.
  ++g_starts;
  ctx.eax = 0;
  guest::Return(ctx, 4);
}
// There is no guest return here because the export must end the thread. Reaching the line after
// the call is reported as a failure.
void TerminatingRoutine(X86Context& ctx, uint8_t*) {
  ++g_starts;
  guest::Call(ctx, Export(258), {0x99}, {}, guest::Convention::kStdcall);
  ADD_FAILURE() << "PsTerminateSystemThread returned";
}

TEST_F(TimerThreadExportsTest, PsCreateSystemThreadExStartsTheGuestThread) {
  const uint32_t start = Routine(StartRoutine);
  const uint32_t id = base_ + 0x10;
  EXPECT_EQ(CallStdcall(Export(255), {out_, 0, 0, 0, id, start, 0xABC, 0, 0, 0}), 0u);
  const uint32_t handle = guest::Read32(out_);
  // The handle is turned back into the host's thread object so that its id, stack size and thread
  // block can be compared with what the guest saw.
  auto thread = std::static_pointer_cast<kernel::Thread>(kernel::FromHandle(handle));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(guest::Read32(id), thread->id);
  // No stack size was asked for, so this is the default, 64 KiB.
  EXPECT_EQ(thread->stack_size, 0x10000u);
  Join(thread);
  EXPECT_EQ(g_start_context.load(), 0xABCu);
  EXPECT_EQ(g_kthread_seen.load(), thread->kthread);
  // No outputs asked for: nothing written, still started.
  EXPECT_EQ(CallStdcall(Export(254), {0, 0, start, 0xDEF, 0}), 0u);
  // The count is 2 because the first thread already added 1. No handle was returned for this one,
  // so the test polls instead of joining.
  EXPECT_TRUE(Eventually([] { return g_starts == 2; }));
  // PsTerminateSystemThread ends the thread with its status.
  CallStdcall(Export(254), {out_, 0, Routine(TerminatingRoutine), 0, 0});
  auto ended = std::static_pointer_cast<kernel::Thread>(kernel::FromHandle(guest::Read32(out_)));
  Join(ended);
  EXPECT_EQ(ended->exit_code, 0x99u);
}

// The count goes 1 at creation, 2 and 3 after two suspensions, then 2, 1 and 0 after three
// resumptions. Each call reports the count from before its own change, through either the Nt or
// the Ke exports.
TEST_F(TimerThreadExportsTest, SuspensionCounts) {
  const uint32_t start = Routine(StartRoutine);
  // The eighth argument, 1, creates the thread suspended.
  EXPECT_EQ(CallStdcall(Export(255), {out_, 0, 0, 0, 0, start, 0, 1, 0, 0}), 0u);
  const uint32_t handle = guest::Read32(out_);
  auto thread = std::static_pointer_cast<kernel::Thread>(kernel::FromHandle(handle));
  const uint32_t previous = base_ + 0x20;
  EXPECT_EQ(CallStdcall(Export(231), {handle, previous}), 0u);
  EXPECT_EQ(guest::Read32(previous), 1u);
  EXPECT_EQ(CallStdcall(Export(152), {thread->kthread}), 2u);
  EXPECT_EQ(CallStdcall(Export(224), {handle, previous}), 0u);
  EXPECT_EQ(guest::Read32(previous), 3u);
  EXPECT_EQ(CallStdcall(Export(140), {thread->kthread}), 2u);
  // The pause gives a thread that was released too early time to run and be noticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_starts.load(), 0);  // still suspended (count 1)
  // This takes the count from 1 to 0, which finally lets the thread start, so the join below can
  // complete.
  EXPECT_EQ(CallStdcall(Export(92), {thread->kthread}), 1u);
  Join(thread);
  EXPECT_EQ(g_starts.load(), 1);
  EXPECT_EQ(CallStdcall(Export(140), {thread->kthread}), 0u);  // not suspended: 0
  // Resuming a thread that is not suspended must not take the count below 0.
  EXPECT_EQ(thread->suspend_count.load(), 0);

  CallStdcall(Export(189), {out_, 0, 0, 0});
  const uint32_t event = guest::Read32(out_);
  // The thread exports answer a handle of another type with the invalid handle status, unlike the
  // timer export, which reports a type mismatch.
  EXPECT_EQ(CallStdcall(Export(224), {event, 0}), kernel::kStatusInvalidHandle);
  EXPECT_EQ(CallStdcall(Export(231), {event, 0}), kernel::kStatusInvalidHandle);
  EXPECT_EQ(CallStdcall(Export(206), {event, 0, 0, 0, 0}), kernel::kStatusInvalidHandle);
  EXPECT_EQ(CallStdcall(Export(152), {base_ + 0x200}), 0u);  // not a thread block
}

TEST_F(TimerThreadExportsTest, PrioritiesAreStoredAndReported) {
  std::atomic<uint32_t> kthread{0};
  std::atomic<bool> done{false};
  // The thread publishes the address of its thread block and then stays alive, so that its
  // priority can be changed while it is running.
  auto thread = Spawn([&] {
    kthread = CallHere(104, {});
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(Eventually([&] { return kthread != 0; }));
  // The two setting exports and the query share one stored priority: this call replaces 0 with 2,
  // the next returns 2 and stores 5, and the query reads 5.
  EXPECT_EQ(CallStdcall(Export(143), {kthread, 2}), 0u);
  EXPECT_EQ(CallStdcall(Export(148), {kthread, 5}), 2u);
  EXPECT_EQ(CallStdcall(Export(124), {kthread}), 5u);
  EXPECT_EQ(CallStdcall(Export(124), {base_ + 0x300}), 0u);
  // The flag must be set before the join, because the thread loops until it sees it.
  done = true;
  Join(thread);
  EXPECT_NE(kthread.load(), 0u);
  EXPECT_EQ(CallStdcall(Export(104)), 0u);  // the test's own thread has no thread block
  EXPECT_EQ(CallStdcall(Export(238)), 0u);
}

// Handed a structure that is not a thread block (an initialised event, a
// block of plain data), the Ke* thread exports return 0 and write nothing.
TEST_F(TimerThreadExportsTest, KeThreadExportsLeaveOtherStructuresAlone) {
  const uint32_t event = base_ + 0x400, data = base_ + 0x440;
  CallStdcall(Export(108), {event, 1, 0});
  for (uint32_t i = 0; i < 0x20; ++i) guest::Write8(data + i, static_cast<uint8_t>(0xA0 + i));
  // The 0x60 bytes start at the event and run past the 0x20 bytes of data at offset 0x40, so one
  // comparison covers both structures.
  std::vector<uint8_t> before(0x60), after(0x60);
  guest::ReadBytes(event, before.data(), before.size());
  for (const uint32_t structure : {event, data}) {
    SCOPED_TRACE(structure == event ? "event" : "data");
    for (const uint32_t ordinal : {152u, 140u, 92u, 124u}) {
      EXPECT_EQ(CallStdcall(Export(ordinal), {structure}), 0u) << ordinal;
    }
    // These two exports set a priority and take a second argument, so they need a loop of their
    // own.
    for (const uint32_t ordinal : {148u, 143u}) {
      EXPECT_EQ(CallStdcall(Export(ordinal), {structure, 7}), 0u) << ordinal;
    }
  }
  guest::ReadBytes(event, after.data(), after.size());
  EXPECT_EQ(after, before);
}

TEST_F(TimerThreadExportsTest, NtQueueApcThreadReachesAnAlertableWait) {
  const uint32_t apc = Routine(TimerApc);
  const uint32_t forever = base_ + 0x110;
  guest::Write64(forever, static_cast<uint64_t>(RelativeMs(5000)));
  std::atomic<uint32_t> result{0};
  auto thread = Spawn([&] { result = CallHere(99, {0, 1, forever}); });
  // The export addresses the thread by handle, while Spawn returns the host object, so a handle is
  // made for it.
  const uint32_t handle = kernel::NewHandle(thread);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The value 0x4242 must reach the routine as its first argument, and the thread's 5000 ms delay
  // must end with the APC status.
  EXPECT_EQ(CallStdcall(Export(206), {handle, apc, 0x4242, 0, 0}), 0u);
  Join(thread);
  EXPECT_EQ(result.load(), kernel::kStatusUserApc);
  EXPECT_EQ(g_apc_context.load(), 0x4242u);
}

}  // namespace
