// The controller hooks over a pad source standing in for the host pad layer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "runtime/hle/xapi/controller_ports.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/objects/object.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

// Calls the hooked guest functions for opening, reading, closing and rumbling controllers, with
// fake pads in place of the host's. SourcePoll answers from g_pads and SourceRumble records into
// g_motors, so a test sets the input, makes the guest call and inspects guest memory or the
// recorded motors. SetUp installs this source and resets the shared state. The first init call
// starts a poller thread that outlives its test, so code that runs beside it changes the pads
// under g_ports_lock.
GUEST_DECLARE(000DEC57);
GUEST_DECLARE(0013A410);
GUEST_DECLARE(0013A4A4);
GUEST_DECLARE(0013A4FA);
GUEST_DECLARE(0013A6E4);
GUEST_DECLARE(0013A750);

namespace {

using xapi::kGamepadType;

input::Pad g_pads[4];
struct Motor {
  int port;
  uint16_t low, high;
};
std::vector<Motor> g_motors;
// Called back from inside a poll: stands for a close on another thread.
void (*g_during_poll)() = nullptr;

// The callback runs before the pad is read, which places it in the middle of a state read, after
// the call has begun and before it returns.
input::Pad SourcePoll(int port) {
  if (g_during_poll) g_during_poll();
  return port >= 0 && port < 4 ? g_pads[port] : input::Pad{};
}
void SourceRumble(int port, uint16_t low, uint16_t high) {
  g_motors.push_back({port, low, high});
}

// Linux lists one entry per thread of the process here, the calling thread included.
size_t Threads() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

class ControllerHooks : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    xapi::g_pad_source = {SourcePoll, SourceRumble};
    {
      // A poller an earlier test started may be reading the pads.
      std::lock_guard lock(xapi::g_ports_lock);
      for (input::Pad& pad : g_pads) pad = input::Pad{};
      // Ports 2 and 3 have pads; 0 and 1 stay at the default.
      for (int p = 2; p < 4; ++p) g_pads[p].connected = 1;
    }
    g_motors.clear();
    g_during_poll = nullptr;
  }

  uint32_t Open(uint32_t port, uint32_t type = kGamepadType) {
    return CallStdcall(sub_0013A4A4, {type, port, 0, 0});
  }
  uint32_t GetState(uint32_t handle, uint32_t state) {
    return CallStdcall(sub_0013A6E4, {handle, state});
  }
  // The first word of the state is the packet number. Calling this is itself a read, so it takes
  // part in the change counting.
  uint32_t Packet(uint32_t handle) {
    const uint32_t state = Scratch();
    EXPECT_EQ(GetState(handle, state), 0u);
    return guest::Read32(state);
  }
};

TEST_F(ControllerHooks, FirstInitReportsEveryPortOnceAndStartsOnePoller) {
  // The poller starts with the process's first init.
  harness::InFreshProcess([this] {
    // A nonzero start value, so that the zero expected below shows that init cleared the word.
    guest::Write32(kGamepadType + 8, 0x5);
    const size_t before = Threads();
    EXPECT_EQ(CallStdcall(sub_0013A410, {0, 0}), 0u);
    // Bits 0 to 3 stand for the four ports. The first init sets them all, although SetUp connected
    // just two pads.
    EXPECT_EQ(guest::Read32(kGamepadType), 0xFu);
    EXPECT_EQ(guest::Read32(kGamepadType + 4), 0xFu);
    EXPECT_EQ(guest::Read32(kGamepadType + 8), 0u);
    EXPECT_EQ(Threads(), before + 1);

    EXPECT_EQ(CallStdcall(sub_0013A410, {0, 0}), 0u);
    EXPECT_EQ(guest::Read32(kGamepadType + 4), 0xFu);
    EXPECT_EQ(Threads(), before + 1);
  });
}

TEST_F(ControllerHooks, PollerSeesAPortGo) {
  CallStdcall(sub_0013A410, {0, 0});
  guest::Write32(kGamepadType + 4, 0);  // as if the game had asked
  {
    std::lock_guard lock(xapi::g_ports_lock);
    g_pads[3].connected = 0;
  }
  const auto start = std::chrono::steady_clock::now();
  // The poller works on its own schedule, so wait for the mask to change, but give up after five
  // seconds and let the checks below fail.
  while (guest::Read32(kGamepadType) != 0x7 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(xapi::g_ports_lock);
  // Losing port 3 turns 0xF into 0x7, and the second word gets the bit of the changed port, 1 << 3
  // = 0x8.
  EXPECT_EQ(guest::Read32(kGamepadType), 0x7u);
  EXPECT_EQ(guest::Read32(kGamepadType + 4), 0x8u);
}

TEST_F(ControllerHooks, OpenGivesAHandlePerCall) {
  // Both handles name the same port, so closing one must not affect reads through the other.
  const uint32_t a = Open(2), b = Open(2);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(CallStdcall(sub_0013A4FA, {a}), 0u);
  EXPECT_EQ(GetState(a, Scratch()), 6u);
  EXPECT_EQ(GetState(b, Scratch()), 0u);
  // A second close of the same handle changes nothing.
  EXPECT_EQ(CallStdcall(sub_0013A4FA, {a}), 0u);
  EXPECT_EQ(GetState(b, Scratch()), 0u);
}

TEST_F(ControllerHooks, OpenRefusesWrongTypeOrPort) {
  EXPECT_EQ(Open(0, 0x1234), 0u);
  EXPECT_EQ(Open(4), 0u);
  const std::string log = harness::LogText();
  // The expected type in the line is kGamepadType itself: a type is identified by its guest
  // address.
  EXPECT_NE(log.find("error: xapi: XInputOpen failed type=00001234 expected=0013960C port=0"),
            std::string::npos);
  EXPECT_NE(log.find("error: xapi: XInputOpen failed type=0013960C expected=0013960C port=4"),
            std::string::npos);
}

// A read is compared with the one before it, not with the first. Moving the stick to 9000 adds
// one, and returning it to 0 adds another, though the pad then equals its first state.
TEST_F(ControllerHooks, PacketNumberCountsChanges) {
  const uint32_t h = Open(2);
  const uint32_t first = Packet(h);
  EXPECT_EQ(Packet(h), first);
  g_pads[2].left_x = 9000;
  EXPECT_EQ(Packet(h), first + 1);
  EXPECT_EQ(Packet(h), first + 1);
  g_pads[2].left_x = 0;
  EXPECT_EQ(Packet(h), first + 2);
}

TEST_F(ControllerHooks, StateLayout) {
  const uint32_t h = Open(2);
  input::Pad& p = g_pads[2];
  p.buttons = 0x00F1;
  for (int i = 0; i < 8; ++i) p.analog[i] = static_cast<uint8_t>(10 + i);
  p.left_x = -2, p.left_y = 3, p.right_x = -32768, p.right_y = 32767;
  const uint32_t s = Scratch();
  // The state is 22 bytes: 4 for the packet number, 2 for buttons, 8 analog bytes and four 2-byte
  // sticks. Filling beyond that lets the last check see that byte 22 is untouched.
  guest::Fill(s, 0xAA, 32);
  ASSERT_EQ(GetState(h, s), 0u);
  EXPECT_EQ(guest::Read32(s), 1u);
  EXPECT_EQ(guest::Read16(s + 4), 0x00F1);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(guest::Read8(s + 6 + i), 10 + i);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(s + 14)), -2);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(s + 16)), 3);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(s + 18)), -32768);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(s + 20)), 32767);
  EXPECT_EQ(guest::Read8(s + 22), 0xAA);
}

TEST_F(ControllerHooks, FailuresWriteNothing) {
  const uint32_t s = Scratch();
  guest::Fill(s, 0xAA, 22);
  EXPECT_EQ(GetState(0xB0001230, s), 6u);
  g_pads[2].connected = 0;
  // The handle is good but its port has no pad, which gives 1167, while an unknown handle gives 6.
  EXPECT_EQ(GetState(Open(2), s), 1167u);
  for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(guest::Read8(s + i), 0xAA);
  // Port 0 always answers, even with nothing behind it.
  EXPECT_EQ(GetState(Open(0), s), 0u);
  // Starts at 4 to skip the packet number; the rest of the state reads as a pad at rest.
  for (uint32_t i = 4; i < 22; ++i) EXPECT_EQ(guest::Read8(s + i), 0);
}

// The close arrives while the read is polling, so the read must look at the handle again
// afterwards: it answers 6 and leaves the buffer alone. The second read shows that the first did
// not bring the handle back.
TEST_F(ControllerHooks, HandleClosedDuringAReadStaysClosed) {
  // The callback is a plain function pointer, so its lambda cannot capture and takes its values
  // from statics.
  static uint32_t s_handle;
  static X86Context* s_ctx;
  s_handle = Open(2);
  s_ctx = &ctx();
  g_during_poll = [] {
    // Cleared first so that the close happens once and the later read polls undisturbed.
    g_during_poll = nullptr;
    guest::Call(*s_ctx, sub_0013A4FA, {s_handle}, {}, guest::Convention::kStdcall);
  };
  const uint32_t s = Scratch();
  guest::Fill(s, 0xAA, 22);
  EXPECT_EQ(GetState(s_handle, s), 6u);
  EXPECT_EQ(guest::Read32(s), 0xAAAAAAAAu);
  EXPECT_EQ(GetState(s_handle, s), 6u);
}

TEST_F(ControllerHooks, RumbleDrivesTheMotorsAndSignals) {
  const uint32_t h = Open(3);
  auto event = std::make_shared<kernel::Object>(kernel::kEvent);
  const uint32_t fb = Scratch();
  guest::Fill(fb, 0, 70);
  // A nonzero status to begin with, so the 0 found later must have been written by the call.
  guest::Write32(fb, 0x103);
  guest::Write32(fb + 4, kernel::NewHandle(event));
  guest::Write16(fb + 66, 0xFFFF);
  guest::Write16(fb + 68, 0x1234);
  // The call answers 997, yet on return the motors are driven, the status is 0 and the event is
  // set. Motor speeds are read from offsets 66 and 68.
  EXPECT_EQ(CallStdcall(sub_0013A750, {h, fb}), 997u);
  ASSERT_EQ(g_motors.size(), 1u);
  EXPECT_EQ(g_motors[0].port, 3);
  EXPECT_EQ(g_motors[0].low, 0xFFFF);
  EXPECT_EQ(g_motors[0].high, 0x1234);
  EXPECT_EQ(guest::Read32(fb), 0u);
  EXPECT_EQ(event->state, 1);

  // With no event handle the rumble must still reach the motors.
  guest::Write32(fb + 4, 0);
  guest::Write16(fb + 66, 0);
  EXPECT_EQ(CallStdcall(sub_0013A750, {h, fb}), 997u);
  EXPECT_EQ(g_motors.back().low, 0);
  EXPECT_EQ(CallStdcall(sub_0013A750, {0xB0001230, fb}), 6u);
  // Two good calls made two records; the call with an unknown handle added none.
  EXPECT_EQ(g_motors.size(), 2u);
}

// This hook reports success as 1, not 0 as the controller calls do. Its effect shows in the
// kernel's symbolic links, where Z: now leads to a partition.
TEST_F(ControllerHooks, UtilityDriveLinksZ) {
  EXPECT_EQ(CallStdcall(sub_000DEC57, {0x1234}), 1u);
  EXPECT_EQ(kernel::QuerySymbolicLink("\\??\\Z:"), "\\Device\\Harddisk0\\Partition5");
}

}  // namespace
