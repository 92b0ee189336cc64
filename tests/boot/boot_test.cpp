// The first road end to end: an executable on a disc image is loaded, its
// kernel imports are filled, the devices are mounted and the first guest
// thread runs the entry point, which calls the kernel through its imports.
#include <gmock/gmock.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/kernel/boot/boot.h"
#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/threads/thread.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/xbe_builder.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr uint32_t kNtOpenFile = 202;
constexpr uint32_t kNtReadFile = 219;
constexpr uint32_t kKeTickCount = 156;
constexpr uint32_t kUnimplemented = 7;  // DbgLoadImageSymbols: no handler
const std::vector<uint32_t> kImports = {kNtOpenFile, kNtReadFile, kKeTickCount, kUnimplemented};

// What the entry routine saw, for the test thread to check.
struct Seen {
  std::atomic<bool> done{false};
  uint32_t fs = 0, current_thread = 0, thread_id = 0;
  uint32_t open_status = 0xFFFFFFFF, read_status = 0xFFFFFFFF, read_block_status = 0xFFFFFFFF;
  uint32_t read_bytes = 0;
  uint32_t first_word = 0, tick_import = 0;
};
Seen s_seen;

uint32_t Import(int i) {
  return guest::Read32(kernel::g_image->kernel_thunk + 4 * i);
}

// Runs on the first guest thread, as the title's entry point would.
void EntryPoint(X86Context& ctx, uint8_t*) {
  s_seen.fs = ctx.fs;
  s_seen.current_thread = guest::Read32(ctx.fs + kernel::kKpcrCurrentThread);
  s_seen.thread_id = guest::Read32(s_seen.current_thread + kernel::kKthreadId);
  s_seen.tick_import = Import(2);

  // Locals on the guest stack: handle, status block, name record, attributes, buffer.
  ctx.esp -= 0x100;
  const uint32_t handle = ctx.esp, iosb = ctx.esp + 8, name = ctx.esp + 16,
                 attributes = ctx.esp + 24, text = ctx.esp + 40, buffer = ctx.esp + 80;
  const std::string path = "D:\\default.xbe";
  guest::WriteBytes(text, path.c_str(), path.size() + 1);
  guest::Write16(name, static_cast<uint16_t>(path.size()));
  guest::Write16(name + 2, static_cast<uint16_t>(path.size() + 1));
  guest::Write32(name + 4, text);
  guest::Write32(attributes, 0);
  guest::Write32(attributes + 4, name);
  guest::Write32(attributes + 8, 0x40);

  const auto stdcall = guest::Convention::kStdcall;
  s_seen.open_status = guest::CallAddress(
      ctx, Import(0), {handle, 0x80100000 | 1, attributes, iosb, 1, 0x20}, {}, stdcall);
  s_seen.read_status = guest::CallAddress(
      ctx, Import(1), {guest::Read32(handle), 0, 0, 0, iosb, buffer, 16, 0}, {}, stdcall);
  s_seen.read_block_status = guest::Read32(iosb);
  s_seen.read_bytes = guest::Read32(iosb + 4);
  s_seen.first_word = guest::Read32(buffer);
  ctx.esp += 0x100;
  s_seen.done = true;
  guest::Return(ctx);
}

class Boot : public ::testing::Test {
 protected:
  void SetUp() override {
    logx::Init(folder_.path().string(), "boot", false);
    cpu::RegisterFunction(X86EntryPoint, EntryPoint);  // the boot builds the dispatch table
    fs::create_directories(folder_ / "hdd");
    kernel::g_launch_file.clear();  // an earlier boot set it; nothing has booted here
  }

  fixtures::Xbe Executable(uint32_t entry) {
    fixtures::XbeOptions spec;
    // The first section starts at 0x11000; the entry lies inside it.
    spec.sections = {{".text", fixtures::Bytes(0x40, 0xC3), fixtures::kXbePreload, 0xD0000}};
    spec.entry_offset = entry - 0x11000;
    spec.kernel_imports = kImports;
    spec.libraries = {{"XAPILIB"}};
    return fixtures::BuildXbe(spec);
  }

  std::string Disc(const fixtures::Xbe& xbe) {
    const fs::path disc = folder_ / "game.iso";
    fixtures::DiscBuilder().File("default.xbe", xbe.bytes).WritePlain(disc);
    // Finding the game opens the image and mounts it before the boot.
    auto image = std::make_unique<kernel::Disc>();
    std::string error;
    EXPECT_TRUE(image->Open(disc, error)) << error;
    kernel::MountDisc(std::move(image));
    return disc.string();
  }

  fixtures::ScratchFolder folder_;
};

TEST_F(Boot, TheEntryPointRunsOnThreadSixteenAndReadsTheDisc) {
  const fixtures::Xbe xbe = Executable(X86EntryPoint);
  ASSERT_TRUE(kernel::Boot(xbe.bytes, "default.xbe", Disc(xbe), (folder_ / "hdd").string()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!s_seen.done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(s_seen.done);

  EXPECT_NE(s_seen.fs, 0u);
  EXPECT_EQ(s_seen.thread_id, kernel::kFirstThreadId);
  EXPECT_EQ(s_seen.tick_import, kernel::DataAddress(kKeTickCount));
  EXPECT_EQ(s_seen.open_status, 0u);
  // A read with a status block completes at once and answers as pending.
  EXPECT_EQ(s_seen.read_status, 0x103u);
  EXPECT_EQ(s_seen.read_block_status, 0u);
  EXPECT_EQ(s_seen.read_bytes, 16u);
  EXPECT_EQ(s_seen.first_word, 0x48454258u);  // "XBEH"
  // The unimplemented import got a thunk address all the same.
  EXPECT_EQ(Import(3), 0xFE000000u + 4 * kUnimplemented);
  // Preloaded sections are copied and their reference count set.
  EXPECT_EQ(guest::Read8(0x11000), 0xC3);
  EXPECT_EQ(guest::Read32(xbe.section_headers + 24), 1u);
}

TEST_F(Boot, AnotherReleaseIsRefusedAndNothingIsMounted) {
  const fixtures::Xbe xbe = Executable(X86EntryPoint + 0x10);
  EXPECT_FALSE(kernel::Boot(xbe.bytes, "default.xbe", Disc(xbe), (folder_ / "hdd").string()));
  EXPECT_THAT(harness::LogText(),
              HasSubstr("error: boot: default.xbe entry 000DFB91 does not match the recompiled "
                        "entry 000DFB81, wrong executable"));
  EXPECT_TRUE(kernel::Threads().empty());
  EXPECT_EQ(kernel::g_launch_file, "");
}

TEST_F(Boot, AnExecutableThatDoesNotParseIsRefused) {
  EXPECT_FALSE(kernel::Boot(fixtures::Bytes(100, 0), "default.xbe", "", ""));
  EXPECT_THAT(harness::LogText(), HasSubstr("error: boot: default.xbe: "));
}

// A title whose clock never moves would wait forever: the boot stops when
// the host refuses the clock thread, before anything else starts.
TEST_F(Boot, AClockThreadTheHostRefusesStopsTheBoot) {
  harness::InFreshProcess([this] {
    const fixtures::Xbe xbe = Executable(X86EntryPoint);
    const std::string disc = Disc(xbe), hdd = (folder_ / "hdd").string();
    ASSERT_TRUE(mem::Init());  // the guest space is reserved before the limit
    harness::LogText();        // opens what the failure path writes to
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit saved;
    getrlimit(RLIMIT_AS, &saved);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(pages) * 4096 + 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const bool booted = kernel::Boot(xbe.bytes, "default.xbe", disc, hdd);
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_FALSE(booted);
    EXPECT_THAT(harness::LogText(), HasSubstr("error: kernel: the clock thread could not start"));
    EXPECT_EQ(kernel::g_launch_file, "");
    EXPECT_TRUE(kernel::Threads().empty());
  });
}

TEST(FirstThread, StackAndTlsSizes) {
  xbe::Image image;
  struct StackCase {
    uint32_t asked, given;
  };
  for (StackCase c : {StackCase{65536, 65536}, {65537, 65537}, {0, 65536}}) {
    image.stack_size = c.asked;
    EXPECT_EQ(kernel::FirstThreadStackSize(image), c.given) << c.asked;
  }
  image.tls_address = 0;
  EXPECT_EQ(kernel::FirstThreadTlsSize(image), 0u);
  image.tls_address = 0x20000;
  image.tls.raw_data_start = 0x30000;
  image.tls.raw_data_end = 0x3000A;  // 10 bytes
  image.tls.zero_fill_size = 6;
  EXPECT_EQ(kernel::FirstThreadTlsSize(image), 20u);
}

}  // namespace
