// Texture level decoding for any resource header the guest can write
// (format, size, pitch, swizzled or linear, cube, levels) over a bounded
// guest window: the texels lie in the top megabyte of the guest space, so a
// level that runs past the top must be refused before anything is read.
//
// Input: format word, size word, level, face, palette flag, the texels'
// distance below the top of the guest space (its low 20 bits), then texels.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/texture/decode.h"

namespace {

constexpr uint32_t kTop = 0x100000;  // the writable top of the guest space
constexpr uint32_t kTopStart = static_cast<uint32_t>(guest::kSpaceSize - kTop);

uint32_t Header() {
  static const uint32_t s_header = [] {
    const uint32_t h = fuzz::GuestWindow(0x1000);
    if (::mprotect(guest::Host(kTopStart), kTop, PROT_READ | PROT_WRITE) != 0) std::abort();
    return h;
  }();
  return s_header;
}

uint32_t FormatWord(unsigned code, unsigned log2_w, unsigned log2_h, unsigned levels,
                    bool cube = false, unsigned log2_d = 0) {
  return (cube ? 4u : 0u) | (log2_d ? 3u << 4 : 2u << 4) | code << 8 | levels << 16 | log2_w << 20 |
         log2_h << 24 | log2_d << 28;
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  struct Case {
    uint32_t format, size;
    uint8_t level, face;
    uint32_t distance, texels;
  } cases[] = {
      {FormatWord(gpu::kFormatA8R8G8B8, 3, 3, 4), 0, 1, 0, 0x200, 0x200},
      {FormatWord(gpu::kFormatR5G6B5, 4, 2, 1), 0, 0, 0, 0x100, 0x80},
      {FormatWord(gpu::kFormatDxt1, 4, 4, 3), 0, 2, 0, 0x100, 0x100},
      {FormatWord(gpu::kFormatDxt5, 5, 3, 1, true), 0, 0, 5, 0x2000, 0x400},
      {FormatWord(gpu::kFormatP8, 2, 2, 1), 0, 0, 0, 0x10, 0x10},
      {FormatWord(gpu::kFormatD24S8, 2, 3, 1), 0, 0, 0, 0x80, 0x80},
      {FormatWord(gpu::kFormatL8, 2, 2, 2, false, 2), 0, 0, 0, 0x100, 0x40},
      {FormatWord(gpu::kFormatLinA8R8G8B8, 0, 0, 1), 15 | 7 << 12 | 0 << 24, 0, 0, 0x800, 0x200},
      {FormatWord(gpu::kFormatYuy2, 0, 0, 1), 9 | 3 << 12, 0, 0, 0x100, 0x100},
      {FormatWord(gpu::kFormatLinD16, 0, 0, 1), 31 | 1 << 12, 0, 0, 0x80, 0x80},
      {FormatWord(gpu::kFormatA8R8G8B8, 15, 15, 1), 0, 0, 0, 0x100, 0x10},  // refused
  };
  std::vector<Bytes> seeds;
  for (const Case& c : cases) {
    Bytes seed;
    Put32(seed, c.format);
    Put32(seed, c.size);
    seed.push_back(c.level);
    seed.push_back(c.face);
    seed.push_back(c.format == FormatWord(gpu::kFormatP8, 2, 2, 1) ? 1 : 0);
    Put32(seed, c.distance);
    for (uint32_t i = 0; i < c.texels; ++i) seed.push_back(static_cast<uint8_t>(i * 37));
    seeds.push_back(seed);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t header = Header();
  fuzz::Reader in(data, size);
  const auto format = in.Take<uint32_t>();
  const auto size_word = in.Take<uint32_t>();
  const auto level = in.Take<uint8_t>();
  const auto face = in.Take<uint8_t>();
  const bool with_palette = (in.Take<uint8_t>() & 1) != 0;
  const uint32_t distance = std::max<uint32_t>(1, in.Take<uint32_t>() & (kTop - 1));
  const std::string_view texels = in.TakeBytes(distance);

  guest::Write32(header, 0x40000);
  guest::Write32(header + 4, 0);
  guest::Write32(header + 8, 0);
  guest::Write32(header + 12, format);
  guest::Write32(header + 16, size_word);
  gpu::TextureDesc desc;
  if (!gpu::Describe(header, desc)) return 0;
  desc.data = static_cast<uint32_t>(guest::kSpaceSize - distance);
  guest::WriteBytes(desc.data, texels.data(), texels.size());

  unsigned palette[256];
  for (unsigned i = 0; i < 256; ++i) palette[i] = i * 0x01010101u;
  std::vector<unsigned char> out;
  unsigned pitch = 0;
  if (gpu::DecodeLevel(desc, level, face, guest::Host(desc.data), with_palette ? palette : nullptr,
                       out, pitch)) {
    FUZZ_CHECK(pitch != 0 && !out.empty());
  } else {
    FUZZ_CHECK(pitch == 0 && out.empty());
  }
  guest::Fill(desc.data, 0, texels.size());
  return 0;
}
