// The save block reader: the load steps reading a unit's block of any save
// size and any bytes. A size the work block cannot hold is refused before
// anything is read; a block whose stored sum is wrong leaves the SaveImage
// as it was; only a block whose sum matches (as recomputed here) reaches the
// SaveImage, whole. Every buffer is given back.
//
// Input: u32 the unit's save size, then the unit's bytes (zeros past the
// end of the input).
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/heap/game_heap.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

GUEST_DECLARE(0007A200);  // GameHeapCountUsed

namespace {

using namespace game::save_dialogs;

constexpr uint32_t kWindowSize = 0x100000;
// Window layout: the heap, the work block, the record and its message word,
// then the stack at the top.
constexpr uint32_t kHeap = 0, kHeapBytes = 0x40000, kWork = 0x40000, kRecord = 0x50000;
constexpr uint32_t kStackTop = kWindowSize - 0x100;
constexpr uint32_t kLoadBase = 0x61;
constexpr int kFrameLimit = 100;

struct Unit {
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
  int restores = 0;
} g_unit;

void Answer(X86Context& ctx, uint32_t value) {
  ctx.eax = value;
  guest::Return(ctx);
}

// The unit: present, settled, and answering its save size and its bytes.
void Zero(X86Context& ctx, uint8_t*) {
  Answer(ctx, 0);
}
void SaveSize(X86Context& ctx, uint8_t*) {
  Answer(ctx, g_unit.size);
}
void Read(X86Context& ctx, uint8_t*) {
  // The unit delivers its whole save size: the reader must never ask for
  // more than its buffer holds.
  FUZZ_CHECK(BlockSizeAccepted(g_unit.size));
  guest::WriteBytes(guest::Arg(ctx, 1), g_unit.bytes.data(), g_unit.size);
  Answer(ctx, 0);
}
void Restore(X86Context& ctx, uint8_t*) {
  ++g_unit.restores;
  guest::WriteBytes(kSaveImage, guest::Host(guest::Arg(ctx, 0)), kSaveImageBytes);
  Answer(ctx, 1);
}

uint32_t Window() {
  static const uint32_t s_window = [] {
    const uint32_t w = fuzz::GuestWindow(kWindowSize);
    if (!mem::IsCommitted(X86ImageBase))
      mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    dispatch::Init();
    // The load steps' table: steps 0..3 and 8 to their bodies, the rest idle.
    const uint32_t table[] = {0xBB89C, 0xBB8F6, 0xBB903, 0xBB9DC, 0xBBBC7,
                              0xBBBC7, 0xBBBC7, 0xBBBC7, 0xBBB9A};
    for (uint32_t i = 0; i < 9; ++i) guest::Write32(0xBBBD0 + 4 * i, table[i]);
    return w;
  }();
  return s_window;
}

// The sum check as the stored format defines it, on the host.
bool Sealed(const std::vector<uint8_t>& b, uint32_t size) {
  const uint32_t at = (size & ~3u) - 4;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < at; ++i) sum += b[i];
  uint32_t stored = 0;
  std::memcpy(&stored, b.data() + at, 4);
  return stored == sum;
}

}  // namespace

// The storage unit: status, presence, poll and wait answer 0; the save size
// and the read come from the input.
extern "C" void sub_000BF150(X86Context& ctx, uint8_t* base) {
  Zero(ctx, base);
}
extern "C" void sub_000BFDF0(X86Context& ctx, uint8_t* base) {
  Zero(ctx, base);
}
extern "C" void sub_000BF6E0(X86Context& ctx, uint8_t* base) {
  Zero(ctx, base);
}
extern "C" void sub_000BFD10(X86Context& ctx, uint8_t* base) {
  Zero(ctx, base);
}
extern "C" void sub_000BF170(X86Context& ctx, uint8_t* base) {
  SaveSize(ctx, base);
}
extern "C" void sub_000BF7F0(X86Context& ctx, uint8_t* base) {
  Read(ctx, base);
}

// The image restore counts and copies.
extern "C" void sub_0003BC40(X86Context& ctx, uint8_t* base) {
  Restore(ctx, base);
}

// The message screens draw nothing here.
extern "C" void sub_000BA990(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t w = Window();
  fuzz::Reader in(data, size);
  g_unit = Unit{};
  g_unit.size = in.Take<uint32_t>();
  const std::string_view bytes = in.TakeBytes(kWorkBlockBytes);
  g_unit.bytes.assign(kWorkBlockBytes, 0);
  std::copy(bytes.begin(), bytes.end(), g_unit.bytes.begin());

  X86Context ctx{};
  ctx.esp = w + kStackTop;
  using game::heap::kGameHeap;
  guest::Call(ctx, sub_00079F50, {kGameHeap, w + kHeap, kHeapBytes});
  const uint32_t used = guest::Call(ctx, sub_0007A200, {kGameHeap});
  guest::Fill(w + kWork, 0xFF, kWorkBlockBytes);
  guest::Fill(w + kRecord, 0, kRecordBytes);
  guest::Write32(kLoadBuffer, 0);
  for (uint32_t i = 0; i < kSaveImageBytes; ++i) guest::Write8(kSaveImage + i, uint8_t(i * 13));
  std::vector<uint8_t> image_before(kSaveImageBytes);
  guest::ReadBytes(kSaveImage, image_before.data(), kSaveImageBytes);

  const uint32_t rec = w + kRecord, message = rec + record::kMessage;
  guest::Write32(rec, kLoadBase);
  uint32_t result = 0;
  for (int frame = 0; frame < kFrameLimit; ++frame) {
    const uint32_t state = guest::Read32(rec);
    if (state == kClosingState) break;
    FUZZ_CHECK(state >= kLoadBase && state < kLoadBase + 9);
    result = guest::Call(ctx, sub_000BB880, {rec, state - kLoadBase, message, w + kWork});
    if (result != 0) break;
  }

  const bool accepted = BlockSizeAccepted(g_unit.size);
  const bool loaded = accepted && Sealed(g_unit.bytes, g_unit.size);
  FUZZ_CHECK(g_unit.restores == (loaded ? 1 : 0));
  if (!accepted) {
    FUZZ_CHECK(result == result::kFailed && guest::Read32(message) == message::kGeneral);
  } else if (!loaded) {
    FUZZ_CHECK(result == result::kLoadFailed && guest::Read32(message) == message::kBadSave);
  } else {
    FUZZ_CHECK(result == 0 && guest::Read32(rec) == kClosingState);
  }
  const uint8_t* image = guest::Host(kSaveImage);
  const uint8_t* want = loaded ? g_unit.bytes.data() : image_before.data();
  FUZZ_CHECK(std::memcmp(image, want, kSaveImageBytes) == 0);
  FUZZ_CHECK(guest::Read32(kLoadBuffer) == 0);
  FUZZ_CHECK(guest::Call(ctx, sub_0007A200, {kGameHeap}) == used);
  return 0;
}

std::vector<fuzz::Bytes> fuzz::Seeds() {
  auto block = [](uint32_t size, bool seal, uint8_t first) {
    std::vector<uint8_t> b(size, 0xFF);
    for (uint32_t i = 0; i < kSaveImageBytes && i < size; ++i) b[i] = uint8_t(first + i * 7);
    if (seal && size >= 8) {
      const uint32_t at = (size & ~3u) - 4;
      uint32_t sum = 0;
      for (uint32_t i = 0; i < at; ++i) sum += b[i];
      std::memcpy(b.data() + at, &sum, 4);
    }
    Bytes seed;
    Put32(seed, size);
    seed.insert(seed.end(), b.begin(), b.end());
    return seed;
  };
  return {block(16384, true, 1),
          block(16384, false, 2),
          block(2392, true, 3),
          block(16383, true, 4),
          block(kWorkBlockBytes, true, 5),
          block(100, true, 6),
          block(0x10004, true, 7),
          block(0, false, 8)};
}
