// The script program loader: a program image's header (thread count, shared
// dwords, stack dwords per thread) as the disc delivers it. A program whose
// bank block cannot be made is refused and leaves no bank address; one that
// is accepted keeps every bank, the shared area and every thread's stack
// inside its GameHeap block, and never writes the image. The release gives
// every byte back to the heap.
//
// Input: the header's three words, then the bytes after them (zeros past the
// end of the input).
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/heap/game_heap.h"
#include "game/script/script.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/memory.h"

GUEST_DECLARE(0007A200);  // GameHeapCountUsed(heap)
GUEST_DECLARE(000DC2B0);  // ProgramInitialise(task, image, record, offset)
GUEST_DECLARE(000DBB50);  // ProgramRelease(env)

namespace {

using namespace game::script;

constexpr uint32_t kWindowSize = 0x100000;
// Window layout: the heap, the image, the task data, then the stack.
constexpr uint32_t kHeap = 0, kHeapBytes = 0x80000, kImage = 0x80000, kImageBytes = 0x1000,
                   kTaskData = 0x90000, kStackTop = kWindowSize - 0x100;

uint32_t Window() {
  static const uint32_t s_window = [] {
    const uint32_t w = fuzz::GuestWindow(kWindowSize);
    if (!mem::IsCommitted(X86ImageBase))
      mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    dispatch::Init();
    return w;
  }();
  return s_window;
}

bool Inside(uint64_t at, uint64_t bytes, uint64_t begin, uint64_t end) {
  return at >= begin && at + bytes <= end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t w = Window();
  std::vector<uint8_t> image(kImageBytes, 0);
  std::memcpy(image.data(), data, size < kImageBytes ? size : kImageBytes);
  uint32_t header[3];
  std::memcpy(header, image.data(), sizeof header);
  const uint32_t n = header[0], e = header[1], d = header[2];

  X86Context ctx{};
  ctx.esp = w + kStackTop;
  using game::heap::kGameHeap;
  guest::Call(ctx, sub_00079F50, {kGameHeap, w + kHeap, kHeapBytes});
  const uint32_t used = guest::Call(ctx, sub_0007A200, {kGameHeap});
  guest::WriteBytes(w + kImage, image.data(), kImageBytes);
  guest::Fill(w + kTaskData, 0, task::kDataSize);
  const uint32_t environment = w + kTaskData + task::kEnvironment;

  const uint32_t bank0 = guest::Call(ctx, sub_000DC2B0, {w + kTaskData, w + kImage, 0, 0});
  FUZZ_CHECK(bank0 == guest::Read32(environment + env::kBanks));
  if (n == 0) FUZZ_CHECK(bank0 == 0);
  if (bank0 != 0) {
    const uint64_t block_end = uint64_t{bank0} + 4ull * guest::Read32(environment + env::kTotal);
    FUZZ_CHECK(Inside(bank0, block_end - bank0, w + kHeap, w + kHeap + kHeapBytes));
    FUZZ_CHECK(Inside(bank0, uint64_t{kBankSize} * (uint64_t{n} + 1), bank0, block_end));
    const uint32_t stacks = guest::Read32(environment + env::kStackArea);
    FUZZ_CHECK(Inside(guest::Read32(environment + env::kSharedArea), 4ull * e, bank0, block_end));
    FUZZ_CHECK(Inside(stacks, 4ull * n * d, bank0, block_end));
    for (uint32_t i = 1; i <= n; ++i) {
      // A thread's stack pointer starts at the top of its own d dwords.
      const uint32_t sp = R(bank0 + kBankSize * i, kStack);
      FUZZ_CHECK(Inside(uint64_t{sp} - 4ull * d, 4ull * d, stacks, block_end));
    }
    FUZZ_CHECK(R(bank0 + kBankSize, kPc) == w + kImage + kHeaderSize);
  }
  FUZZ_CHECK(std::memcmp(guest::Host(w + kImage), image.data(), kImageBytes) == 0);

  guest::Call(ctx, sub_000DBB50, {environment});
  FUZZ_CHECK(guest::Read32(environment + env::kBanks) == 0);
  FUZZ_CHECK(guest::Call(ctx, sub_0007A200, {kGameHeap}) == used);
  return 0;
}

std::vector<fuzz::Bytes> fuzz::Seeds() {
  const auto header = [](uint32_t n, uint32_t e, uint32_t d) {
    Bytes seed;
    Put32(seed, n);
    Put32(seed, e);
    Put32(seed, d);
    Put32(seed, 0);
    for (uint8_t b : {0x01, 0x02, 0x03, 0x04}) seed.push_back(b);
    return seed;
  };
  return {header(1, 0, 16),
          header(4, 8, 64),
          header(0, 0, 0),
          header(0xFFFFFFFF, 0, 1),
          header(1, 0x3FFFFFFF, 0),
          header(2, 0, 0x40000000),
          header(0x10000, 0x10, 0x10),
          header(1, 0xFFFFFFF0, 0x20)};
}
