// The data exports, the ordinal name table and the answering stubs.
#include "runtime/kernel/kernel_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/harness/fresh_process.h"
#include "tests/kernel/kernel_test.h"

namespace {

class KernelDataTest : public harness::GuestTest {};

// Ordinal and size, in registration order.
constexpr std::pair<uint32_t, uint32_t> kDataExports[] = {
    {156, 4},  {164, 4},  {322, 8},  {324, 8},  {326, 72},  {41, 56},   {42, 40}, {40, 4},
    {356, 4},  {323, 16}, {325, 16}, {353, 16}, {354, 256}, {355, 284}, {16, 32}, {71, 32},
    {259, 32}, {357, 64}, {22, 32},  {30, 32},  {31, 32},   {64, 32},   {70, 32}, {240, 32},
    {249, 32}, {88, 4},   {89, 4},   {120, 12}, {154, 12},  {157, 4},   {321, 16}};

// Recomputes the layout from the table: each block must start where the previous one, rounded up,
// ended. Changing the registration order or a size therefore moves every later block and shows
// here.
TEST_F(KernelDataTest, BlocksFollowEachOtherFrom0x80001000) {
  uint32_t expected = 0x80001000;
  for (auto [ordinal, size] : kDataExports) {
    SCOPED_TRACE(ordinal);
    EXPECT_EQ(kernel::DataAddress(ordinal), expected);
    EXPECT_TRUE(kernel::HasExport(ordinal));
    // A data export is an address, not a routine, so it has no handler to call.
    EXPECT_EQ(kernel::g_exports[ordinal].handler, nullptr);
    // Rounds up to 16 bytes: 4 takes 16, 72 takes 80 and 284 takes 288. The second block thus
    // starts at 0x80001010.
    expected += (size + 15) & ~15u;
  }
  // The next free address must match too, so nothing else was placed after the listed blocks.
  EXPECT_EQ(kernel::g_kdata_next, expected);
}

TEST_F(KernelDataTest, InitKernelDataWritesTheListedContents) {
  kernel::InitKernelData();
  auto at = [](uint32_t ordinal) { return kernel::DataAddress(ordinal); };
  EXPECT_EQ(kernel::g_tick_count_va, at(156));
  EXPECT_EQ(guest::Read32(at(164)), 0u);
  EXPECT_EQ(guest::Read32(at(322)), 0x20u);
  EXPECT_EQ(guest::Read8(at(322) + 4), 0xD3u);
  EXPECT_EQ(guest::Read8(at(322) + 5), 0xB1u);
  // Four 16-bit fields packed low to high: 1, 0, 5838 and 1.
  EXPECT_EQ(guest::Read64(at(324)), 1ull | (0ull << 16) | (5838ull << 32) | (1ull << 48));
  // The length leaves out the terminator: 26 characters, with a capacity of 27 in the next field.
  EXPECT_EQ(guest::Read16(at(326)), 26u);
  EXPECT_EQ(guest::Read16(at(326) + 2), 27u);
  // The characters follow the 8-byte string header directly, inside the same block.
  EXPECT_EQ(guest::Read32(at(326) + 4), at(326) + 8);
  EXPECT_EQ(kernel::ReadAnsiString(at(326)), "\\Device\\CdRom0\\default.xbe");
  // The terminator, just past the 26 characters.
  EXPECT_EQ(guest::Read8(at(326) + 8 + 26), 0u);
  EXPECT_EQ(kernel::ReadAnsiString(at(41)), "DARIDI HARD DISK");
  // Sixteen characters and the terminator.
  EXPECT_EQ(guest::Read16(at(41) + 2), 17u);
  EXPECT_EQ(kernel::ReadAnsiString(at(42)), "0000000000000000");
  EXPECT_EQ(guest::Read32(at(40)), 3u);
  // An empty list head at offset 40: both links point to itself.
  EXPECT_EQ(guest::Read32(at(357) + 40), at(357) + 40);
  EXPECT_EQ(guest::Read32(at(357) + 44), at(357) + 40);
  EXPECT_EQ(guest::Read8(at(89)), 1u);
  EXPECT_EQ(guest::Read32(at(88)), 0u);
  EXPECT_EQ(guest::Read32(at(157)), 10000u);
  for (uint32_t key : {323u, 325u, 353u, 354u, 355u, 321u}) {
    std::vector<uint8_t> bytes(16);
    guest::ReadBytes(at(key), bytes.data(), bytes.size());
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(KernelDataTest, ClockThreadKeepsTheTimeDataCurrent) {
  // The data is set up, and its clock thread started, once in a process.
  harness::InFreshProcess([] {
    kernel::InitKernelData();
    const uint32_t tick = kernel::DataAddress(156);
    const uint32_t system_time = kernel::DataAddress(154);
    const uint32_t interrupt_time = kernel::DataAddress(120);
    // Waits for the first tick, so that the clock thread is known to run before the measurement
    // starts.
    ASSERT_TRUE(kerneltest::Eventually([&] { return guest::Read32(tick) > 0; }));
    const uint32_t first = guest::Read32(tick);
    const auto start = std::chrono::steady_clock::now();
    // One millisecond per tick: 100 ticks take about 100 ms, never much less.
    ASSERT_TRUE(kerneltest::Eventually([&] { return guest::Read32(tick) - first >= 100; }));
    const uint32_t later = guest::Read32(tick);
    // The count may not run ahead of real time by 100 ms or more. The slack covers the first tick
    // being read just before the start time is taken.
    EXPECT_LT(later - first, kerneltest::MsSince(start) + 100);
    const int64_t system = static_cast<int64_t>(guest::Read32(system_time) |
                                                (uint64_t{guest::Read32(system_time + 4)} << 32));
    // Within five seconds of the current time, counted in 100 ns units.
    EXPECT_LT(std::llabs(system - kernel::Now100ns()), 50000000LL);
    // The high word is stored twice, at offsets 4 and 8, so that a reader can notice an update in
    // progress by comparing them.
    EXPECT_EQ(guest::Read32(system_time + 4), guest::Read32(system_time + 8));
    EXPECT_GT(guest::Read32(interrupt_time), 0u);
  });
}

TEST(OrdinalNames, TableCoversTheConsoleKernel) {
  // Ordinals outside 1 to 366 give "?" rather than a null pointer, so callers can print the result
  // directly.
  EXPECT_STREQ(kernel::OrdinalName(0), "?");
  EXPECT_STREQ(kernel::OrdinalName(1), "AvGetSavedDataAddress");
  EXPECT_STREQ(kernel::OrdinalName(7), "DbgLoadImageSymbols");
  EXPECT_STREQ(kernel::OrdinalName(187), "NtClose");
  EXPECT_STREQ(kernel::OrdinalName(366), "HalWriteSMCScratchRegister");
  EXPECT_STREQ(kernel::OrdinalName(367), "?");
  EXPECT_STREQ(kernel::OrdinalName(400), "?");
  for (uint32_t ordinal = 1; ordinal <= 366; ++ordinal) {
    SCOPED_TRACE(ordinal);
    // Longer than two characters, which rules out the "?" placeholder for a gap in the table.
    EXPECT_GT(std::strlen(kernel::OrdinalName(ordinal)), 2u);
    // Every registered name is the console's own name of its ordinal.
    if (kernel::g_exports[ordinal].name) {
      EXPECT_STREQ(kernel::g_exports[ordinal].name, kernel::OrdinalName(ordinal));
    }
  }
}

// Each stub: its ordinal, stack slots, result and fastcall flag.
struct Stub {
  uint32_t ordinal, slots, eax;
};

TEST_F(KernelDataTest, StubsAnswerAndPopExactlyTheirArguments) {
  const Stub stubs[] = {
      {3, 6, 0},           {36, 0, 0},          {46, 6, 0},  {47, 2, 0},  {62, 7, 0},
      {65, 6, 0xC0000001}, {74, 2, 0xC0000010}, {81, 1, 0},  {83, 3, 0},  {84, 8, 0xC0000001},
      {85, 5, 0xC0000001}, {86, 0, 0xC0000001}, {87, 0, 0},  {90, 1, 0},  {91, 1, 0},
      {98, 1, 1},          {100, 1, 1},         {101, 0, 0}, {109, 7, 0}, {121, 0, 0},
      {122, 0, 0},         {139, 1, 0},         {142, 1, 0}, {144, 2, 0}, {175, 3, 0},
      {176, 2, 0},         {178, 3, 0},         {179, 1, 4}, {182, 3, 0}, {204, 4, 0},
      {248, 2, 0},         {250, 0, 0},         {251, 0, 0}, {252, 1, 0}, {253, 2, 0},
      {266, 4, 0},         {288, 2, 0},         {319, 3, 0}, {344, 3, 1}, {345, 5, 0},
      {346, 2, 0},         {347, 3, 0},         {349, 7, 0}, {358, 0, 0}, {359, 1, 0},
      {365, 0, 0},         {366, 1, 0}};
  // Catches a row dropped from or added to the table by accident.
  EXPECT_EQ(std::size(stubs), 47u);
  for (const Stub& stub : stubs) {
    SCOPED_TRACE(kernel::OrdinalName(stub.ordinal));
    X86Function handler = kernel::g_exports[stub.ordinal].handler;
    ASSERT_NE(handler, nullptr);
    // Zero arguments keep the optional outputs absent.
    const std::vector<uint32_t> zeros(stub.slots, 0);
    const uint32_t before = ctx().esp;
    // All the values are zero, so the push order makes no difference here.
    for (uint32_t v : zeros) guest::Push(ctx(), v);
    guest::Push(ctx(), guest::kReturnMarker);
    // No stub returns this value, so one that forgets to set eax is caught; edx gets a marker that
    // must survive.
    ctx().eax = 0xAAAAAAAA;
    ctx().edx = 0x55555555;
    handler(ctx(), guest::Host(0));
    // The handler must pop the return marker and every slot: 36 bytes for ordinal 84 with its
    // eight.
    EXPECT_EQ(ctx().esp, before);
    EXPECT_EQ(ctx().eax, stub.eax);
    EXPECT_EQ(ctx().edx, 0x55555555u);
    ctx().esp = before;
  }
}

TEST_F(KernelDataTest, StubsThatWriteTheirOutputs) {
  const uint32_t s = Scratch();
  // The 0xEE filling tells bytes a stub wrote from bytes it left alone.
  guest::Fill(s, 0xEE, 64);
  // HalReadWritePCISpace: a read zeroes the buffer, a write leaves it.
  CallStdcall(kernel::g_exports[46].handler, {0, 0, 0, s, 8, 1});
  EXPECT_EQ(guest::Read32(s), 0xEEEEEEEEu);
  CallStdcall(kernel::g_exports[46].handler, {0, 0, 0, s, 8, 0});
  EXPECT_EQ(guest::Read64(s), 0u);
  // The byte just past the 8-byte length must keep its filling.
  EXPECT_EQ(guest::Read8(s + 8), 0xEEu);
  // IoSynchronousDeviceIoControlRequest: output zeroed, returned length 0.
  guest::Fill(s, 0xEE, 64);
  // The output buffer is 4 bytes at s, and the returned length goes to s + 16, well clear of it.
  EXPECT_EQ(CallStdcall(kernel::g_exports[84].handler, {0, 0, 0, 0, s, 4, s + 16, 0}), 0xC0000001u);
  EXPECT_EQ(guest::Read32(s), 0u);
  EXPECT_EQ(guest::Read8(s + 4), 0xEEu);
  EXPECT_EQ(guest::Read32(s + 16), 0u);
  // NtProtectVirtualMemory: the old protection reads read-write.
  CallStdcall(kernel::g_exports[204].handler, {0, 0, 0, s + 20});
  EXPECT_EQ(guest::Read32(s + 20), 4u);
  // RtlGetCallersAddress clears both.
  guest::Fill(s, 0xEE, 64);
  CallStdcall(kernel::g_exports[288].handler, {s, s + 4});
  // One 64-bit read covers both 32-bit outputs.
  EXPECT_EQ(guest::Read64(s), 0u);
  // XcBlockCryptCBC copies the input to the output, overlap-safe.
  guest::WriteBytes(s, "abcdefgh", 8);
  // Copies 6 bytes from s to s + 2, so source and target overlap by four. A plain forward byte
  // copy would reread its own output and leave "abababab".
  CallStdcall(kernel::g_exports[349].handler, {0, 6, s + 2, s, 0, 0, 0});
  // The ninth byte stays zero and ends the string for the comparison.
  char out[9] = {};
  guest::ReadBytes(s, out, 8);
  EXPECT_STREQ(out, "ababcdef");
}

}  // namespace
