// The save image load: any 2388 stored bytes. An image whose header is not
// the game's changes nothing; one whose header is the game's replaces the
// image whole (the dirty word cleared) and its option records are applied
// to the set-up and the option records, whatever values they hold.
//
// Input: the stored image's bytes (zeros past the end of the input); the
// first byte of the input, when it is odd, is replaced by the game's header.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/memory.h"

GUEST_DECLARE(0003BC40);

namespace {

using namespace match_setup;

constexpr uint32_t kWindowSize = 0x10000;
constexpr uint32_t kStored = 0x1000, kStackTop = kWindowSize - 0x100;
constexpr uint32_t kReference = 0x14D380;

uint32_t Window() {
  static const uint32_t s_window = [] {
    const uint32_t w = fuzz::GuestWindow(kWindowSize);
    if (!mem::IsCommitted(X86ImageBase))
      mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    dispatch::Init();
    guest::Write32(kReferencePointer, kReference);
    // The game image's table of level bodies, which the level of a loaded
    // image is looked up in (levels 0..7).
    constexpr uint32_t kLevelTable = 0x3FB40;
    constexpr uint32_t kLevelBodies[] = {0x3FAE4, 0x3FAEB, 0x3FAF2, 0x3FAF9,
                                         0x3FB00, 0x3FB07, 0x3FB0E, 0x3FB15};
    for (uint32_t i = 0; i < 8; ++i) guest::Write32(kLevelTable + 4 * i, kLevelBodies[i]);
    for (uint32_t i = 0; i < kSaveHeaderSize; ++i)
      guest::Write8(kReference + i, static_cast<uint8_t>(0x5A + i * 3));
    return w;
  }();
  return s_window;
}

std::vector<uint8_t> GameHeader() {
  std::vector<uint8_t> h(kSaveHeaderSize);
  for (uint32_t i = 0; i < kSaveHeaderSize; ++i) h[i] = static_cast<uint8_t>(~(0x5A + i * 3));
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t w = Window();
  fuzz::Reader in(data, size);
  std::vector<uint8_t> stored(kSaveImageSize, 0);
  const std::string_view bytes = in.TakeBytes(kSaveImageSize);
  std::memcpy(stored.data(), bytes.data(), bytes.size());
  if (!stored.empty() && (stored[0] & 1) != 0) {
    const auto header = GameHeader();
    std::memcpy(stored.data(), header.data(), header.size());
  }
  guest::WriteBytes(w + kStored, stored.data(), kSaveImageSize);
  for (uint32_t i = 0; i < kSaveImageSize; ++i) guest::Write8(kSaveImage + i, uint8_t(i * 13));
  std::vector<uint8_t> before(kSaveImageSize);
  guest::ReadBytes(kSaveImage, before.data(), kSaveImageSize);

  X86Context ctx{};
  ctx.esp = w + kStackTop;
  const uint32_t result = guest::Call(ctx, sub_0003BC40, {w + kStored});
  FUZZ_CHECK(ctx.esp == w + kStackTop);

  const bool ours = std::memcmp(stored.data(), GameHeader().data(), kSaveHeaderSize) == 0;
  FUZZ_CHECK(ours == (result == kSaveHeaderSize));
  FUZZ_CHECK(result == 0 || result == 8 || result == kSaveHeaderSize);
  std::vector<uint8_t> after(kSaveImageSize);
  guest::ReadBytes(kSaveImage, after.data(), kSaveImageSize);
  if (!ours) {
    FUZZ_CHECK(after == before);
  } else {
    std::memset(stored.data() + (save::kDirty - kSaveImage), 0, 4);
    FUZZ_CHECK(after == stored);
  }
  return 0;
}

std::vector<fuzz::Bytes> fuzz::Seeds() {
  auto image = [](uint8_t first, uint8_t step) {
    Bytes b(kSaveImageSize);
    for (uint32_t i = 0; i < kSaveImageSize; ++i) b[i] = static_cast<uint8_t>(first + i * step);
    return b;
  };
  Bytes levels = image(1, 0);
  for (uint32_t i = 16; i < kSaveImageSize; ++i) levels[i] = 0xFF;
  return {image(1, 7), image(2, 7), image(3, 251), levels, Bytes{}, Bytes(kSaveImageSize, 0x81)};
}
