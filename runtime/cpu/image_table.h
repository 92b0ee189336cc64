// Tables of the game image that translated switches read at run time.
//
// A switch of the game jumps through a jump table in the image: one 32-bit
// code address per case value, sometimes reached through a byte table that
// folds many values onto a few entries. The translated routine knows its own
// case bodies by their guest addresses, but the table itself is game data and
// is read, never copied. Every switch on an image table goes through this one
// helper:
//
//   constexpr uint32_t kBodies[] = {0x16AB7, 0x16AD1, ...};   // in the routine's order
//   constexpr guest::JumpTable kCases{"configure cases", 0x16B64, kBodies};
//   switch (kCases.Case(option)) {
//     case 0: ...                       // the body at 0x16AB7
//     ...
//     default: return kCases.Jump(ctx, option);   // or kCases.Trap(ctx, option)
//   }
//
// Where the routine's bodies are known only by their order in its code (the
// table is game data and so are their addresses), JumpTable::Ranked takes the
// routine's code range instead: an entry inside it is the case whose rank
// among the table's distinct in-range entries it has.
//
// An entry that names none of the known bodies is someone else's code: where
// the routine jumps through the table as code, Jump runs it through the
// indirect-call dispatch with the routine's own stack (its ret returns to the
// routine's caller); where nothing sound can follow, Trap ends in the guest
// trap naming the table and the entry.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_memory.h"

namespace guest {

class JumpTable {
 public:
  static constexpr int kUnknown = -1;

  // `name` names the table in a trap; `bodies` lists the case bodies the
  // routine knows, so Case returns a position in that list.
  constexpr JumpTable(const char* name, uint32_t address, std::span<const uint32_t> bodies)
      : name_(name), address_(address), bodies_(bodies) {}

  // `count` entries whose case bodies lie in [code_begin, code_end) in the
  // order the routine lists them.
  static constexpr JumpTable Ranked(const char* name, uint32_t address, uint32_t count,
                                    uint32_t code_begin, uint32_t code_end) {
    JumpTable t(name, address, {});
    t.count_ = count;
    t.code_begin_ = code_begin;
    t.code_end_ = code_end;
    return t;
  }

  // The code address stored in entry `index`.
  uint32_t Entry(uint32_t index) const { return Read32(address_ + 4 * index); }

  // The position in `bodies` of the address entry `index` holds (for a
  // ranked table, its rank), or kUnknown.
  int Case(uint32_t index) const;

  // How many cases the routine can tell apart: its known bodies, or for a
  // ranked table the distinct entries inside its code.
  int Cases() const;

  // The entry's code runs in place of the rest of the routine: the routine
  // now running must return without popping anything afterwards.
  void Jump(X86Context& ctx, uint32_t index) const;

  // Calls the entry's code as a cdecl routine with the given stack arguments.
  uint32_t Call(X86Context& ctx, uint32_t index, std::initializer_list<uint32_t> args) const;

  [[noreturn]] void Trap(X86Context& ctx, uint32_t index) const;

  // Case(index) for a routine that cannot go on without a known body: an
  // unknown entry ends in Trap.
  int CaseOrTrap(X86Context& ctx, uint32_t index) const {
    const int c = Case(index);
    if (c == kUnknown) Trap(ctx, index);
    return c;
  }

  const char* name() const { return name_; }
  uint32_t address() const { return address_; }

 private:
  int CountBelow(uint32_t limit) const;

  const char* name_;
  uint32_t address_;
  std::span<const uint32_t> bodies_;
  uint32_t count_ = 0, code_begin_ = 0, code_end_ = 0;  // a ranked table
};

// A byte table of the image that maps a value onto an entry of a jump table.
inline uint32_t ByteTableEntry(uint32_t table, uint32_t value) {
  return Read8(table + value);
}

}  // namespace guest
