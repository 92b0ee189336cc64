// Every kernel-core export pops exactly its arguments: stdcall exports the
// return address and their slots, fastcall ones the return address only; a
// 32-bit result leaves edx alone.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/threads/thread.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kerneltest::Export;

// The body of the threads and callbacks started here: it takes one 4-byte argument and returns at
// once, so they end by themselves.
void Returns(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx, 4);
}

// One call to check. The arguments are listed first to last, fastcall rows list no stack slots,
// and result64 lifts the edx check because such a result comes back in edx:eax.
struct Row {
  uint32_t ordinal;
  std::vector<uint32_t> args;  // exactly the export's stack slots
  bool fastcall = false;
  bool result64 = false;
};

class ExportStackTest : public harness::GuestTest {};

// Prepares real objects and handles first, then calls each handler by hand rather than through
// CallStdcall, so that esp and edx can be inspected right after it returns.
TEST_F(ExportStackTest, EveryExportPopsExactlyItsArguments) {
  const uint32_t b = Scratch();
  guest::Fill(b, 0, 0x2000);
  // Separate places in the zeroed area for the objects, the time fields, the inputs, the output
  // words and the two lists, so that one export's writes do not damage another's object.
  const uint32_t E = b, S = b + 0x40, M = b + 0x80, T = b + 0xC0, D = b + 0x100, C = b + 0x140,
                 F = b + 0x180, P = b + 0x1C0, O = b + 0x1D0, L = b + 0x1E0, H = b + 0x200;
  const uint32_t K = b + 0x1000;  // a processor block for the IRQL exports
  // Set before any export runs, since those that work on the processor block find it through fs.
  ctx().fs = K;
  const uint32_t start = kerneltest::Routine(Returns);
  auto call = [&](uint32_t ordinal, std::initializer_list<uint32_t> args) {
    return CallStdcall(Export(ordinal), args);
  };
  // The rows below act on these objects, so they must be initialised before the table is run.
  call(108, {E, 0, 1});
  call(112, {S, 100, 0});
  call(110, {M, 0});
  call(113, {T, 0});
  call(107, {D, 0, 0});
  call(291, {C});
  call(189, {O, 0, 0, 1});
  // Each handle is copied out at once because the next create writes to the same output word.
  const uint32_t event = guest::Read32(O);
  call(193, {O, 0, 100, 1000});
  const uint32_t semaphore = guest::Read32(O);
  call(192, {O, 0, 1});
  const uint32_t mutant = guest::Read32(O);
  call(194, {O, 0, 0});
  const uint32_t timer = guest::Read32(O);
  call(255, {O, 0, 0, 0, 0, start, 0, 1, 0, 0});  // suspended
  const uint32_t thread = guest::Read32(O);
  // Some rows take the thread's guest object address rather than its handle, so both are kept.
  const uint32_t kthread =
      std::static_pointer_cast<kernel::Thread>(kernel::FromHandle(thread))->kthread;
  // Two-entry lists for the waits on several objects: L holds object addresses, H holds handles.
  guest::Write32(L, E);
  guest::Write32(L + 4, S);
  guest::Write32(H, event);
  guest::Write32(H + 4, semaphore);
  // With a zero time-out the waits return at once instead of blocking the test.
  guest::Write64(P, 0);  // a zero time-out, and time 0
  // The fields read 2000, 1, 1: the first of January 2000, with the zeroed rest as midnight.
  guest::Write16(F + 0, 2000);
  guest::Write16(F + 2, 1);
  guest::Write16(F + 4, 1);

  // The order matters, because rows share state: the section is entered three times, left three
  // times and only then initialised again.
  const Row rows[] = {
      // Critical sections, IRQL and time.
      {277, {C}},
      {278, {C}},
      {306, {C}},
      {294, {C}},
      {295, {C}},
      {294, {C}},
      {291, {C}},
      {160, {}, true},
      {161, {}, true},
      {129, {}},
      {130, {}},
      {103, {}},
      {125, {}, false, true},
      {126, {}, false, true},
      {127, {}, false, true},
      {128, {O}},
      {228, {P, O}},
      {151, {1}},
      {99, {0, 0, P}},
      {304, {F, O}},
      {305, {P, F}},
      // Objects, events, semaphores, mutants and waits.
      {108, {E, 0, 1}},
      {112, {S, 100, 0}},
      {110, {M, 0}},
      {145, {E, 0, 0}},
      {138, {E}},
      {123, {E, 0, 0}},
      {146, {E, 0}},
      {132, {S, 0, 1, 0}},
      {159, {M, 0, 0, 0, P}},
      {131, {M, 0, 0, 0}},
      {158, {2, L, 1, 0, 0, 0, P, 0}},
      {225, {event, O}},
      {186, {event}},
      {205, {event, O}},
      {221, {mutant, O}},
      {222, {semaphore, 1, O}},
      {233, {event, 0, P}},
      {234, {event, 0, 0, P}},
      {235, {2, H, 1, 0, 0, P}},
      {230, {event, event, 0, 0, P}},
      {246, {event, 0, O}},
      {247, {0, 0, 0, 0, O}},
      {189, {O, 0, 0, 0}},
      {192, {O, 0, 0}},
      {193, {O, 0, 0, 1}},
      {197, {event, O, 0}},
      {187, {guest::Read32(O)}},
      // Timers, DPCs and interrupts.
      {113, {T, 1}},
      {150, {T, 0xFFFFFFFF, 0x7FFFFFFF, 0, 0}},
      {149, {T, 0xFFFFFFFF, 0x7FFFFFFF, 0}},
      {97, {T}},
      {194, {O, 0, 0}},
      {229, {timer, P, 0, 0, 0, 0, 0, O}},
      {185, {timer, O}},
      {107, {D, 0, 0}},
      {119, {D, 1, 2}},
      {137, {D}},
      {44, {4, O}},
      {153, {0, start, 0}},
      // Threads.
      {104, {}},
      {238, {}},
      {231, {thread, O}},
      {224, {thread, O}},
      {152, {kthread}},
      {140, {kthread}},
      {92, {kthread}},
      {148, {kthread, 3}},
      {143, {kthread, 4}},
      {124, {kthread}},
      {206, {thread, start, 0, 0, 0}},
      {224, {thread, O}},
      {254, {0, 0, start, 0, 0}},
      {255, {0, 0, 0, 0, 0, start, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(kernel::OrdinalName(row.ordinal));
    X86Function handler = Export(row.ordinal);
    ASSERT_NE(handler, nullptr);
    // Restored after each row, so an export that pops the wrong amount fails its own row without
    // shifting the stack for the next.
    const uint32_t before = ctx().esp;
    // Pushed last to first, which leaves the first argument next to the return address, as stdcall
    // lays them out.
    for (auto it = row.args.rbegin(); it != row.args.rend(); ++it) guest::Push(ctx(), *it);
    guest::Push(ctx(), guest::kReturnMarker);
    const uint32_t entry = ctx().esp;
    // A recognisable value that a 32-bit export must leave in place.
    ctx().edx = 0x5EED5EED;
    // Fastcall passes its first argument in ecx, so nothing goes on the stack for it.
    if (row.fastcall) ctx().ecx = 1;
    handler(ctx(), guest::Host(0));
    // For a stdcall row with eight arguments this is 4 + 32 = 36 bytes; for a fastcall row it is
    // the 4 bytes of the return address.
    const uint32_t popped = row.fastcall ? 4 : 4 + 4 * static_cast<uint32_t>(row.args.size());
    EXPECT_EQ(ctx().esp, entry + popped);
    if (!row.result64) {
      EXPECT_EQ(ctx().edx, 0x5EED5EEDu);
    }
    ctx().esp = before;
  }
  // The threads it started end here, before another test registers routines.
  EXPECT_TRUE(kerneltest::Eventually([] { return kernel::Threads().empty(); }));
}

}  // namespace
