/*
 * Builds guest resource headers in scratch memory and counts log lines for the tests. SetUp has to
 * run before Alloc or Header, since it sets the bounds that Alloc advances through.
 */
#include "tests/gpu-formats/resource_fixture.h"

#include "runtime/cpu/guest_memory.h"

namespace gpu_test {

uint32_t FormatWord(const Shape& s) {
  // Code 0x12 with the other defaults gives 0x00011220: one level, two dimensions.
  return (s.cube ? 4u : 0u) | (s.volume ? 3u << 4 : 2u << 4) | s.code << 8 | s.levels << 16 |
         s.log2_width << 20 | s.log2_height << 24 | s.log2_depth << 28;
}

uint32_t SizeWord(unsigned width, unsigned height, unsigned pitch) {
  // Sizes are stored less one and the pitch in units of 64 bytes: 64 x 64 at pitch 256 gives
  // 0x0303F03F.
  return (width - 1) | (height - 1) << 12 | (pitch / 64 - 1) << 24;
}

int LogCount(const std::string& text) {
  const std::string log = harness::LogText();
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

void ResourceTest::SetUp() {
  harness::GuestTest::SetUp();
  next_ = Scratch();
  end_ = next_ + 0x100000;
  guest::Fill(next_, 0, 0x100000);
}

uint32_t ResourceTest::Alloc(uint32_t bytes) {
  // Rounds up to a multiple of 128, so a 20-byte header takes up 128 bytes once another block
  // follows.
  const uint32_t at = (next_ + 127) & ~127u;
  next_ = at + bytes;
  EXPECT_LE(next_, end_) << "scratch memory exhausted";
  return at;
}

uint32_t ResourceTest::Header(uint32_t data, uint32_t format_word, uint32_t size_word,
                              uint32_t type) {
  const uint32_t at = Alloc(20);
  guest::Write32(at, type);
  guest::Write32(at + 4, data);
  guest::Write32(at + 8, 0);
  guest::Write32(at + 12, format_word);
  guest::Write32(at + 16, size_word);
  return at;
}

}  // namespace gpu_test
