// Counted strings, characters and comparisons of the run-time library.
#include "tests/shell-rtl/export_test.h"

namespace shell_rtl {
namespace {

constexpr uint32_t kBufferTooSmall = 0xC0000023;

using RtlStrings = ExportTest;

TEST_F(RtlStrings, InitAnsiAndUnicodeStrings) {
  // The record starts with 9 in all three fields, so a field the call fails to set would show.
  const uint32_t d = Counted(9, 9, 9);
  const uint32_t abc = Text("abc");
  Stdcall(289, {d, abc});
  EXPECT_EQ(Length(d), 3u);
  // The maximum includes the terminator, one byte here and two for the wide string below.
  EXPECT_EQ(Maximum(d), 4u);
  EXPECT_EQ(Buffer(d), abc);
  Stdcall(289, {d, 0});
  // The OR is zero only if all three fields are.
  EXPECT_EQ(Length(d) | Maximum(d) | Buffer(d), 0u);

  const uint32_t w = WideText(u"hi!");
  Stdcall(290, {d, w});
  EXPECT_EQ(Length(d), 6u);
  EXPECT_EQ(Maximum(d), 8u);
  EXPECT_EQ(Buffer(d), w);
}

TEST_F(RtlStrings, CopyStringStopsAtTheDestinationMaximum) {
  const uint32_t s = Counted(6, 7, Text("abcdef"));
  const uint32_t small_buffer = Text("xxxx");
  const uint32_t small = Counted(0, 3, small_buffer);
  // The copy is cut to the 3 bytes that fit, and no error is reported.
  Stdcall(272, {small, s});
  EXPECT_EQ(Length(small), 3u);
  EXPECT_EQ(Bytes(small_buffer, 4), "abcx");  // no terminator

  const uint32_t big_buffer = Text("zzzzzzzzz");
  const uint32_t big = Counted(0, 10, big_buffer);
  Stdcall(317, {big, s});  // RtlUpperString
  EXPECT_EQ(Length(big), 6u);
  // The maximum of 10 leaves room after 6 bytes, so this copy does get a terminator.
  EXPECT_EQ(Bytes(big_buffer, 7), std::string("ABCDEF\0", 7));

  // A null source empties the destination.
  Stdcall(272, {big, 0});
  EXPECT_EQ(Length(big), 0u);
}

TEST_F(RtlStrings, CopyUnicodeStringRoundsToWholeCharacters) {
  const uint32_t s = Counted(6, 8, WideText(u"aBc"));
  const uint32_t buffer = WideText(u"zzzz");
  // An odd maximum of 5 bytes holds two whole characters, so the copy takes 4 bytes and drops the
  // c.
  const uint32_t d = Counted(0, 5, buffer);
  Stdcall(273, {d, s});
  EXPECT_EQ(Length(d), 4u);
  EXPECT_EQ(Wide(buffer, 3), u"aBz");  // 4 + 2 > 5: no terminator

  const uint32_t roomy_buffer = WideText(u"zzzzz");
  const uint32_t roomy = Counted(0, 10, roomy_buffer);
  // The last argument is 0, so the result goes into the caller's buffer, where 6 bytes and a
  // terminator fit in 10.
  EXPECT_EQ(Stdcall(314, {roomy, s, 0}), 0u);  // RtlUpcaseUnicodeString
  EXPECT_EQ(Wide(roomy_buffer, 4), std::u16string(u"ABC\0", 4));
  EXPECT_EQ(Stdcall(276, {roomy, s, 0}), 0u);  // RtlDowncaseUnicodeString
  EXPECT_EQ(Wide(roomy_buffer, 3), u"abc");
}

TEST_F(RtlStrings, CaseMappingStringsCheckRoomOrAllocate) {
  const uint32_t s = Counted(6, 8, WideText(u"a\u00e9c"));
  // Six bytes do not fit in 4. The odd length and the made-up buffer address must survive the
  // refusal.
  const uint32_t tight = Counted(7, 4, 0x1234);
  EXPECT_EQ(Stdcall(314, {tight, s, 0}), kBufferTooSmall);
  EXPECT_EQ(Length(tight), 7u);
  EXPECT_EQ(Buffer(tight), 0x1234u);

  const uint32_t d = Counted(0, 0, 0);
  // With 1 as the last argument the call allocates the buffer itself: 6 bytes of text and 2 for
  // the terminator.
  EXPECT_EQ(Stdcall(314, {d, s, 1}), 0u);
  EXPECT_EQ(Length(d), 6u);
  EXPECT_EQ(Maximum(d), 8u);
  EXPECT_EQ(Buffer(d) % 16, 0u);
  EXPECT_EQ(Wide(Buffer(d), 4), std::u16string(u"A\u00e9C\0", 4));  // only ASCII changes
  Stdcall(287, {d});                                                // RtlFreeUnicodeString
  EXPECT_EQ(Length(d) | Maximum(d) | Buffer(d), 0u);
}

TEST_F(RtlStrings, CreateUnicodeStringCopiesTheTerminator) {
  const uint32_t d = Counted(0, 0, 0);
  // Success is 1 here, not a zero status as in the conversions.
  EXPECT_EQ(Stdcall(274, {d, WideText(u"xyz")}), 1u);
  EXPECT_EQ(Length(d), 6u);
  EXPECT_EQ(Maximum(d), 8u);
  EXPECT_EQ(Wide(Buffer(d), 4), std::u16string(u"xyz\0", 4));
  Stdcall(286, {d});  // RtlFreeAnsiString has the same effect
  EXPECT_EQ(Buffer(d), 0u);
}

TEST_F(RtlStrings, AppendNeedsEnoughRoom) {
  const uint32_t buffer = Text("ab.....");
  const uint32_t d = Counted(2, 5, buffer);
  // The text has 2 of 5 bytes in use, so three more fit exactly. A fourth makes the call fail as a
  // whole, with nothing appended.
  const uint32_t four = Counted(4, 4, Text("cdef"));
  EXPECT_EQ(Stdcall(261, {d, four}), kBufferTooSmall);
  EXPECT_EQ(Length(d), 2u);
  EXPECT_EQ(Bytes(buffer, 7), "ab.....");
  const uint32_t three = Counted(3, 3, Text("cde"));
  EXPECT_EQ(Stdcall(261, {d, three}), 0u);
  EXPECT_EQ(Length(d), 5u);
  EXPECT_EQ(Bytes(buffer, 7), "abcde..");  // no terminator

  const uint32_t wbuffer = WideText(u"a.....");
  const uint32_t w = Counted(2, 8, wbuffer);
  // Appending a null text succeeds and changes nothing.
  EXPECT_EQ(Stdcall(263, {w, 0}), 0u);
  // The new length of 6 plus a terminator fills the 8 bytes exactly.
  EXPECT_EQ(Stdcall(263, {w, WideText(u"bc")}), 0u);
  EXPECT_EQ(Length(w), 6u);
  EXPECT_EQ(Wide(wbuffer, 5), std::u16string(u"abc\0.", 5));
  EXPECT_EQ(Stdcall(263, {w, WideText(u"de")}), kBufferTooSmall);
  // One more character replaces the terminator and uses up the buffer, which is still a success.
  EXPECT_EQ(Stdcall(262, {w, Counted(2, 2, WideText(u"d"))}), 0u);
  EXPECT_EQ(Length(w), 8u);
  EXPECT_EQ(Wide(wbuffer, 5), std::u16string(u"abcd.", 5));
}

TEST_F(RtlStrings, WideningAndNarrowing) {
  const uint32_t ansi = Counted(2, 3, Text("A\xe9"));
  const uint32_t wide = Counted(0, 0, 0);
  EXPECT_EQ(Stdcall(260, {wide, ansi, 1}), 0u);
  EXPECT_EQ(Length(wide), 4u);
  EXPECT_EQ(Maximum(wide), 6u);
  // A byte above 0x7F widens to the character of the same number: 0xE9 becomes U+00E9.
  EXPECT_EQ(Wide(Buffer(wide), 3), std::u16string(u"A\u00e9\0", 3));
  // The widened text needs 6 bytes with its terminator, and the maximum is 3.
  EXPECT_EQ(Stdcall(260, {Counted(0, 3, Alloc(4)), ansi, 0}), kBufferTooSmall);

  // U+263A has no single-byte form, so narrowing puts a question mark in its place.
  const uint32_t smiley = Counted(4, 4, WideText(u"A\u263a"));
  const uint32_t out_buffer = Text("...");
  const uint32_t out = Counted(0, 3, out_buffer);
  EXPECT_EQ(Stdcall(308, {out, smiley, 0}), 0u);
  EXPECT_EQ(Length(out), 2u);
  EXPECT_EQ(Bytes(out_buffer, 3), std::string("A?\0", 3));
  EXPECT_EQ(Stdcall(308, {Counted(0, 1, out_buffer), smiley, 0}), kBufferTooSmall);
  const uint32_t allocated = Counted(0, 0, 0);
  EXPECT_EQ(Stdcall(308, {allocated, smiley, 1}), 0u);
  EXPECT_EQ(Maximum(allocated), 3u);
  EXPECT_EQ(Bytes(Buffer(allocated), 3), std::string("A?\0", 3));
}

TEST_F(RtlStrings, RawConversions) {
  const uint32_t out = Alloc(16);
  const uint32_t written = Alloc(4);
  // The output size is in bytes: 4 bytes hold two wide characters, the z is dropped and no
  // terminator is added.
  Stdcall(299, {out, 4, written, Text("xyz"), 3});  // room for two characters
  EXPECT_EQ(guest::Read32(written), 4u);
  EXPECT_EQ(Wide(out, 3), std::u16string(u"xy\0", 3));

  const uint32_t bytes = Alloc(8);
  // This conversion also raises the letters to upper case. The input length of 6 bytes covers
  // three characters.
  Stdcall(315, {bytes, 8, written, WideText(u"a\u263ab"), 6});
  EXPECT_EQ(guest::Read32(written), 3u);
  EXPECT_EQ(Bytes(bytes, 3), "A?B");
  // The address for the written count may be null. The output stops after 2 bytes, so the B of the
  // call before remains.
  Stdcall(310, {bytes, 2, 0, WideText(u"qrs"), 6});
  EXPECT_EQ(Bytes(bytes, 3), "qrB");

  // These two give sizes without converting: 7 bytes widen to 14, and 7 bytes of wide text hold 3
  // whole characters.
  Stdcall(300, {written, 0, 7});
  EXPECT_EQ(guest::Read32(written), 14u);
  Stdcall(311, {written, 0, 7});
  EXPECT_EQ(guest::Read32(written), 3u);
}

TEST_F(RtlStrings, Comparisons) {
  // The records have a maximum of 0 because the comparisons go by length and buffer.
  auto ansi = [&](const std::string& s) {
    return Counted(static_cast<uint32_t>(s.size()), 0, Text(s));
  };
  auto wide = [&](const std::u16string& s) {
    return Counted(2 * static_cast<uint32_t>(s.size()), 0, WideText(s));
  };
  // The result is the difference of the first unequal characters: with case ignored, C minus D is
  // -1.
  EXPECT_EQ(static_cast<int32_t>(Stdcall(270, {ansi("abc"), ansi("ABD"), 1})), -1);
  EXPECT_EQ(static_cast<int32_t>(Stdcall(270, {ansi("abc"), ansi("ABD"), 0})), 'a' - 'A');
  // If one text begins with the other, the difference of the lengths decides: 2 - 3.
  EXPECT_EQ(static_cast<int32_t>(Stdcall(270, {ansi("ab"), ansi("abc"), 0})), -1);
  // Bytes compare as unsigned values, 255 - 97 = 158; as a signed char 0xFF would give a negative
  // result.
  EXPECT_EQ(static_cast<int32_t>(Stdcall(270, {ansi("\xff"), ansi("a"), 0})), 0xff - 'a');
  EXPECT_EQ(Stdcall(279, {ansi("Hello"), ansi("hELLO"), 1}), 1u);
  EXPECT_EQ(Stdcall(279, {ansi("Hello"), ansi("hELLO"), 0}), 0u);
  EXPECT_EQ(Stdcall(280, {wide(u"Ab"), wide(u"aB"), 1}), 1u);
  EXPECT_EQ(Stdcall(280, {wide(u"Ab"), wide(u"aB"), 0}), 0u);
  // Ignoring case folds to upper case, which is why 'A' and not 'a' is subtracted.
  EXPECT_EQ(static_cast<int32_t>(Stdcall(271, {wide(u"\u263a"), wide(u"a"), 1})), 0x263a - 'A');
  // Wide lengths are compared in characters: 3 - 1 = 2, not the 4 bytes between them.
  EXPECT_EQ(static_cast<int32_t>(Stdcall(271, {wide(u"abc"), wide(u"a"), 0})), 2);
}

TEST_F(RtlStrings, Characters) {
  EXPECT_EQ(Stdcall(296, {'Q'}), uint32_t{'q'});
  // Letters outside ASCII keep their value in both directions.
  EXPECT_EQ(Stdcall(296, {0xC9}), 0xC9u);
  EXPECT_EQ(Stdcall(316, {0x161}), uint32_t{'A'});  // only the low byte counts
  EXPECT_EQ(Stdcall(313, {'z'}), uint32_t{'Z'});
  EXPECT_EQ(Stdcall(313, {0xE9}), 0xE9u);
  EXPECT_EQ(Stdcall(275, {'M'}), uint32_t{'m'});
}

}  // namespace
}  // namespace shell_rtl
