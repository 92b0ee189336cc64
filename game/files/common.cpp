#include <cstring>

#include "game/files/files.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

namespace game::files {

std::string ReadName(uint32_t address) {
  return kernel::ReadCString(address, 4095);
}

std::string BankExtension() {
  return ReadName(kBankExtension);
}

bool HasBankExtension(const std::string& name) {
  const std::string extension = BankExtension();
  return name.find(extension) != std::string::npos;
}

std::string LastChars(const std::string& name, size_t keep) {
  return name.size() > keep ? name.substr(name.size() - keep) : name;
}

void WriteName(uint32_t address, const std::string& text) {
  guest::WriteBytes(address, text.c_str(), text.size() + 1);
}

void Diagnostic(X86Context& ctx, std::initializer_list<uint32_t> args) {
  guest::CallAddress(ctx, kDiagnostic, args);
}

void Violation(X86Context& ctx, const char* reason) {
  x86_trap(ctx, guest::Read32(ctx.esp), reason);
}

}  // namespace game::files
