// The round's program, started by the round start at task priority 3. Its
// one thread keeps the round going frame by frame:
//
//   loop: wait a frame
#include "tests/title/round_script.h"

#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kBranchOnZero = 0xD9AC9, kWait = 0xDA2F2;  // core family
constexpr uint32_t kSharedDwords = 64, kStackDwords = 64;

// Guest memory to assemble the program in before it becomes file bytes.
constexpr uint32_t kAssembly = 0x20010000, kAssemblySize = 0x10000;

}  // namespace

Bytes RoundScript() {
  if (!mem::IsCommitted(kAssembly) && !mem::ReserveImage(kAssembly, kAssemblySize))
    throw std::runtime_error("no guest memory to assemble scripts in");
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kSharedDwords, kStackDwords);
  const Label idle = img.Here();
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(idle);
  img.Target(idle);
  img.Finish();
  const uint32_t size = img.Cursor() - kAssembly;
  return Bytes(guest::Host(kAssembly), guest::Host(kAssembly) + size);
}

}  // namespace title
