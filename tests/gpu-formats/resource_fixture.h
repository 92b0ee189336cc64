// Guest resource headers and texel memory for the format, decoding, copy and
// dirty-tracking tests.
#pragma once

#include <cstdint>
#include <string>

#include "tests/harness/guest_test.h"

namespace gpu_test {

// A format word: code, log2 sizes, level count, cube and volume flags.
struct Shape {
  unsigned code = 0;
  unsigned log2_width = 0, log2_height = 0, log2_depth = 0;
  unsigned levels = 1;
  bool cube = false;
  bool volume = false;
};
uint32_t FormatWord(const Shape& shape);

// A size word for a linear surface.
uint32_t SizeWord(unsigned width, unsigned height, unsigned pitch);

// How often `text` occurs in the log so far.
int LogCount(const std::string& text);

class ResourceTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  // `bytes` of zeroed scratch memory, 128-byte aligned.
  uint32_t Alloc(uint32_t bytes);
  // A texture or surface header pointing at `data`.
  uint32_t Header(uint32_t data, uint32_t format_word, uint32_t size_word = 0,
                  uint32_t type = 0x40001);

 private:
  uint32_t next_ = 0;
  uint32_t end_ = 0;
};

}  // namespace gpu_test
