/*
 * Sets up one guest address space per process and a fresh CPU context per test, then runs guest
 * functions on it and checks the stack they leave. The stack and the scratch block are allocated
 * once and shared by later tests, so their contents carry over from test to test. The call helpers
 * all go through one routine that compares the stack pointer with what the calling convention
 * demands.
 */
#include "tests/harness/guest_test.h"

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/x87.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/stand_ins.h"

namespace harness {

namespace {
constexpr uint32_t kStackSize = 0x40000;
uint32_t s_stack_top = 0;
uint32_t s_scratch = 0;
}  // namespace

void EnsureGuestSpace() {
  // A non-zero base means an earlier test has done this already; dispatch is set up only once the
  // base is published.
  if (kernel::g_base) return;
  if (!mem::Init()) {
    ADD_FAILURE() << "could not reserve the guest address space";
    std::abort();
  }
  kernel::g_base = mem::Base();
  dispatch::Init();
}

std::string LogText() {
  // Flushing first puts buffered lines into the file before it is read back.
  logx::Flush();
  std::ifstream in(logx::Path());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void GuestTest::SetUp() {
  // The log is opened by the first test to get here and keeps that test's name; the process id in
  // the folder keeps parallel runs apart.
  if (logx::Path().empty()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = ::testing::TempDir() + "tarnwick-" + std::to_string(::getpid());
    // Parameterised tests carry slashes in their names; the log is one file.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    logx::Init(dir, name, false);
  }
  EnsureGuestSpace();
  StandIns().clear();
  if (!s_stack_top) s_stack_top = mem::AllocStack(kStackSize);
  cpu::ResetContext(ctx_);
  ctx_.esp = s_stack_top - 16;
}

uint32_t GuestTest::CallPopping(X86Function fn, std::initializer_list<uint32_t> args,
                                uint32_t popped, const guest::Registers& regs) {
  // With two arguments and esp at 0x1000, pushed is 8: a cdecl callee must leave 0xFF8 and a
  // stdcall callee 0x1000.
  const uint32_t before = ctx_.esp;
  guest::Call(ctx_, fn, args, regs, guest::Convention::kStdcall);
  const uint32_t pushed = 4 * static_cast<uint32_t>(args.size());
  EXPECT_EQ(ctx_.esp, before - pushed + popped)
      << "callee left esp " << ctx_.esp - (before - pushed) << " bytes above its arguments";
  // Restoring esp removes cdecl arguments and also keeps a failed check from shifting the stack of
  // the next call.
  ctx_.esp = before;
  return ctx_.eax;
}

uint32_t GuestTest::CallCdecl(X86Function fn, std::initializer_list<uint32_t> args,
                              const guest::Registers& regs) {
  return CallPopping(fn, args, 0, regs);
}

uint32_t GuestTest::CallStdcall(X86Function fn, std::initializer_list<uint32_t> args,
                                const guest::Registers& regs) {
  return CallPopping(fn, args, 4 * static_cast<uint32_t>(args.size()), regs);
}

double GuestTest::CallFloat(X86Function fn, std::initializer_list<uint32_t> args,
                            const guest::Registers& regs) {
  // The x87 top counts down modulo 8, so a push from top 0 must leave 7.
  const uint32_t top = ctx_.fpu_top;
  CallCdecl(fn, args, regs);
  EXPECT_EQ(ctx_.fpu_top, (top - 1) & 7) << "callee did not push exactly one x87 value";
  return x87::Pop(ctx_);
}

void GuestTest::RegisterGuest(uint32_t address, X86Function fn) {
  cpu::RegisterFunction(address, fn);
  dispatch::Init();
}

void GuestTest::MapImage() {
  EnsureGuestSpace();
  if (!mem::IsCommitted(X86ImageBase)) mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
}

void GuestTest::WriteTable(uint32_t address, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    guest::Write32(address, w);
    address += 4;
  }
}

void GuestTest::WriteFloats(uint32_t address, std::initializer_list<float> values) {
  for (float f : values) {
    guest::WriteF32(address, f);
    address += 4;
  }
}

void GuestTest::WriteString(uint32_t address, const std::string& text) {
  // The extra byte copies the terminating zero of c_str().
  guest::WriteBytes(address, text.c_str(), text.size() + 1);
}

uint32_t GuestTest::Scratch() {
  EnsureGuestSpace();
  if (!s_scratch) {
    uint32_t base = 0, size = 0x100000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    s_scratch = base;
  }
  return s_scratch;
}

}  // namespace harness
