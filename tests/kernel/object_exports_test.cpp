// Object, event, semaphore, mutant and wait exports.
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kerneltest::Export;
using kerneltest::Join;
using kerneltest::Spawn;

// Calls the kernel exports by ordinal as guest code would, then checks the returned status, the
// guest memory written and the host object behind it. Handle-based tests receive results through
// the shared slot out_, which the next creating call overwrites, so a handle has to be read out
// before another is made. Pointer-based tests lay dispatcher structures in scratch memory at base_
// and look them up with FromPointer. Calls made straight from a test body act as the host owner,
// while those inside Spawn run on a guest thread with its own identity.
constexpr uint32_t kNtClose = 187, kNtDuplicateObject = 197, kNtCreateEvent = 189,
                   kNtCreateMutant = 192, kNtCreateSemaphore = 193, kNtSetEvent = 225,
                   kNtClearEvent = 186, kNtPulseEvent = 205, kNtReleaseMutant = 221,
                   kNtReleaseSemaphore = 222, kNtWaitForSingleObject = 233,
                   kNtWaitForSingleObjectEx = 234, kNtWaitForMultiple = 235,
                   kKeInitializeEvent = 108, kKeInitializeSemaphore = 112,
                   kKeInitializeMutant = 110, kKeSetEvent = 145, kKeResetEvent = 138,
                   kKePulseEvent = 123, kKeReleaseSemaphore = 132, kKeReleaseMutant = 131,
                   kKeWaitForSingle = 159, kKeWaitForMultiple = 158, kSignalAndWait = 230,
                   kObReferenceByHandle = 246, kObReferenceByName = 247, kNtCreateTimer = 194;

class ObjectExportsTest : public kerneltest::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // Passing this address makes a wait poll. Passing 0 instead means no time-out at all, so a
    // wait on something unsignalled would hang the test.
    zero_timeout_ = base_ + 0x900;  // a time-out of 0: test without waiting
  }

  // Object attributes naming `name` (empty: no record at all).
  uint32_t Attributes(const std::string& name) {
    // A null attributes pointer makes the export create an unnamed object.
    if (name.empty()) return 0;
    // Four records of 0x80 bytes are used in rotation, so a fifth call overwrites the first. A
    // record is only good for the call it is built for; the name text starts at +0x20 and has 0x60
    // bytes.
    const uint32_t record = base_ + 0x400 + 0x80 * (names_++ % 4);
    WriteString(record + 0x20, name);
    guest::Write16(record + 0x10, static_cast<uint16_t>(name.size()));
    // The maximum length counts the terminator as well: "Sem" gives a length of 3 and a maximum of
    // 4.
    guest::Write16(record + 0x12, static_cast<uint16_t>(name.size() + 1));
    guest::Write32(record + 0x14, record + 0x20);
    // The record points to the counted string at +0x10 rather than holding it.
    // ReferencesByHandleAndByName reads this word back to pass the string alone.
    guest::Write32(record + 4, record + 0x10);
    return record;
  }
  uint32_t Out() const { return guest::Read32(out_); }
  // Type 0 is a manual-reset event and type 1 an auto-reset one. Status 0 is expected, so a name
  // given here must not be in use yet.
  uint32_t NewEvent(uint32_t type, uint32_t state, const std::string& name = "") {
    EXPECT_EQ(CallStdcall(Export(kNtCreateEvent), {out_, Attributes(name), type, state}), 0u);
    return Out();
  }
  // Polls once: 0 if the object was signalled, kStatusTimeout if not. A successful poll is a real
  // wait, so it consumes an auto-reset event's signal or one semaphore count.
  uint32_t Wait(uint32_t handle) {
    return CallStdcall(Export(kNtWaitForSingleObject), {handle, 0, zero_timeout_});
  }

  uint32_t zero_timeout_ = 0;
  int names_ = 0;
};

TEST_F(ObjectExportsTest, NamedCreateSharesOneObject) {
  const uint32_t first = NewEvent(0, 0, "\\??\\Shared");
  // The status reports the existing name, yet a usable handle is still written to out_.
  EXPECT_EQ(CallStdcall(Export(kNtCreateEvent), {out_, Attributes("\\??\\Shared"), 0, 0}),
            kernel::kStatusObjectNameExists);
  const uint32_t second = Out();
  EXPECT_NE(first, second);
  // The handles differ but resolve to one object, which is why setting the event through the first
  // is seen by a wait on the second.
  EXPECT_EQ(kernel::FromHandle(first), kernel::FromHandle(second));
  EXPECT_EQ(Wait(second), kernel::kStatusTimeout);
  EXPECT_EQ(CallStdcall(Export(kNtSetEvent), {first, 0}), 0u);
  EXPECT_EQ(Wait(second), 0u);
  // A name taken by a semaphore answers with the semaphore, whatever was asked.
  EXPECT_EQ(CallStdcall(Export(kNtCreateSemaphore), {out_, Attributes("Sem"), 1, 2}), 0u);
  const uint32_t semaphore = Out();
  EXPECT_EQ(CallStdcall(Export(kNtCreateEvent), {out_, Attributes("Sem"), 0, 0}),
            kernel::kStatusObjectNameExists);
  const uint32_t semaphore_again = Out();
  EXPECT_EQ(kernel::FromHandle(semaphore_again), kernel::FromHandle(semaphore));
  // The name dies with the object's last handle.
  const uint32_t alone = NewEvent(1, 0, "Gone");
  EXPECT_EQ(CallStdcall(Export(kNtClose), {alone}), 0u);
  // Status 0 rather than kStatusObjectNameExists proves that closing the only handle released the
  // name.
  EXPECT_EQ(CallStdcall(Export(kNtCreateEvent), {out_, Attributes("Gone"), 1, 0}), 0u);
  // Names are the process's: they go with their last handles, for the next test.
  for (uint32_t handle : {Out(), first, second, semaphore, semaphore_again})
    CallStdcall(Export(kNtClose), {handle});
}

TEST_F(ObjectExportsTest, CreatedObjectsHaveBoundGuestStructures) {
  const auto event = kernel::FromHandle(NewEvent(1, 1));
  // The guest header holds the type at +0, the size in 32-bit words at +2 and the signal state at
  // +4. An event is 4 words, or 16 bytes; the mutant below is 8 words and the timer 10.
  EXPECT_EQ(guest::Read8(event->address), 1u);
  EXPECT_EQ(guest::Read8(event->address + 2), 4u);
  EXPECT_EQ(guest::Read32(event->address + 4), 1u);
  EXPECT_EQ(kernel::FromPointer(event->address), event);
  CallStdcall(Export(kNtCreateMutant), {out_, 0, 1});
  const auto mutant = kernel::FromHandle(Out());
  // The mutant is created already owned, and the caller is the test's host thread, so the owner is
  // kHostOwner instead of a guest thread's block. Being held, its signal word is 0.
  EXPECT_EQ(mutant->owner, kernel::kHostOwner);
  EXPECT_EQ(mutant->recursion, 1);
  EXPECT_EQ(guest::Read8(mutant->address), 2u);
  EXPECT_EQ(guest::Read8(mutant->address + 2), 8u);
  EXPECT_EQ(guest::Read32(mutant->address + 4), 0u);
  CallStdcall(Export(kNtCreateSemaphore), {out_, 0, 2, 5});
  const auto semaphore = kernel::FromHandle(Out());
  EXPECT_EQ(guest::Read32(semaphore->address + 4), 2u);
  EXPECT_EQ(guest::Read32(semaphore->address + 16), 5u);
  EXPECT_EQ(semaphore->limit, 5);
  CallStdcall(Export(kNtCreateTimer), {out_, 0, 1});
  const auto timer = kernel::FromHandle(Out());
  EXPECT_EQ(timer->kind, kernel::kTimer);
  EXPECT_FALSE(timer->manual_reset);
  // The timer type is 8 for manual reset and 9 for auto reset, so the requested type 1 ends up as
  // 9.
  EXPECT_EQ(guest::Read8(timer->address), 9u);
  EXPECT_EQ(guest::Read8(timer->address + 2), 10u);
}

TEST_F(ObjectExportsTest, SemaphoreArgumentsAreChecked) {
  struct Case {
    int32_t initial, maximum;
    uint32_t status;
  };
  // Three rows break one rule each: initial above maximum, a maximum of 0, a negative initial
  // count. The last is the smallest valid pair, an empty semaphore with room for one.
  for (const Case c :
       {Case{2, 1, kernel::kStatusInvalidParameter}, Case{0, 0, kernel::kStatusInvalidParameter},
        Case{-1, 3, kernel::kStatusInvalidParameter}, Case{0, 1, 0}}) {
    // A marker in the slot shows whether the call wrote to it.
    guest::Write32(out_, 0xABCDABCD);
    EXPECT_EQ(CallStdcall(Export(kNtCreateSemaphore), {out_, 0, static_cast<uint32_t>(c.initial),
                                                       static_cast<uint32_t>(c.maximum)}),
              c.status);
    // Both sides must agree: a refused call leaves the marker in place, and a successful one
    // replaces it with a handle.
    EXPECT_EQ(Out() == 0xABCDABCD, c.status != 0);
  }
}

TEST_F(ObjectExportsTest, ReleaseErrors) {
  const uint32_t event = NewEvent(0, 0);
  EXPECT_EQ(CallStdcall(Export(kNtReleaseSemaphore), {event, 1, out_}),
            kernel::kStatusObjectTypeMismatch);
  CallStdcall(Export(kNtCreateSemaphore), {out_, 0, 1, 1});
  const uint32_t semaphore = Out();
  // The count is 1 and the limit 1, so releasing one more would make 2. The refusal must leave
  // both the count and this marker alone.
  guest::Write32(out_, 77);
  EXPECT_EQ(CallStdcall(Export(kNtReleaseSemaphore), {semaphore, 1, out_}),
            kernel::kStatusSemaphoreLimitExceeded);
  EXPECT_EQ(Out(), 77u);
  // Takes the count to 0, so the same release now fits and reports 0 as the previous count.
  EXPECT_EQ(Wait(semaphore), 0u);
  EXPECT_EQ(CallStdcall(Export(kNtReleaseSemaphore), {semaphore, 1, out_}), 0u);
  EXPECT_EQ(Out(), 0u);
  EXPECT_EQ(CallStdcall(Export(kNtReleaseSemaphore), {0x1234, 1, 0}), kernel::kStatusInvalidHandle);
  guest::Write32(out_, 77);
  // As a signed count this is -1, which is refused as a bad parameter rather than as a limit
  // overrun.
  EXPECT_EQ(CallStdcall(Export(kNtReleaseSemaphore), {semaphore, 0xFFFFFFFF, out_}),
            kernel::kStatusInvalidParameter);
  EXPECT_EQ(Out(), 77u);
  // The count is back at 1 after the one successful release; none of the refused calls changed it.
  EXPECT_EQ(kernel::FromHandle(semaphore)->state, 1);

  // A mutant owned by a guest thread that is still running.
  std::atomic<bool> release{false};
  std::atomic<uint32_t> mutant{0};
  auto owner = Spawn([&] {
    guest::Call(kernel::CurrentContext(), Export(kNtCreateMutant), {out_, 0, 1}, {},
                guest::Convention::kStdcall);
    // Both threads use out_. The main thread touches it again only once this value is non-zero,
    // after the handle has been read.
    mutant = Out();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(kerneltest::Eventually([&] { return mutant != 0; }));
  guest::Write32(out_, 77);
  EXPECT_EQ(CallStdcall(Export(kNtReleaseMutant), {mutant, out_}), kernel::kStatusMutantNotOwned);
  EXPECT_EQ(Out(), 0u);  // the previous state is written even so
  // A guest thread owns a mutant under the address of its thread block, and the failed release has
  // not taken that away.
  EXPECT_EQ(kernel::FromHandle(mutant)->owner, owner->kthread);
  // Has to come before Join, since the owner loops until it sees the flag.
  release = true;
  Join(owner);
}

TEST_F(ObjectExportsTest, HandleEventOperationsAndInvalidHandles) {
  const uint32_t event = NewEvent(0, 0);
  EXPECT_EQ(CallStdcall(Export(kNtPulseEvent), {event, out_}), 0u);
  EXPECT_EQ(Out(), 0u);
  EXPECT_EQ(CallStdcall(Export(kNtSetEvent), {event, out_}), 0u);
  EXPECT_EQ(Out(), 1u);
  EXPECT_EQ(CallStdcall(Export(kNtClearEvent), {event}), 0u);
  EXPECT_EQ(Wait(event), kernel::kStatusTimeout);
  // These three exports take the same two arguments. Handles count up from 0x1000 in steps of 4,
  // so 0xBAD0 would only be issued after more than ten thousand others.
  for (uint32_t ordinal : {kNtSetEvent, kNtPulseEvent, kNtReleaseMutant})
    EXPECT_EQ(CallStdcall(Export(ordinal), {0xBAD0, 0}), kernel::kStatusInvalidHandle);
  EXPECT_EQ(CallStdcall(Export(kNtClearEvent), {0xBAD0}), kernel::kStatusInvalidHandle);
  // The null time-out would wait without limit, so returning at all shows that the handle is
  // checked before any waiting.
  EXPECT_EQ(CallStdcall(Export(kNtWaitForSingleObjectEx), {0xBAD0, 0, 0, 0}),
            kernel::kStatusInvalidHandle);
  EXPECT_EQ(CallStdcall(Export(kNtClose), {0xBAD0}), kernel::kStatusInvalidHandle);

  // Duplicate, closing the source.
  EXPECT_EQ(CallStdcall(Export(kNtDuplicateObject), {event, out_, 1}), 0u);
  const uint32_t copy = Out();
  // Option 1 closed the source as part of duplicating it, so a second close finds nothing.
  EXPECT_EQ(CallStdcall(Export(kNtClose), {event}), kernel::kStatusInvalidHandle);
  EXPECT_EQ(CallStdcall(Export(kNtDuplicateObject), {copy, out_, 0}), 0u);
  EXPECT_EQ(CallStdcall(Export(kNtClose), {copy}), 0u);
  // The object is still alive through the copy made with option 0, which kept its source open
  // until the explicit close. Only the old handle value is dead.
  EXPECT_EQ(CallStdcall(Export(kNtDuplicateObject), {event, out_, 0}),
            kernel::kStatusInvalidHandle);
}

TEST_F(ObjectExportsTest, WaitForMultipleHandles) {
  const uint32_t handles = base_ + 0x300;
  guest::Write32(handles, NewEvent(1, 1));
  guest::Write32(handles + 4, NewEvent(1, 1));
  // Wait type 0 asks for all handles. Both events are auto-reset, so success consumes both signals
  // and the two polls that follow time out.
  EXPECT_EQ(CallStdcall(Export(kNtWaitForMultiple), {2, handles, 0, 0, 0, zero_timeout_}), 0u);
  EXPECT_EQ(Wait(guest::Read32(handles)), kernel::kStatusTimeout);
  EXPECT_EQ(Wait(guest::Read32(handles + 4)), kernel::kStatusTimeout);
  CallStdcall(Export(kNtSetEvent), {guest::Read32(handles + 4), 0});
  // Wait type 1 asks for any handle, and the result is the index of the one that satisfied it,
  // here 1 for the second event.
  EXPECT_EQ(CallStdcall(Export(kNtWaitForMultiple), {2, handles, 1, 0, 0, zero_timeout_}), 1u);
  guest::Write32(handles + 8, 0xBAD0);
  // One bad handle in the array fails the whole wait.
  EXPECT_EQ(CallStdcall(Export(kNtWaitForMultiple), {3, handles, 1, 0, 0, zero_timeout_}),
            kernel::kStatusInvalidHandle);
}

TEST_F(ObjectExportsTest, SignalAndWait) {
  // Manual-reset and signalled, so every wait on it succeeds at once and leaves it signalled for
  // the next call.
  const uint32_t target = NewEvent(0, 1);
  CallStdcall(Export(kNtCreateTimer), {out_, 0, 0});
  const uint32_t timer = Out();
  // A timer can be waited on but not signalled by this export.
  EXPECT_EQ(CallStdcall(Export(kSignalAndWait), {timer, target, 0, 0, 0}),
            kernel::kStatusObjectTypeMismatch);
  const uint32_t signal = NewEvent(1, 0);
  EXPECT_EQ(CallStdcall(Export(kSignalAndWait), {signal, target, 0, 0, zero_timeout_}), 0u);
  EXPECT_EQ(kernel::FromHandle(signal)->state, 1);
  CallStdcall(Export(kNtCreateSemaphore), {out_, 0, 1, 1});
  // The semaphore is already full at 1 of 1, so the signalling half fails with the same status as
  // a plain release.
  EXPECT_EQ(CallStdcall(Export(kSignalAndWait), {Out(), target, 0, 0, zero_timeout_}),
            kernel::kStatusSemaphoreLimitExceeded);
  CallStdcall(Export(kNtCreateMutant), {out_, 0, 1});
  const uint32_t mutant = Out();
  EXPECT_EQ(CallStdcall(Export(kSignalAndWait), {mutant, target, 0, 0, zero_timeout_}), 0u);
  // Signalling a mutant means releasing it: the host held it once, so it is now free.
  EXPECT_EQ(kernel::FromHandle(mutant)->owner, 0u);
  // The mutant is free by now and could not be released again, so this status also shows that the
  // target handle is looked up first.
  EXPECT_EQ(CallStdcall(Export(kSignalAndWait), {mutant, 0xBAD0, 0, 0, 0}),
            kernel::kStatusInvalidHandle);
}

// Each Ke* signalling export serves one kind: handed a structure of
// another kind, or none, it returns 0 and the structure keeps its state.
TEST_F(ObjectExportsTest, KeSignallingLeavesOtherKindsAlone) {
  // A spacing of 0x40 leaves room for the largest structure here, the 32-byte mutant.
  const uint32_t e = base_, s = base_ + 0x40, m = base_ + 0x80;
  CallStdcall(Export(kKeInitializeEvent), {e, 1, 0});
  CallStdcall(Export(kKeInitializeSemaphore), {s, 1, 5});
  CallStdcall(Export(kKeInitializeMutant), {m, 1});  // owned by the caller
  for (const uint32_t structure : {s, m}) {
    // For the semaphore, whose signal word is 1, a return of 0 cannot be a previous state. For the
    // held mutant the word is 0 anyway, so the checks at the end have to show it was left alone.
    EXPECT_EQ(CallStdcall(Export(kKeSetEvent), {structure, 0, 0}), 0u);
    EXPECT_EQ(CallStdcall(Export(kKePulseEvent), {structure, 0, 0}), 0u);
    EXPECT_EQ(CallStdcall(Export(kKeResetEvent), {structure}), 0u);
  }
  EXPECT_EQ(CallStdcall(Export(kKeReleaseSemaphore), {e, 0, 3, 0}), 0u);
  EXPECT_EQ(CallStdcall(Export(kKeReleaseSemaphore), {m, 0, 3, 0}), 0u);
  EXPECT_EQ(CallStdcall(Export(kKeReleaseMutant), {s, 0, 0, 0}), 0u);
  EXPECT_EQ(CallStdcall(Export(kKeReleaseSemaphore), {0, 0, 1, 0}), 0u);
  EXPECT_EQ(CallStdcall(Export(kKeReleaseMutant), {0, 0, 0, 0}), 0u);
  EXPECT_EQ(guest::Read32(e + 4), 0u);
  EXPECT_EQ(guest::Read32(s + 4), 1u);
  EXPECT_EQ(guest::Read32(m + 4), 0u);
  EXPECT_EQ(kernel::FromPointer(m)->owner, kernel::kHostOwner);
}

TEST_F(ObjectExportsTest, CallerAllocatedStructures) {
  const uint32_t e = base_, s = base_ + 0x40, m = base_ + 0x80, list = base_ + 0x100;
  CallStdcall(Export(kKeInitializeEvent), {e, 1, 0});
  // An empty wait list points to itself. This has to be checked before KeSetEvent, because looking
  // the structure up replaces the list words with the binding mark.
  EXPECT_EQ(guest::Read32(e + 8), e + 8);
  EXPECT_EQ(CallStdcall(Export(kKeSetEvent), {e, 0, 0}), 0u);
  EXPECT_EQ(guest::Read32(e + 4), 1u);
  EXPECT_EQ(CallStdcall(Export(kKePulseEvent), {e, 0, 0}), 1u);
  EXPECT_EQ(CallStdcall(Export(kKeResetEvent), {e}), 1u);
  // Holding the old object keeps its memory from being reused, so the inequality below cannot fail
  // by coincidence.
  auto old_event = kernel::FromPointer(e);
  // Re-initialised: a fresh host event with the new type and state.
  CallStdcall(Export(kKeInitializeEvent), {e, 0, 1});
  auto new_event = kernel::FromPointer(e);
  EXPECT_NE(new_event, old_event);
  EXPECT_TRUE(new_event->manual_reset);
  EXPECT_EQ(new_event->state, 1);

  CallStdcall(Export(kKeInitializeSemaphore), {s, 1, 2});
  // 1 + 2 would exceed the limit of 2. The refusal returns the current count, the same 1 that the
  // valid release below returns as its previous count, so only the state tells them apart.
  EXPECT_EQ(CallStdcall(Export(kKeReleaseSemaphore), {s, 0, 2, 0}), 1u);  // refused
  EXPECT_EQ(kernel::FromPointer(s)->state, 1);
  EXPECT_EQ(CallStdcall(Export(kKeReleaseSemaphore), {s, 0, 1, 0}), 1u);
  EXPECT_EQ(guest::Read32(s + 4), 2u);

  CallStdcall(Export(kKeInitializeMutant), {m, 1});
  EXPECT_EQ(kernel::FromPointer(m)->owner, kernel::kHostOwner);
  // The owner may wait on its own mutant again without blocking. That raises the recursion to 2,
  // so two releases are needed before the signal word returns to 1.
  EXPECT_EQ(CallStdcall(Export(kKeWaitForSingle), {m, 0, 0, 0, zero_timeout_}), 0u);
  EXPECT_EQ(kernel::FromPointer(m)->recursion, 2);
  EXPECT_EQ(CallStdcall(Export(kKeReleaseMutant), {m, 0, 0, 0}), 0u);
  EXPECT_EQ(CallStdcall(Export(kKeReleaseMutant), {m, 0, 0, 0}), 0u);
  EXPECT_EQ(guest::Read32(m + 4), 1u);

  // The Ke wait takes an array of structure addresses, not handles.
  guest::Write32(list, e);
  guest::Write32(list + 4, s);
  EXPECT_EQ(CallStdcall(Export(kKeWaitForMultiple), {2, list, 0, 0, 0, 0, zero_timeout_, 0}), 0u);
  // Waiting for all took one of the semaphore's two counts.
  EXPECT_EQ(kernel::FromPointer(s)->state, 1);
  EXPECT_EQ(kernel::FromPointer(e)->state, 1);  // manual reset
  // A null structure is waited on as nothing.
  EXPECT_EQ(CallStdcall(Export(kKeWaitForSingle), {0, 0, 0, 0, zero_timeout_}),
            kernel::kStatusTimeout);
}

TEST_F(ObjectExportsTest, ReferencesByHandleAndByName) {
  // The status starts at 1 so that a 0 afterwards proves the call ran.
  std::atomic<uint32_t> written{0}, kthread{0}, status{1};
  Join(Spawn([&] {
    kthread = kernel::Current()->kthread;
    // The pseudo handle resolves only on a guest thread, hence the spawned thread. What it yields
    // is the address of that thread's own block.
    status = guest::Call(kernel::CurrentContext(), Export(kObReferenceByHandle),
                         {kernel::kCurrentThreadHandle, 0, out_}, {}, guest::Convention::kStdcall);
    written = Out();
  }));
  EXPECT_EQ(status.load(), 0u);
  EXPECT_EQ(written.load(), kthread.load());
  // An object without a guest structure gets one.
  const uint32_t handle = kernel::NewHandle(std::make_shared<kernel::Object>(kernel::kEvent));
  EXPECT_EQ(CallStdcall(Export(kObReferenceByHandle), {handle, 0, out_}), 0u);
  EXPECT_NE(Out(), 0u);
  EXPECT_EQ(kernel::FromPointer(Out()), kernel::FromHandle(handle));
  EXPECT_EQ(CallStdcall(Export(kObReferenceByHandle), {0xBAD0, 0, out_}),
            kernel::kStatusInvalidHandle);
  const uint32_t name = Attributes("\\Device\\Nothing");
  // This export takes the counted string itself, so the pointer is read out of the attributes
  // record.
  EXPECT_EQ(CallStdcall(Export(kObReferenceByName), {guest::Read32(name + 4), 0, 0, 0, out_}),
            kernel::kStatusObjectNameNotFound);
}

// Guest threads wait through the exports on an event another guest thread
// sets.
TEST_F(ObjectExportsTest, GuestThreadWokenByAnotherGuestThread) {
  const uint32_t event = NewEvent(1, 0);
  // 99 is a value the wait is not expected to return, so a 0 at the end must come from a completed
  // wait.
  std::atomic<uint32_t> result{99};
  auto waiter = Spawn([&] {
    result = guest::Call(kernel::CurrentContext(), Export(kNtWaitForSingleObject), {event, 0, 0},
                         {}, guest::Convention::kStdcall);
  });
  // Gives the waiter time to block first. If it is late the test still passes, since an auto-reset
  // event stays signalled until a wait takes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto setter = Spawn([&] {
    guest::Call(kernel::CurrentContext(), Export(kNtSetEvent), {event, 0}, {},
                guest::Convention::kStdcall);
  });
  Join(setter);
  Join(waiter);
  EXPECT_EQ(result.load(), 0u);
}

}  // namespace
