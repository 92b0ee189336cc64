// The test harness every guest-facing test uses.
//
// GuestTest gives each test a guest address space (one per process), a
// context with a 256 KB guest stack, the log in a private folder, and calls
// of translated-form functions that check what the callee left on the stack.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

namespace harness {

// Reserves the guest address space once per process and publishes its base.
void EnsureGuestSpace();

// Everything written to the log file so far.
std::string LogText();

class GuestTest : public ::testing::Test {
 protected:
  void SetUp() override;

  X86Context& ctx() { return ctx_; }

  // A cdecl call: the callee must pop only the return address; the harness
  // then removes the arguments. Returns eax.
  uint32_t CallCdecl(X86Function fn, std::initializer_list<uint32_t> args = {},
                     const guest::Registers& regs = {});
  // A stdcall call: the callee must pop the return address and every argument.
  uint32_t CallStdcall(X86Function fn, std::initializer_list<uint32_t> args = {},
                       const guest::Registers& regs = {});
  // A call whose callee pops `popped` bytes besides the return address.
  uint32_t CallPopping(X86Function fn, std::initializer_list<uint32_t> args, uint32_t popped,
                       const guest::Registers& regs = {});
  // edx:eax of the last call.
  uint64_t Result64() const { return (static_cast<uint64_t>(ctx_.edx) << 32) | ctx_.eax; }
  // A cdecl call with a float result: the callee must push exactly one x87
  // value, which is popped and returned.
  double CallFloat(X86Function fn, std::initializer_list<uint32_t> args = {},
                   const guest::Registers& regs = {});

  // Registers `fn` as the guest routine at `address` and rebuilds dispatch.
  static void RegisterGuest(uint32_t address, X86Function fn);

  // The game image's range (0x10000..0x9D3360), reserved and committed so
  // that tests can write the image's data (floats, integers, tables) into it.
  static void MapImage();
  static void WriteTable(uint32_t address, std::initializer_list<uint32_t> words);
  static void WriteFloats(uint32_t address, std::initializer_list<float> values);
  static void WriteString(uint32_t address, const std::string& text);  // 0-terminated

  // Guest memory the test may use freely: 1 MB of user memory, committed.
  static uint32_t Scratch();

 private:
  alignas(64) X86Context ctx_{};
};

}  // namespace harness
