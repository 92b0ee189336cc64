/*
 * Writes a format string and packed arguments into guest memory, calls kernel::FormatGuest on
 * their addresses and compares the returned string. Slots collects the argument bytes, Format
 * places them beside the format string for one call, and Text stores the strings that %s slots
 * point to. Text has to run first, since its address goes into the slots. Format reuses the same
 * two places on every call, while texts lie above them and stay in place for the whole test.
 */
#include "runtime/kernel/rtl/format_guest.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/guest_test.h"

namespace {

// Guest-side arguments: 32-bit slots and doubles packed as a cdecl caller
// would push them.
struct Slots {
  std::vector<uint8_t> bytes;
  Slots& u32(uint32_t v) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(&bytes[at], &v, 4);
    return *this;
  }
  Slots& f64(double v) {
    // The offset may be a multiple of 4 but not of 8: after one u32 a double starts at byte 4. No
    // padding is inserted, and memcpy copes with the odd alignment.
    const size_t at = bytes.size();
    bytes.resize(at + 8);
    std::memcpy(&bytes[at], &v, 8);
    return *this;
  }
};

class FormatGuestTest : public harness::GuestTest {
 protected:
  std::string Format(const std::string& format, const Slots& slots, bool trim = false) {
    // The format string has 0x1000 bytes before the arguments begin, and the arguments have as
    // many before the first text.
    const uint32_t fmt = Scratch();
    const uint32_t args = Scratch() + 0x1000;
    WriteString(fmt, format);
    if (!slots.bytes.empty()) guest::WriteBytes(args, slots.bytes.data(), slots.bytes.size());
    return kernel::FormatGuest(fmt, args, trim);
  }
  uint32_t Text(const std::string& text) {
    const uint32_t at = Scratch() + 0x2000 + static_cast<uint32_t>(next_text_);
    // The extra byte keeps the terminator: after "hello" the next text starts 6 bytes further on.
    next_text_ += text.size() + 1;
    WriteString(at, text);
    return at;
  }

 private:
  size_t next_text_ = 0;
};

TEST_F(FormatGuestTest, IntegerConversions) {
  struct Case {
    const char* format;
    uint32_t value;
    std::string expected;
  } cases[] = {
      {"%5d", 42, "   42"},
      {"%-4x|", 255, "ff  |"},
      {"%p", 0x1234, "1234"},
      {"%ld", 0xFFFFFFFEu, "-2"},
      {"%lu", 0xFFFFFFFEu, "4294967294"},
      {"%hd", 0x12345, "74565"},  // h is dropped: the whole slot is printed
      {"%08X", 0xBEEF, "0000BEEF"},
      {"%o", 8, "10"},
      {"%c", 'A', "A"},
      {"%I64x", 0xAB, std::string(62, ' ') + "ab"},  // I64 leaves a width of 64
      {"%#x", 16, "0x10"},
      {"%+i", 7, "+7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.format, Slots().u32(c.value)), c.expected) << c.format;
  }
}

TEST_F(FormatGuestTest, TextsPercentAndUnfinishedSpecifications) {
  const uint32_t hello = Text("hello");
  EXPECT_EQ(Format("[%s]", Slots().u32(hello)), "[hello]");
  // Width, the left flag and precision apply to texts; a text of no address
  // is empty, padded all the same.
  struct Case {
    const char* format;
    uint32_t text;
    const char* expected;
  };
  // Precision cuts before width pads: "%-6.2s" takes "he" and adds four spaces. Width alone is a
  // minimum, so "%3s" still prints all five letters.
  const Case cases[] = {
      {"[%10s]", hello, "[     hello]"}, {"[%-7s]", hello, "[hello  ]"}, {"[%.3s]", hello, "[hel]"},
      {"[%-6.2s]", hello, "[he    ]"},   {"[%3s]", hello, "[hello]"},    {"[%4s]", 0, "[    ]"},
      {"[%ls]", hello, "[hello]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.format, Slots().u32(c.text)), c.expected) << c.format;
  EXPECT_EQ(Format("[%600s]", Slots().u32(hello)).size(), 2u + 511u);  // the piece buffer's cut
  EXPECT_EQ(Format("[%s]", Slots().u32(0)), "[]");
  // A width before a percent sign is ignored and no slot is read.
  EXPECT_EQ(Format("%5%", Slots()), "%");
  EXPECT_EQ(Format("100%", Slots()), "100");
  // A specification that the end of the format interrupts prints nothing, flags included.
  EXPECT_EQ(Format("ab%-08l", Slots().u32(1)), "ab");
  const uint32_t long_text = Text(std::string(300, 'z'));
  // Without a precision a text is cut at 256 characters, well below the 511 that padding can
  // reach.
  EXPECT_EQ(Format("%s", Slots().u32(long_text)), std::string(256, 'z'));
}

TEST_F(FormatGuestTest, DoublesTakeTwoSlots) {
  // The double fills bytes 0 to 7, so %d must read at byte 8 to find the 9.
  EXPECT_EQ(Format("%.3f %d", Slots().f64(1.5).u32(9)), "1.500 9");
  EXPECT_EQ(Format("%g|%e", Slots().f64(0.25).f64(1000.0)), "0.25|1.000000e+03");
  EXPECT_EQ(Format("%8.2f", Slots().f64(-3.14159)), "   -3.14");
}

TEST_F(FormatGuestTest, SizeLettersBeforeFloatingConversionsAreDropped) {
  EXPECT_EQ(Format("%lf", Slots().f64(2.5)), "2.500000");
  EXPECT_EQ(Format("%llf", Slots().f64(2.5)), "2.500000");
  EXPECT_EQ(Format("%hf", Slots().f64(2.5)), "2.500000");
  // The 64 left over from I64 pads integers but not doubles here. The 3 printed after the bar
  // shows that both slots of the double were consumed.
  EXPECT_EQ(Format("%I64.1f|%d", Slots().f64(2.5).u32(3)), "2.5|3");
}

TEST_F(FormatGuestTest, UnknownConversionsAreShownAndStepOverOneSlot) {
  // The slot holding 0x1000 is skipped, so %d finds the 5.
  EXPECT_EQ(Format("%n %d", Slots().u32(0x1000).u32(5)), "%n 5");
  EXPECT_EQ(Format("%*d", Slots().u32(3).u32(4)), "%*d");
  // Upper-case %E counts as unknown although %e is supported, so it steps over one slot and not
  // two.
  EXPECT_EQ(Format("%E|%u", Slots().u32(1).u32(2)), "%E|2");
}

TEST_F(FormatGuestTest, HugeWidthsAreCutAtTheBuffer) {
  EXPECT_EQ(Format("%600d", Slots().u32(1)).size(), 511u);
  EXPECT_EQ(Format("%.600f", Slots().f64(1.0)).size(), 511u);
  // Fields far past the buffer are capped before the host builds them.
  EXPECT_EQ(Format("%.999999999f", Slots().f64(1.0)), "1." + std::string(509, '0'));
  // The number would stand at the far right of the field and falls to the cut. The bar is appended
  // after the piece, so it survives.
  EXPECT_EQ(Format("%5155555555lf|", Slots().f64(2.5)), std::string(511, ' ') + "|");
  // The left flag beats the zero flag: the digit comes first and spaces follow.
  EXPECT_EQ(Format("%-099999d|", Slots().u32(7)), "7" + std::string(510, ' ') + "|");
}

TEST_F(FormatGuestTest, TrimRemovesTrailingLineBreaksOnly) {
  EXPECT_EQ(Format("a\r\nb\r\n\n", Slots(), true), "a\r\nb");
  EXPECT_EQ(Format("a\r\n", Slots(), false), "a\r\n");
}

}  // namespace
