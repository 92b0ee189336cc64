// Sound effects do not run here; the game only needs the descriptor its
// effects image would have produced, so that its later writes into the
// effect segments land in guest memory of the right sizes.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/dsound/effects_image.h"
#include "runtime/hle/dsound/hook_form.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/running_image.h"

namespace dsound {

namespace {

// EffectsImage: counts A at 0x804 and B at 0x80C push the effect table back
// by 4 (A + B) bytes; the effect count and a copied word follow, then one
// 32-byte entry of four {u32, u32 segment size} pairs per effect.
constexpr uint32_t kCountA = 0x804;
constexpr uint32_t kCountB = 0x80C;
constexpr uint32_t kEffectCount = 0x818;
constexpr uint32_t kCopiedWord = 0x81C;
constexpr uint32_t kEntries = 0x820;
constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kSegmentsPerEffect = 4;
constexpr uint32_t kMaxEffects = 64;
constexpr uint32_t kMinSegment = 64;
constexpr size_t kMaxName = 4096;

using Bytes = std::vector<uint8_t>;

// A word of the image; 0 beyond its end.
uint32_t WordAt(const Bytes& bytes, uint64_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

uint32_t AllocZeroed(uint32_t size) {
  const uint32_t block = mem::AllocSystem(size, 16);
  if (block) guest::Fill(block, 0, size);
  return block;
}

Bytes CopyGuest(uint32_t address, uint32_t size) {
  if (size == 0 || !guest::CheckRange(address, size, "dsound effects image")) return {};
  Bytes bytes(size);
  guest::ReadBytes(address, bytes.data(), size);
  return bytes;
}

}  // namespace

uint32_t EffectsDesc(const Bytes& bytes, const char* name) {
  const uint64_t k = 4 * (uint64_t{WordAt(bytes, kCountA)} + WordAt(bytes, kCountB));
  uint32_t count = bytes.size() < kCopiedWord + k ? 0 : WordAt(bytes, kEffectCount + k);
  count = std::min(count, kMaxEffects);
  logx::Write(logx::kTrace, "dsound: effects image %s, %u effects", name, count);
  const uint32_t descriptor = AllocZeroed(8 + kEntryBytes * std::max(count, 1u));
  if (!descriptor) return 0;
  guest::Write32(descriptor, count);
  guest::Write32(descriptor + 4, WordAt(bytes, kCopiedWord + k));
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t j = 0; j < kSegmentsPerEffect; ++j) {
      const uint32_t size = WordAt(bytes, kEntries + k + kEntryBytes * i + 8 * j + 4);
      const uint32_t at = descriptor + 8 + kEntryBytes * i + 8 * j;
      guest::Write32(at, AllocZeroed(std::max(size, kMinSegment)));
      guest::Write32(at + 4, size);
    }
  }
  return descriptor;
}

}  // namespace dsound

// Effects image from guest memory.
GUEST_REPLACEMENT(000FD6E2) {
  const kernel::Args a(ctx);
  const auto bytes = dsound::CopyGuest(a[1], a[2]);
  guest::Write32(a[4], dsound::EffectsDesc(bytes, "from memory"));
  dsound::Finish(ctx, 5, dsound::kOk);
}

// Effects image by name: a section of the executable, or a file.
extern "C" void sub_FFFF0057(X86Context& ctx, uint8_t*) {
  const kernel::Args a(ctx);
  const std::string name = kernel::ReadCString(a[0], dsound::kMaxName);
  dsound::Bytes bytes;
  if (a[2] & 1) {
    const xbe::Section* found = nullptr;
    if (kernel::g_image) {
      for (const xbe::Section& s : kernel::g_image->sections) {
        if (s.name == name) found = &s;
      }
    }
    if (found) bytes = dsound::CopyGuest(found->virtual_address, found->virtual_size);
  } else if (!kernel::ReadGameFile(name, bytes)) {
    bytes.clear();
  }
  guest::Write32(a[3], dsound::EffectsDesc(bytes, name.c_str()));
  dsound::Finish(ctx, 4, dsound::kOk);
}
