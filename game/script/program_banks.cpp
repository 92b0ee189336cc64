// Allocating, initialising and freeing a program's register banks, and the
// program's debug text.
//
// A program whose banks cannot be made is refused: no threads (n = 0), a
// block larger than 32 bits can address, or no GameHeap block. The
// initialiser then answers 0 and leaves no bank address in the environment,
// so nothing is written outside a block and the free releases only the
// resource record.
#include "game/heap/game_heap.h"
#include "game/resources/resource_cache.h"
#include "game/script/script.h"
#include "game/tasks/task_ring.h"
#include "game/text_list/text_list.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kKeptBits = 0x3;  // bits 16 and 17 of the record's flags, in byte +2

// The block's size in dwords, when 4 bytes each still fit in 32 bits. The
// stacks' n * d alone can come near 2^64, so it is bounded before the sum,
// which could otherwise wrap to a small block.
bool BlockDwords(uint32_t n, uint32_t e, uint32_t d, uint64_t& dwords) {
  constexpr uint64_t kMaxDwords = 0xFFFFFFFFull / 4;
  const uint64_t stacks = uint64_t{n} * d;
  dwords = uint64_t{kRegisters} * (uint64_t{n} + 1) + e +
           (stacks > kMaxDwords ? kMaxDwords + 1 : stacks);
  return dwords <= kMaxDwords;
}

uint32_t Allocate(X86Context& ctx, uint32_t environment, uint32_t n, uint32_t e, uint32_t d) {
  uint64_t dwords = 0;
  const bool fits = BlockDwords(n, e, d, dwords);
  Word(environment, env::kBankCount) = n + 1;
  Word(environment, env::kShared) = e;
  Word(environment, env::kStackDwords) = d;
  Word(environment, env::kTotal) = static_cast<uint32_t>(dwords);
  const uint32_t block =
      fits ? guest::Call(ctx, sub_00079FF0,
                         {game::heap::kGameHeap, static_cast<uint32_t>(dwords * 4)})
           : 0;
  const uint32_t shared = block + kBankSize * (n + 1);
  Word(environment, env::kBanks) = block;
  Word(environment, env::kSharedArea) = shared;
  Word(environment, env::kStackArea) = shared + 4 * e;
  if (block) guest::Fill(block, 0, kBankSize * (n + 1));
  return block;
}

// True when a program task other than the one of `environment` names
// `record`. Programs started by the same name get the cache's one record
// for it, and so one image: the record goes back to the cache with the last
// of them, not under the others' threads and exit handlers.
bool RecordStillRuns(uint32_t environment, uint32_t record) {
  return tasks::FindTask(kTaskHandler, [&](uint32_t data) {
           const uint32_t other = data + task::kEnvironment;
           return other != environment && Word(other, env::kRecord) == record;
         }) != 0;
}

}  // namespace

// (env, n, e, d) -> 0: the environment's sizes and the bank block.
GUEST_FUNCTION(000DBAD0) {
  Allocate(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  ctx.eax = 0;
  guest::Return(ctx);
}

// (task, image, record, offset) -> bank 0, or 0 for a refused program.
GUEST_FUNCTION(000DC2B0) {
  const uint32_t data = guest::Arg(ctx, 0), image = guest::Arg(ctx, 1);
  const uint32_t header = image + guest::Arg(ctx, 3);
  const uint32_t environment = data + task::kEnvironment;
  Word(environment, env::kImage) = image;
  Word(environment, env::kRecord) = guest::Arg(ctx, 2);
  const uint32_t n = guest::Read32(header), e = guest::Read32(header + 4),
                 d = guest::Read32(header + 8);
  // The banks are made through their routine's entry, as the game's code
  // makes them; the block it allocates is bank 0.
  if (n != 0) guest::Call(ctx, sub_000DBAD0, {environment, n, e, d});
  const uint32_t bank0 = n == 0 ? 0 : Word(environment, env::kBanks);
  if (bank0 == 0) {
    Word(environment, env::kBanks) = 0;
    logx::Write(
        logx::kError,
        "script: the program at %08X (%u threads, %u shared, %u stack dwords) is refused: %s",
        header, n, e, d, n == 0 ? "it has no thread" : "no memory for its banks");
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  const uint32_t count = n + 1;
  const uint32_t stacks = Word(environment, env::kStackArea);
  for (uint32_t i = 1; i < count; ++i)
    R(bank0 + kBankSize * i, kStack) = stacks + 4 * d * (count - i);
  guest::Fill(bank0, 0, 4 * kImageBase);
  R(bank0, kTask) = data;
  for (uint32_t k = 0; k < 8; ++k) R(bank0, kEnvCopy + k) = Word(environment, 4 * k);
  R(bank0, kImageBase) = image;
  R(bank0, kTimeStep) = 256;
  R(bank0 + kBankSize, kPc) = header + kHeaderSize;
  ctx.eax = bank0;
  guest::Return(ctx);
}

// (env): releases the resource record unless it is kept or another running
// program still names it, and the banks.
GUEST_FUNCTION(000DBB50) {
  const uint32_t environment = guest::Arg(ctx, 0);
  const uint32_t record = Word(environment, env::kRecord);
  if (record != 0 && (guest::Read8(record + 2) & kKeptBits) == 0 &&
      !RecordStillRuns(environment, record))
    guest::Call(ctx, sub_00074CB0, {record});
  Word(environment, env::kRecord) = 0;
  Word(environment, env::kImage) = 0;
  if (const uint32_t block = Word(environment, env::kBanks))
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
  Word(environment, env::kBanks) = 0;
  guest::Return(ctx);
}

// (env, text) -> bank 0 when nothing is shown: the text is shown while the
// debug level is 0 or below and the program's debug text is on.
GUEST_FUNCTION(000DBBA0) {
  const uint32_t bank0 = Bank0(guest::Arg(ctx, 0));
  ctx.eax = bank0;
  if (Signed(bank0, kDebugLevel) <= 0 && (R(bank0, kOptions) & kDebugText) != 0)
    ctx.eax = guest::Call(ctx, sub_00075ED0, {guest::Arg(ctx, 1)});
  guest::Return(ctx);
}
