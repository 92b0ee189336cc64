/*
 * Carries names between guest memory and std::string for the file code, and gives it a trap with a
 * reason and a scratch block that lives as long as a C++ scope.
 */
#include <cstring>

#include "game/files/files.h"
#include "game/heap/game_heap.h"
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
  // The extension counts wherever it stands in the name, not only at the end.
  return name.find(extension) != std::string::npos;
}

std::string LastChars(const std::string& name, size_t keep) {
  return name.size() > keep ? name.substr(name.size() - keep) : name;
}

void WriteName(uint32_t address, const std::string& text) {
  guest::WriteBytes(address, text.c_str(), text.size() + 1);
}

// A compiled-out diagnostic print: the empty routine.
void Diagnostic(X86Context& ctx, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, sub_0005A1F0, args);
}

void Violation(X86Context& ctx, const char* reason) {
  x86_trap(ctx, guest::Read32(ctx.esp), reason);
}

ScratchBlock::ScratchBlock(X86Context& ctx, uint32_t bytes, bool top_end) : ctx_(ctx) {
  at_ = guest::Call(ctx, sub_00076F70, {bytes});
  // When the first allocator gives nothing, the block comes from the game heap; clearing engine_
  // makes the destructor hand it back there and not to sub_00076FA0.
  if (at_ == 0) {
    engine_ = false;
    at_ = guest::Call(ctx, top_end ? sub_0007A060 : sub_00079FF0, {game::heap::kGameHeap, bytes});
  }
  if (at_ == 0) Violation(ctx, "files: no scratch block for a bank member");
}

ScratchBlock::~ScratchBlock() {
  if (engine_)
    guest::Call(ctx_, sub_00076FA0, {at_});
  else
    guest::Call(ctx_, sub_00079FA0, {game::heap::kGameHeap, at_});
}

}  // namespace game::files
