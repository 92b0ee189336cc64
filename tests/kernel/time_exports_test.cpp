// IRQL, clocks, delays, stalls and the calendar conversions.
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/calendar.h"
#include "runtime/kernel/status.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kerneltest::Export;
using kerneltest::Join;
using kerneltest::MsSince;
using kerneltest::Spawn;

// APCs the tests' routine has run.
std::atomic<int> g_apcs{0};

// Each test starts with a zeroed processor block in scratch memory, with fs pointing at it, so the
// IRQL tests begin at level 0.
class TimeExportsTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The counter is shared by the whole file, so without this reset the check for exactly one APC
    // run would depend on which tests ran before.
    g_apcs = 0;
    kpcr_ = Scratch() + 0x1000;
    guest::Fill(kpcr_, 0, 0x40);
    ctx().fs = kpcr_;
  }
  uint32_t kpcr_ = 0;
};

// The level carries over from call to call, going 0, 2, 5, 1 and finally 0, and each changing call
// returns the level it replaced. The order of the calls is therefore part of the test.
TEST_F(TimeExportsTest, IrqlLivesInTheProcessorBlock) {
  EXPECT_EQ(CallStdcall(Export(103)), 0u);
  EXPECT_EQ(CallStdcall(Export(130)), 0u);  // to synch level, which is 2
  EXPECT_EQ(CallStdcall(Export(103)), 2u);
  EXPECT_EQ(guest::Read8(kpcr_ + 0x24), 2u);
  // Fastcall: the level in cl; only the return address is popped.
  EXPECT_EQ(CallCdecl(Export(160), {}, {.ecx = 0xFFFFFF05}), 2u);
  // The 5 returned here is the low byte of the 0xFFFFFF05 passed just before, which shows that the
  // upper bits of ecx are ignored.
  EXPECT_EQ(CallCdecl(Export(160), {}, {.ecx = 1}), 5u);  // raising lower lowers
  EXPECT_EQ(CallStdcall(Export(129)), 1u);
  EXPECT_EQ(CallCdecl(Export(161), {}, {.ecx = 0}), 0u);
  EXPECT_EQ(CallStdcall(Export(103)), 0u);
}

// Each case is checked in both directions: the time is converted to fields, and those same fields
// in guest memory are then converted back.
TEST_F(TimeExportsTest, CalendarGoldens) {
  struct Case {
    int64_t time;
    kernel::TimeFields fields;
  };
  // Times count 100 ns units from 1 January 1601. For example, 116444736000000000 / 864000000000
  // is 134774 days, which is 1 January 1970. The later rows cover a leap day, the last millisecond
  // before noon on the following day, and one millisecond before 1970.
  const Case cases[] = {
      {0, {1601, 1, 1, 0, 0, 0, 0, 1}},
      {116444736000000000, {1970, 1, 1, 0, 0, 0, 0, 4}},
      {125962992000000000, {2000, 2, 29, 12, 0, 0, 0, 2}},
      {125962992000000000 + 86399 * 10000000LL + 9990000, {2000, 3, 1, 11, 59, 59, 999, 3}},
      {116444736000000000 - 10000, {1969, 12, 31, 23, 59, 59, 999, 3}},
  };
  const uint32_t fields = Scratch(), time = Scratch() + 0x20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    guest::Write64(time, static_cast<uint64_t>(c.time));
    EXPECT_EQ(CallStdcall(Export(305), {time, fields}), 0u);
    const uint16_t expected[8] = {static_cast<uint16_t>(c.fields.year),
                                  c.fields.month,
                                  c.fields.day,
                                  c.fields.hour,
                                  c.fields.minute,
                                  c.fields.second,
                                  c.fields.milliseconds,
                                  c.fields.weekday};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(guest::Read16(fields + 2 * i), expected[i]) << i;
    // Clearing the time keeps the earlier input from passing as the result, except in the first
    // case, where 0 is the right answer.
    guest::Write64(time, 0);
    guest::Write16(fields + 14, 6);  // the weekday is ignored
    EXPECT_EQ(CallStdcall(Export(304), {fields, time}), 1u);
    EXPECT_EQ(static_cast<int64_t>(guest::Read64(time)), c.time);
  }
}

// Steps of 37 days share no factor with 7, so the weekdays all come up, and 200000 days reach from
// 1601 into the 2140s. The offset is 1234.567 seconds, a whole number of milliseconds, because the
// fields hold nothing finer and the round trip could not otherwise be exact.
TEST(Calendar, RoundTripsEveryDayAcrossCenturies) {
  for (int64_t day = 0; day < 200000; day += 37) {
    const int64_t time = day * 864000000000LL + 12345670000LL;
    const kernel::TimeFields f = kernel::TimeToTimeFields(time);
    EXPECT_EQ(kernel::TimeFieldsToTime(f), time) << day;
    // Day 0, 1 January 1601, is a Monday, hence the added 1 with Sunday as 0.
    EXPECT_EQ(f.weekday, (day + 1) % 7) << day;
  }
}

TEST_F(TimeExportsTest, ClocksCountInTheirUnits) {
  CallStdcall(Export(127));
  EXPECT_EQ(Result64(), 3375000u);
  // Both clocks come from the host's steady clock, not from the clock thread,
  // so they advance by at least the time slept however loaded the machine.
  CallStdcall(Export(126));
  const uint64_t first = Result64();
  CallStdcall(Export(125));
  const uint64_t first_interrupt = Result64();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CallStdcall(Export(126));
  const uint64_t ticks = Result64() - first;
  // At 3375000 ticks a second, a twentieth is 168750 ticks.
  EXPECT_GE(ticks, 3375000u / 20);  // at least 50 ms worth
  EXPECT_LT(ticks, 3375000u * 60);
  CallStdcall(Export(125));
  EXPECT_GE(Result64() - first_interrupt, 500000u);  // 50 ms in 100 ns units
  const uint32_t out = Scratch();
  CallStdcall(Export(128), {out});
  // The allowed difference is 10000000 units of 100 ns, which is one second.
  EXPECT_LT(std::llabs(static_cast<int64_t>(guest::Read64(out)) - kernel::Now100ns()), 10000000LL);
  // The word is zeroed first so that a non-zero value proves the export wrote it. The last call
  // shows that a null second pointer is accepted.
  guest::Write64(out, 0);
  EXPECT_EQ(CallStdcall(Export(228), {out + 8, out}), 0u);
  EXPECT_GT(guest::Read64(out), 0u);
  EXPECT_EQ(CallStdcall(Export(228), {out + 8, 0}), 0u);
}

TEST_F(TimeExportsTest, DelaysAndStallsLastAtLeastWhatWasAsked) {
  const uint32_t interval = Scratch();
  guest::Write64(interval, 0);
  EXPECT_EQ(CallStdcall(Export(99), {0, 0, interval}), 0u);
  guest::Write64(interval, static_cast<uint64_t>(kerneltest::RelativeMs(15)));
  auto start = std::chrono::steady_clock::now();
  // The second argument makes the delay alertable. With no APC queued it must still run its full
  // length and return 0.
  EXPECT_EQ(CallStdcall(Export(99), {0, 1, interval}), 0u);
  EXPECT_GE(MsSince(start), 15.0);
  EXPECT_LT(MsSince(start), 2000.0);
  guest::Write64(interval, static_cast<uint64_t>(kernel::Now100ns() + 200000));  // 20 ms ahead
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(CallStdcall(Export(99), {0, 0, interval}), 0u);
  // The limit is 1 ms below the 20 ms asked because the deadline was computed before the
  // measurement began, and on a different clock.
  EXPECT_GE(MsSince(start), 19.0);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(CallStdcall(Export(151), {3000}), 0u);
  EXPECT_GE(MsSince(start), 3.0);
}

// An APC routine takes three 4-byte arguments, so it pops 12 bytes on return.
void Apc(X86Context& ctx, uint8_t*) {
  ++g_apcs;
  guest::Return(ctx, 12);
}

TEST_F(TimeExportsTest, AlertableDelayRunsQueuedApcsFirst) {
  const uint32_t apc = kerneltest::Routine(Apc);
  const uint32_t interval = Scratch();
  guest::Write64(interval, static_cast<uint64_t>(kerneltest::RelativeMs(2000)));
  std::atomic<uint32_t> result{0};
  std::atomic<double> took{0};
  // The APC is queued to the current guest thread, so both the queueing and the delay have to run
  // inside the spawned thread. The results go through atomics and are read after the join.
  Join(Spawn([&] {
    kernel::QueueApc(*kernel::Current(), apc, 0, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    result = guest::Call(kernel::CurrentContext(), Export(99), {0, 1, interval}, {},
                         guest::Convention::kStdcall);
    took = MsSince(start);
  }));
  EXPECT_EQ(result.load(), kernel::kStatusUserApc);
  EXPECT_EQ(g_apcs.load(), 1);
  EXPECT_LT(took.load(), 1000.0);
}

TEST_F(TimeExportsTest, ApcQueuedDuringAnAlertableDelayEndsIt) {
  const uint32_t apc = kerneltest::Routine(Apc);
  const uint32_t interval = Scratch();
  guest::Write64(interval, static_cast<uint64_t>(kerneltest::RelativeMs(5000)));
  std::atomic<uint32_t> result{0};
  auto thread = Spawn([&] {
    result = guest::Call(kernel::CurrentContext(), Export(99), {0, 1, interval}, {},
                         guest::Convention::kStdcall);
  });
  // The pause lets the thread enter its delay, so that the APC arrives while it is waiting rather
  // than before.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  kernel::QueueApc(*thread, apc, 0, 0, 0);
  Join(thread);
  EXPECT_LT(MsSince(start), 1000.0);
  EXPECT_EQ(result.load(), kernel::kStatusUserApc);
}

}  // namespace
