// Integer parsing and printing, 64-bit arithmetic, block memory and the
// interlocked operations of the run-time library.
#include "tests/shell-rtl/export_test.h"

namespace shell_rtl {
namespace {

constexpr uint32_t kInvalidParameter = 0xC000000D;

using RtlIntegers = ExportTest;

TEST_F(RtlIntegers, CharToInteger) {
  // With base 0 the prefix after blanks and sign picks the base: 0x, 0o or 0b, otherwise decimal,
  // so "017" is 17. An explicit base skips no prefix: "0x1A" in base 16 stops at the x and gives
  // 0.
  struct Case {
    const char* text;
    uint32_t base;
    uint32_t status;
    int32_t value;
  } cases[] = {
      {"  -0x1A", 0, 0, -26},
      {"0x1A", 16, 0, 0},
      {"12", 3, kInvalidParameter, 77},
      {"z", 10, 0, 0},
      {"+0b101", 0, 0, 5},
      {"0o17", 0, 0, 15},
      {"017", 0, 0, 17},
      {"0", 0, 0, 0},
      {"\t\n 42xyz", 10, 0, 42},
      {"fF", 16, 0, 255},
      {"4294967297", 10, 0, 1},
      {"-", 0, 0, 0},
      {"777", 8, 0, 511},
      {"129", 8, 0, 10},
      {"\x80"
       "5",
       10, 0, 0},
  };
  // Parsing stops at the first character that is no digit of the base: "129" in base 8 gives 1 * 8
  // + 2 = 10. Too large a value wraps, so 4294967297 becomes 1. A byte of 0x80 is not skipped as a
  // blank.
  for (const Case& c : cases) {
    const uint32_t out = Alloc(4);
    // The 77 shows whether the call wrote a result: base 3 is refused and must leave it.
    guest::Write32(out, 77);
    EXPECT_EQ(Stdcall(267, {Text(c.text), c.base, out}), c.status) << c.text;
    EXPECT_EQ(static_cast<int32_t>(guest::Read32(out)), c.value) << c.text;
  }
}

TEST_F(RtlIntegers, UnicodeStringToInteger) {
  const uint32_t out = Alloc(4);
  const std::u16string text = u" -0x10\u0100";
  // Record lengths are in bytes, hence twice the character count. The final character is no digit
  // and ends the number.
  Stdcall(309, {Counted(2 * static_cast<uint32_t>(text.size()), 0, WideText(text)), 0, out});
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(out)), -16);
  // The record's length bounds the text, not a terminator.
  Stdcall(309, {Counted(4, 0, WideText(u"1234")), 10, out});
  EXPECT_EQ(guest::Read32(out), 12u);
  EXPECT_EQ(Stdcall(309, {Counted(4, 0, WideText(u"12")), 7, out}), kInvalidParameter);
}

TEST_F(RtlIntegers, IntegerToChar) {
  struct Case {
    uint32_t value, base, room;
    uint32_t status;
    // Rows with a zero byte pass an explicit length, because a plain literal would end at that
    // byte.
    std::string written;  // the bytes after the call, of a buffer of "#####"
  } cases[] = {
      {255, 16, 5, 0, std::string("FF\0##", 5)},
      {0, 0, 5, 0, std::string("0\0###", 5)},
      {5, 2, 5, 0, std::string("101\0#", 5)},
      {100, 10, 2, 0x80000005, "#####"},
      {100, 10, 3, 0, "100##"},
      {7, 1, 5, kInvalidParameter, "#####"},
      {7, 17, 5, kInvalidParameter, "#####"},
      {0xFFFFFFFF, 10, 0xFFFFFFFF, 0x80000005, "#####"},  // a negative room
  };
  // The terminator is written only when it fits: 100 with room for 3 succeeds without one, and
  // with room for 2 it fails and leaves the buffer untouched.
  for (const Case& c : cases) {
    const uint32_t buffer = Text("#####");
    EXPECT_EQ(Stdcall(292, {c.value, c.base, c.room, buffer}), c.status) << c.value;
    EXPECT_EQ(Bytes(buffer, 5), c.written) << c.value << " base " << c.base;
  }
}

TEST_F(RtlIntegers, IntegerToUnicodeString) {
  const uint32_t buffer = WideText(u"#####");
  // The maximum is 8 bytes, room for four wide characters.
  const uint32_t d = Counted(0, 8, buffer);
  EXPECT_EQ(Stdcall(293, {4096, 16, d}), 0u);
  EXPECT_EQ(Length(d), 8u);
  EXPECT_EQ(Wide(buffer, 5), u"1000#");  // no room for the terminator
  // Five digits need 10 bytes, so the call is refused.
  EXPECT_EQ(Stdcall(293, {12345, 10, d}), 0xC0000023u);
  EXPECT_EQ(Stdcall(293, {12, 0, d}), 0u);
  // The new text overwrites two digits of "1000" and puts its terminator on the third. The last
  // zero digit remains, written as \x30 because a 0 right after \0 would be read as part of that
  // escape.
  EXPECT_EQ(Wide(buffer, 4), std::u16string(u"12\0\x30", 4));
  EXPECT_EQ(Stdcall(293, {12, 20, d}), kInvalidParameter);
}

TEST_F(RtlIntegers, SixtyFourBitArithmetic) {
  // 64-bit values are passed as two words, the low one first. The 32-bit factor is signed, as the
  // next case shows.
  Stdcall(281, {0xFFFFFFFF, 0xFFFFFFFF, 3});  // -1 * 3
  EXPECT_EQ(Result64(), static_cast<uint64_t>(-3));
  Stdcall(281, {0x80000000, 0x1, 0xFFFFFFFE});  // 0x180000000 * -2
  EXPECT_EQ(Result64(), static_cast<uint64_t>(-0x300000000ll));

  const uint32_t r = Alloc(4);
  // The dividend is 0x100000005, or 4294967301: half of it is 2147483650, with 1 left over.
  Stdcall(282, {5, 1, 2, r});
  EXPECT_EQ(Result64(), (1ull << 31) + 2);
  EXPECT_EQ(guest::Read32(r), 1u);
  guest::Write32(r, 9);
  // Division by zero gives zero for both results, and the 9 stored before shows that the remainder
  // is really written.
  Stdcall(282, {5, 1, 0, r});
  EXPECT_EQ(Result64(), 0u);
  EXPECT_EQ(guest::Read32(r), 0u);
  // A null remainder address is accepted, and only the quotient comes back.
  Stdcall(282, {100, 0, 7, 0});
  EXPECT_EQ(Result64(), 14u);

  // This constant is four fifths of 2^64, rounded up. The upper half of the product, shifted right
  // by 3, is then a tenth: 12345 gives 9876, and 9876 / 8 gives 1234.
  const uint32_t lo = 0xCCCCCCCD, hi = 0xCCCCCCCC;
  Stdcall(283, {12345, 0, lo, hi, 3});
  EXPECT_EQ(Result64(), 1234u);
  // The sign is handled apart from the magnitude: 10 gives 8, then 1, and the result is negated.
  Stdcall(283, {static_cast<uint32_t>(-10), 0xFFFFFFFF, lo, hi, 3});
  EXPECT_EQ(static_cast<int64_t>(Result64()), -1);
  Stdcall(283, {0, 0x80000000, 0, 0x80000000, 0x40});  // shift 64 counts as 0
  EXPECT_EQ(Result64(), 0xC000000000000000ull);        // -(2^63 / 2)

  Stdcall(307, {}, {.ecx = 0x11223344});
  EXPECT_EQ(ctx().eax, 0x44332211u);
  // Only the low 16 bits are swapped, and the upper half of the argument does not reach the
  // result.
  Stdcall(318, {}, {.ecx = 0xAABB1122});
  EXPECT_EQ(ctx().eax, 0x2211u);
}

TEST_F(RtlIntegers, StatusToDosError) {
  // Pairs of a status and the error expected for it. 317 answers for codes such as 0xC0001234,
  // whereas the non-zero status 1 still maps to 0.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 0},          {0x102, 1460},     {0xC0000034, 2},  {0xC000009D, 1167}, {0x40000000, 317},
      {0x00000001, 0}, {0xC0001234, 317}, {0x80000006, 18},
  };
  for (auto [status, error] : cases) EXPECT_EQ(Stdcall(301, {status}), error) << std::hex << status;
}

TEST_F(RtlIntegers, BlockMemory) {
  const uint32_t a = Text("abcdefgh");
  Stdcall(284, {a + 1, 3, 0x17A});  // only the low byte fills
  EXPECT_EQ(Bytes(a, 8), "azzzefgh");
  // The move must act as if the source were copied first. Copying forward byte by byte would read
  // bytes already overwritten and give "azazazah".
  Stdcall(298, {a + 2, a, 5});  // overlapping move
  EXPECT_EQ(Bytes(a, 8), "azazzzeh");
  Stdcall(320, {a + 6, 2});
  EXPECT_EQ(Bytes(a, 8), std::string("azazzz\0\0", 8));
  // The result is the number of equal leading bytes, so a full match returns the length itself.
  EXPECT_EQ(Stdcall(268, {a, Text("azaq"), 4}), 3u);
  EXPECT_EQ(Stdcall(268, {a, a, 8}), 8u);

  const uint32_t words = Alloc(16);
  guest::Fill(words, 0xEE, 16);
  // The length is rounded down to whole words: 11 bytes fill two words.
  Stdcall(285, {words, 11, 0x01020304});
  EXPECT_EQ(guest::Read32(words + 4), 0x01020304u);
  EXPECT_EQ(guest::Read32(words), 0x01020304u);
  EXPECT_EQ(guest::Read32(words + 8), 0xEEEEEEEEu);  // the last three bytes stay
  EXPECT_EQ(Stdcall(269, {words, 3, 0x01020304}), 0u);
  // Fifteen bytes hold three whole words, and the third is still 0xEE bytes, so the match ends at
  // 8. With length 3 there is no whole word to compare and the result is 0.
  EXPECT_EQ(Stdcall(269, {words, 15, 0x01020304}), 8u);
  EXPECT_EQ(Stdcall(269, {words, 11, 0x01020304}), 8u);
  EXPECT_EQ(Stdcall(269, {words, 7, 0x01020304}), 4u);
}

TEST_F(RtlIntegers, InterlockedWords) {
  const uint32_t w = Alloc(4);
  guest::Write32(w, 5);
  // Increment and decrement return the new value, while the exchange and the addition below return
  // the old one.
  EXPECT_EQ(Stdcall(53, {}, {.ecx = w}), 6u);
  EXPECT_EQ(Stdcall(52, {}, {.ecx = w}), 5u);
  EXPECT_EQ(Stdcall(54, {}, {.ecx = w, .edx = 9}), 5u);
  EXPECT_EQ(Stdcall(55, {}, {.ecx = w, .edx = 0xFFFFFFFF}), 9u);
  EXPECT_EQ(guest::Read32(w), 8u);
  // The comparand is passed on the stack, the address and the new value in registers. The old
  // value comes back either way, so the caller learns of a match by comparing it with the
  // comparand.
  EXPECT_EQ(Stdcall(51, {7}, {.ecx = w, .edx = 100}), 8u);  // no match
  EXPECT_EQ(guest::Read32(w), 8u);
  EXPECT_EQ(Stdcall(51, {8}, {.ecx = w, .edx = 100}), 8u);
  EXPECT_EQ(guest::Read32(w), 100u);
}

TEST_F(RtlIntegers, SListDepthAndSequence) {
  const uint32_t header = Alloc(8), a = Alloc(4), b = Alloc(4);
  // The first word of the header points to the top entry; a 16-bit depth and a 16-bit sequence
  // follow it.
  auto depth = [&] { return guest::Read16(header + 4); };
  auto sequence = [&] { return guest::Read16(header + 6); };
  EXPECT_EQ(Stdcall(58, {}, {.ecx = header, .edx = a}), 0u);
  EXPECT_EQ(depth(), 1);
  EXPECT_EQ(sequence(), 1);
  // A push returns the entry that was on top before, or 0 for an empty list.
  EXPECT_EQ(Stdcall(58, {}, {.ecx = header, .edx = b}), a);
  EXPECT_EQ(depth(), 2);
  EXPECT_EQ(sequence(), 2);
  EXPECT_EQ(Stdcall(57, {}, {.ecx = header}), b);
  EXPECT_EQ(depth(), 1);
  // A pop lowers the depth but raises the sequence, just as a push does.
  EXPECT_EQ(sequence(), 3);
  EXPECT_EQ(Stdcall(57, {}, {.ecx = header}), a);
  EXPECT_EQ(depth(), 0);
  EXPECT_EQ(sequence(), 4);
  // Popping an empty list changes neither counter.
  EXPECT_EQ(Stdcall(57, {}, {.ecx = header}), 0u);
  EXPECT_EQ(depth(), 0);
  EXPECT_EQ(sequence(), 4);

  Stdcall(58, {}, {.ecx = header, .edx = a});
  Stdcall(58, {}, {.ecx = header, .edx = b});
  EXPECT_EQ(Stdcall(56, {}, {.ecx = header}), b);
  EXPECT_EQ(guest::Read32(header), 0u);
  EXPECT_EQ(depth(), 0);
  // Two pushes take the sequence from 4 to 6, so the flush itself does not count.
  EXPECT_EQ(sequence(), 6);
  EXPECT_EQ(guest::Read32(b), a);  // the flushed chain stays linked
}

}  // namespace
}  // namespace shell_rtl
