// A fixture for calling kernel exports by ordinal, as the import table does.
#pragma once

#include <string>
#include <vector>

#include "runtime/kernel/exports.h"
#include "tests/harness/guest_test.h"

namespace shell_rtl {

class ExportTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    harness::GuestTest::SetUp();
    log_start_ = harness::LogText().size();
  }
  // What this test wrote to the process's log (death tests' children
  // included): earlier tests' lines must not satisfy or fail its checks.
  std::string TestLog() const { return harness::LogText().substr(log_start_); }

  static X86Function Handler(uint32_t ordinal) {
    X86Function fn = kernel::g_exports[ordinal].handler;
    EXPECT_NE(fn, nullptr) << "ordinal " << ordinal << " has no handler";
    return fn;
  }
  // A stdcall export: it must pop every stack argument.
  uint32_t Stdcall(uint32_t ordinal, std::initializer_list<uint32_t> args = {},
                   const guest::Registers& regs = {}) {
    return CallStdcall(Handler(ordinal), args, regs);
  }
  // A cdecl (variadic) export: it must pop only the return address.
  uint32_t Cdecl(uint32_t ordinal, std::initializer_list<uint32_t> args = {}) {
    return CallCdecl(Handler(ordinal), args);
  }

  // Bump allocation from the scratch area, 16-byte aligned.
  uint32_t Alloc(uint32_t size) {
    const uint32_t at = Scratch() + next_;
    next_ += (size + 15) & ~15u;
    guest::Fill(at, 0, size);
    return at;
  }
  uint32_t Text(const std::string& text) {
    const uint32_t at = Alloc(static_cast<uint32_t>(text.size()) + 1);
    WriteString(at, text);
    return at;
  }
  uint32_t WideText(const std::u16string& text) {
    const uint32_t at = Alloc(2 * static_cast<uint32_t>(text.size()) + 2);
    guest::WriteBytes(at, text.data(), 2 * text.size());
    return at;
  }
  // An 8-byte counted-string record.
  uint32_t Counted(uint32_t length, uint32_t maximum, uint32_t buffer) {
    const uint32_t at = Alloc(8);
    guest::Write16(at, static_cast<uint16_t>(length));
    guest::Write16(at + 2, static_cast<uint16_t>(maximum));
    guest::Write32(at + 4, buffer);
    return at;
  }
  static uint32_t Length(uint32_t record) { return guest::Read16(record); }
  static uint32_t Maximum(uint32_t record) { return guest::Read16(record + 2); }
  static uint32_t Buffer(uint32_t record) { return guest::Read32(record + 4); }
  static std::string Bytes(uint32_t address, uint32_t n) {
    return std::string(reinterpret_cast<const char*>(guest::Host(address)), n);
  }
  static std::u16string Wide(uint32_t address, uint32_t chars) {
    std::u16string s(chars, u'\0');
    guest::ReadBytes(address, s.data(), 2 * chars);
    return s;
  }

 private:
  uint32_t next_ = 0;
  size_t log_start_ = 0;
};

}  // namespace shell_rtl
