// The system library's device queries over the device-type record.
#include <gtest/gtest.h>

#include "runtime/cpu/guest_function.h"
#include "runtime/hle/xapi/controller_ports.h"
#include "tests/harness/guest_test.h"

// Checks three guest routines that answer questions about plugged-in devices. Record seeds three
// consecutive words of port bit masks: ports present now, ports changed, and ports last reported.
// The first two routines consume the changed mask as they answer, so their tests read the record
// back as well as the result.
GUEST_DECLARE(0013A415);
GUEST_DECLARE(0013A437);
GUEST_DECLARE(0013A506);

namespace {

using DeviceQueries = harness::GuestTest;

void Record(uint32_t at, uint32_t now, uint32_t changed, uint32_t reported) {
  guest::Write32(at, now);
  guest::Write32(at + 4, changed);
  guest::Write32(at + 8, reported);
}

TEST_F(DeviceQueries, PresenceMarksPortsReported) {
  const uint32_t t = Scratch();
  Record(t, 0x5, 0x7, 0x2);
  EXPECT_EQ(CallStdcall(sub_0013A415, {t}), 0x5u);
  EXPECT_EQ(guest::Read32(t + 4), 0u);
  EXPECT_EQ(guest::Read32(t + 8), 0x5u);
}

TEST_F(DeviceQueries, ChangesAsInsertionsAndRemovals) {
  struct Case {
    uint32_t now, changed, reported, inserted, removed, result;
  };
  // Each row fits inserted = changed & now and removed = changed & reported. In the last row 0x6 &
  // 0x5 gives 0x4 and 0x6 & 0x3 gives 0x2.
  const Case kCases[] = {
      {0x3, 0x0, 0x1, 0x0, 0x0, 0},  // nothing changed: nothing reported
      {0x3, 0x2, 0x1, 0x2, 0x0, 1},  // port 1 plugged in
      {0x1, 0x2, 0x3, 0x0, 0x2, 1},  // port 1 pulled
      {0x3, 0x2, 0x3, 0x2, 0x2, 1},  // pulled and plugged in again in between
      {0x5, 0x6, 0x3, 0x4, 0x2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "now " << c.now << " changed " << c.changed);
    const uint32_t t = Scratch(), in = t + 16, out = t + 20;
    Record(t, c.now, c.changed, c.reported);
    // The filler shows that both outputs are written, even when the routine returns 0.
    guest::Write32(in, 0xAAAA);
    guest::Write32(out, 0xAAAA);
    EXPECT_EQ(CallStdcall(sub_0013A437, {t, in, out}), c.result);
    EXPECT_EQ(guest::Read32(in), c.inserted);
    EXPECT_EQ(guest::Read32(out), c.removed);
    EXPECT_EQ(guest::Read32(t + 4), 0u);
    // Without a change the old reported mask stays: the first row keeps 0x1 although 0x3 is
    // present.
    EXPECT_EQ(guest::Read32(t + 8), c.changed ? c.now : c.reported);
  }
}

TEST_F(DeviceQueries, CapabilitiesAnswer) {
  const uint32_t caps = Scratch();
  guest::Fill(caps, 0xAA, 32);
  EXPECT_EQ(CallStdcall(sub_0013A506, {0xB0000010, caps}), 0u);
  EXPECT_EQ(guest::Read8(caps + 24), 0);
  // The surviving filler shows that the byte after offset 24 is left alone.
  EXPECT_EQ(guest::Read8(caps + 25), 0xAA);
}

}  // namespace
