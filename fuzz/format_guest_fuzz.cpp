// The guest formatter with a fuzzed format string and argument area.
//
// Input: u16 (bits 0..12 the format's length, bit 15 trim), the format's
// bytes, then the argument area. Text pointers in the arguments may point
// anywhere: every guest page reads (as zeros where nothing is committed),
// as if the guest had mapped it, so only the formatter's own faults show.
#include <sys/mman.h>

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/rtl/format_guest.h"

namespace {

constexpr uint32_t kWindowSize = 0x10000;
constexpr uint32_t kArgsOffset = 0x2000, kArgsSize = 0x2000;
constexpr uint32_t kTextsOffset = 0x4000;
constexpr uint32_t kFormatMax = 0x1FFF;

uint32_t Window() {
  static const uint32_t s_window = [] {
    fuzz::EnsureGuest();
    if (::mprotect(kernel::g_base, guest::kSpaceSize, PROT_READ) != 0) std::abort();
    const uint32_t w = fuzz::GuestWindow(kWindowSize);
    const std::string texts[] = {"hello", std::string(300, 'z'), "%s%n%d"};
    uint32_t at = w + kTextsOffset;
    for (const std::string& t : texts) {
      guest::WriteBytes(at, t.c_str(), t.size() + 1);
      at += static_cast<uint32_t>(t.size()) + 1;
    }
    return w;
  }();
  return s_window;
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  const uint32_t hello = Window() + kTextsOffset, zs = hello + 6;
  struct Case {
    const char* format;
    std::vector<uint32_t> slots;
    bool trim;
  } cases[] = {
      {"%5d|%-4x|%p|%ld|%hd|%08X|%o|%c|%I64x|%#x|%+i",
       {42, 255, 0x1234, 0xFFFFFFFE, 0x12345, 0xBEEF, 8, 'A', 0xAB, 16, 7},
       false},
      {"[%s][%10s][%s]%5%100%", {hello, hello, 0}, false},
      {"%s", {zs}, false},
      {"%.3f %d|%g|%e", {0, 0x3FF80000, 9, 0, 0x3FD00000, 0, 0x408F4000}, false},
      {"%lf%llf%hf%I64.1f|%d",
       {0, 0x40040000, 0, 0x40040000, 0, 0x40040000, 0, 0x40040000, 3},
       false},
      {"%n %d%*d%E|%u", {0x1000, 5, 3, 4, 1, 2}, false},
      {"%600d%.600f", {1, 0, 0x3FF00000}, false},
      {"a\r\nb\r\n\n", {}, true},
      {"ab%-08l", {1}, false},
  };
  std::vector<Bytes> seeds;
  for (const Case& c : cases) {
    Bytes seed;
    const std::string format = c.format;
    Put16(seed, static_cast<uint16_t>(format.size() | (c.trim ? 0x8000 : 0)));
    PutText(seed, format);
    for (uint32_t s : c.slots) Put32(seed, s);
    seeds.push_back(seed);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t window = Window();
  fuzz::Reader in(data, size);
  const auto head = in.Take<uint16_t>();
  const std::string_view format = in.TakeBytes(head & kFormatMax);
  const std::string_view args = in.TakeBytes(kArgsSize);
  guest::WriteBytes(window, format.data(), format.size());
  guest::Write8(window + static_cast<uint32_t>(format.size()), 0);
  guest::Fill(window + kArgsOffset, 0, kArgsSize);
  guest::WriteBytes(window + kArgsOffset, args.data(), args.size());
  const std::string out = kernel::FormatGuest(window, window + kArgsOffset, (head & 0x8000) != 0);
  // Every conversion's text is cut at the piece buffer, so the whole can
  // never grow past the format times that.
  FUZZ_CHECK(out.size() <= 512 * (format.size() + 1));
  return 0;
}
