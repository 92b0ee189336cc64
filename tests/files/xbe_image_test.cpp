/*
 * Builds executable images in memory, parses them with xbe::Image and checks the decoded fields or
 * the exact refusal text. Most tests start from an image made by the fixture builder, which also
 * returns the addresses it chose as the expected values, and overwrite single header fields to
 * reach an edge case. Two helpers run the parser, one expecting success and one a refusal. Damage
 * to the layout is refused with a message, while a bad section name, certificate or TLS address
 * only leaves the matching fields empty or zero.
 */
#include <gtest/gtest.h>

#include "runtime/kernel/xbe/image.h"
#include "tests/fixtures/xbe_builder.h"

namespace {

using fixtures::BuildXbe;
using fixtures::Bytes;
using fixtures::Put32;
using fixtures::XbeDamage;
using fixtures::XbeOptions;

// Takes the bytes by value, so a caller's array survives the move into the parser and can be
// changed and parsed again. A failed parse is recorded with its error text, but the image is still
// returned and the test goes on.
xbe::Image MustParse(Bytes bytes) {
  xbe::Image image;
  std::string error;
  EXPECT_TRUE(image.Parse(std::move(bytes), error)) << error;
  return image;
}

// Returns the error text so that the caller can compare it whole; the parse is expected to fail.
std::string Refusal(Bytes bytes) {
  xbe::Image image;
  std::string error;
  EXPECT_FALSE(image.Parse(std::move(bytes), error));
  return error;
}

TEST(XbeImage, ParsesSectionsLibrariesCertificateAndSizes) {
  XbeOptions options;
  options.title_id = 0x4D530077;
  options.entry_offset = 0x10;
  options.stack_size = 0x20000;
  options.init_flags = 5;
  // XPP has 0x100 bytes in the file but 0x3000 in memory, and its third value is 0, so it isn't
  // marked for preloading. The parser must keep both sizes apart and not take one for the other.
  options.sections = {{".text", Bytes(0x1800, 0x90)},
                      {"XPP", Bytes(0x100, 1), 0, 0x3000},
                      {".data", Bytes(0x20, 2)}};
  options.libraries = {{"XAPILIB", 1, 0, 5849, 0x4000}, {"D3D8", 1, 0, 5849}};
  options.kernel_imports = {156, 190};
  const fixtures::Xbe xbe = BuildXbe(options);
  const xbe::Image image = MustParse(xbe.bytes);

  EXPECT_EQ(image.bytes, xbe.bytes);
  EXPECT_EQ(image.base, 0x10000u);
  EXPECT_EQ(image.header_size, xbe.header_size);
  EXPECT_EQ(image.image_size, xbe.image_size);
  // The entry is stored scrambled in the header; what is compared is the decoded address, 0x10
  // into the first section.
  EXPECT_EQ(image.entry, xbe.section_addresses[0] + 0x10);
  EXPECT_EQ(image.kernel_thunk, xbe.kernel_thunk);
  EXPECT_FALSE(image.debug);
  EXPECT_EQ(image.certificate_address, xbe.certificate);
  EXPECT_EQ(image.title_id, 0x4D530077u);
  EXPECT_EQ(image.stack_size, 0x20000u);
  EXPECT_EQ(image.heap_reserve, options.heap_reserve);
  EXPECT_EQ(image.heap_commit, options.heap_commit);
  EXPECT_EQ(image.init_flags, 5u);
  EXPECT_EQ(image.tls_address, 0u);

  ASSERT_EQ(image.sections.size(), 4u);  // and the builder's .rdata
  const char* names[] = {".text", "XPP", ".data", ".rdata"};
  for (size_t i = 0; i < 4; ++i) {
    const xbe::Section& s = image.sections[i];
    EXPECT_EQ(s.name, names[i]);
    EXPECT_EQ(s.virtual_address, xbe.section_addresses[i]);
    EXPECT_EQ(s.raw_address, xbe.raw_addresses[i]);
  }
  EXPECT_TRUE(image.sections[0].preload());
  EXPECT_FALSE(image.sections[1].preload());
  EXPECT_EQ(image.sections[1].virtual_size, 0x3000u);
  EXPECT_EQ(image.sections[1].raw_size, 0x100u);

  ASSERT_EQ(image.libraries.size(), 2u);
  EXPECT_EQ(image.libraries[0].name, "XAPILIB");
  EXPECT_EQ(image.libraries[0].build, 5849);
  EXPECT_EQ(image.libraries[0].flags, 0x4000);
  EXPECT_EQ(image.libraries[1].name, "D3D8");
}

TEST(XbeImage, DebugScrambledFieldsDecodeWithTheDebugPair) {
  XbeOptions options;
  options.debug = true;
  options.kernel_imports = {1};
  const fixtures::Xbe xbe = BuildXbe(options);
  // The parser isn't told which kind of image it gets. It has to find the key pair that fits and
  // set the debug flag from that.
  const xbe::Image image = MustParse(xbe.bytes);
  EXPECT_TRUE(image.debug);
  EXPECT_EQ(image.entry, xbe.entry);
  EXPECT_EQ(image.kernel_thunk, xbe.kernel_thunk);
}

// A bare 384-byte header, scrambled by hand with the format's published keys.
TEST(XbeImage, BareHeaderDecodesWithThePublishedKeys) {
  struct Case {
    uint32_t entry_key, thunk_key;
    bool debug;
  };
  // The image covers 0x10000 to 0x12000, and both decoded addresses lie inside; the thunk at
  // 0x11FFC is the last 4-byte word. Undone with the first case's key, the second case's entry
  // would be 0x3C78CBE0, far outside, and that is what tells the pairs apart.
  for (const Case& c : {Case{0xA8FC57AB, 0x5B6D40B6, false}, Case{0x94859D4B, 0xEFB1F152, true}}) {
    // Fields not set below stay zero, so the header names no sections and no libraries, and the
    // parser must accept that.
    Bytes b(0x180, 0);
    b[0] = 'X', b[1] = 'B', b[2] = 'E', b[3] = 'H';
    Put32(b, fixtures::kXbeBaseField, 0x10000);
    Put32(b, fixtures::kXbeImageSizeField, 0x2000);
    Put32(b, fixtures::kXbeEntryField, 0x10100 ^ c.entry_key);
    Put32(b, fixtures::kXbeThunkField, 0x11FFC ^ c.thunk_key);
    const xbe::Image image = MustParse(b);
    EXPECT_EQ(image.entry, 0x10100u);
    EXPECT_EQ(image.kernel_thunk, 0x11FFCu);
    EXPECT_EQ(image.debug, c.debug);
    EXPECT_TRUE(image.sections.empty());
    EXPECT_TRUE(image.libraries.empty());
    EXPECT_EQ(image.title_id, 0u);  // the certificate address 0 lies below base
  }
}

TEST(XbeImage, RefusesDamagedImages) {
  fixtures::XbeOptions options;
  // One library is included so that the image has a library table for the damage to move.
  options.libraries = {{"XAPILIB"}};
  const fixtures::Xbe xbe = BuildXbe(options);
  struct Case {
    XbeDamage damage;
    const char* error;
  } cases[] = {
      {XbeDamage::kTooShort, "not an XBE"},
      {XbeDamage::kMagic, "not an XBE"},
      {XbeDamage::kUnknownKey, "entry point key not recognised"},
      // The retail entry alone is valid; the pair must decode together.
      {XbeDamage::kThunkOutside, "entry point key not recognised"},
      {XbeDamage::kSectionTableOutside, "the section table lies outside the file"},
      {XbeDamage::kSectionDataOutside, "section 0 (.text) lies outside the file"},
      {XbeDamage::kSectionOutsideImage, "section 0 (.text) lies outside the image"},
      {XbeDamage::kLibraryTableOutside, "the library table lies outside the file"},
      {XbeDamage::kHeadersOutsideImage, "the headers lie outside the image"},
  };
  for (const Case& c : cases) {
    // The text is compared exactly, so a case that is refused by an earlier check than the
    // intended one fails. The damage number in the output tells which case it was.
    EXPECT_EQ(Refusal(fixtures::Damage(xbe, c.damage)), c.error) << static_cast<int>(c.damage);
  }
}

TEST(XbeImage, ImageRangeMustStayInsideTheAddressSpace) {
  fixtures::Xbe xbe = BuildXbe();
  // A range that wraps round 4 GB in 32 bits would let every address pass.
  Put32(xbe.bytes, fixtures::kXbeImageSizeField, 0xFFFFF000);
  EXPECT_EQ(Refusal(xbe.bytes), "the image lies outside the address space");
}

TEST(XbeImage, SectionNameOutsideTheHeadersIsEmpty) {
  fixtures::Xbe xbe = BuildXbe();
  // Subtracting 0x10000 turns the header's guest address into a file offset, and 20 bytes into the
  // header is the address of the name. It is pointed at the first byte after the headers.
  Put32(xbe.bytes, xbe.section_headers - 0x10000 + 20, 0x10000 + xbe.header_size);
  const xbe::Image image = MustParse(xbe.bytes);
  ASSERT_EQ(image.sections.size(), 1u);
  EXPECT_EQ(image.sections[0].name, "");
  EXPECT_EQ(image.sections[0].virtual_address, xbe.section_addresses[0]);
}

TEST(XbeImage, LibraryRecordsNeedBothCountAndAddress) {
  XbeOptions options;
  // The name fills its field with no terminator, so reading has to stop after eight characters and
  // not run on into the version numbers that follow.
  options.libraries = {{"ABCDEFGH", 1, 2, 3, 4}};  // eight characters, no NUL
  fixtures::Xbe xbe = BuildXbe(options);
  const xbe::Image whole = MustParse(xbe.bytes);
  ASSERT_EQ(whole.libraries.size(), 1u);
  EXPECT_EQ(whole.libraries[0].name, "ABCDEFGH");
  EXPECT_EQ(whole.libraries[0].minor, 2);

  // Each half is zeroed in a copy of its own, so each alone is shown to mean "no libraries"
  // without failing the parse.
  Bytes no_count = xbe.bytes;
  Put32(no_count, fixtures::kXbeLibraryCountField, 0);
  EXPECT_TRUE(MustParse(no_count).libraries.empty());
  Bytes no_address = xbe.bytes;
  Put32(no_address, fixtures::kXbeLibrariesField, 0);
  EXPECT_TRUE(MustParse(no_address).libraries.empty());
}

TEST(XbeImage, TlsDirectoryIsFoundThroughItsSection) {
  XbeOptions options;
  // Six values in the order of the directory's fields. The address in the header has to be turned
  // into a file position by way of the section that holds it.
  options.tls_directory = {{0x12000, 0x12010, 0x12020, 0x12030, 0x40, 7}};
  const fixtures::Xbe xbe = BuildXbe(options);
  const xbe::Image image = MustParse(xbe.bytes);
  EXPECT_EQ(image.tls_address, xbe.tls_address);
  EXPECT_EQ(image.tls.raw_data_start, 0x12000u);
  EXPECT_EQ(image.tls.raw_data_end, 0x12010u);
  EXPECT_EQ(image.tls.index_address, 0x12020u);
  EXPECT_EQ(image.tls.callback_address, 0x12030u);
  EXPECT_EQ(image.tls.zero_fill_size, 0x40u);
  EXPECT_EQ(image.tls.characteristics, 7u);

  // In the headers: read straight from the file.
  Bytes in_headers = xbe.bytes;
  // File offset 0x170 is address 0x10170 at base 0x10000, as headers are mapped without a shift.
  // The words are numbered from 0x100, so the third, index_address, reads 0x102.
  for (uint32_t i = 0; i < 6; ++i) Put32(in_headers, 0x170 + 4 * i, 0x100 + i);
  Put32(in_headers, fixtures::kXbeTlsField, 0x10170);
  EXPECT_EQ(MustParse(in_headers).tls.index_address, 0x102u);

  // Covered by no section: absent, and the image still parses.
  Bytes uncovered = xbe.bytes;
  // Only 8 bytes of the image remain from this address, while the six words need 24.
  Put32(uncovered, fixtures::kXbeTlsField, 0x10000 + xbe.image_size - 8);
  const xbe::Image none = MustParse(uncovered);
  EXPECT_EQ(none.tls.raw_data_start, 0u);
  EXPECT_EQ(none.tls.characteristics, 0u);
}

TEST(XbeImage, CertificateOutsideTheFileGivesTitleZero) {
  fixtures::Xbe xbe = BuildXbe();
  // The title is read as 0 here and in the second case, but the image is still accepted; MustParse
  // would report a refusal.
  Put32(xbe.bytes, fixtures::kXbeCertificateField, 0x8000);  // below base
  EXPECT_EQ(MustParse(xbe.bytes).title_id, 0u);
  Put32(xbe.bytes, fixtures::kXbeCertificateField,
        0x10000 + static_cast<uint32_t>(xbe.bytes.size()) - 8);  // straddles the end
  EXPECT_EQ(MustParse(xbe.bytes).title_id, 0u);
}

// The first image has two sections and the second one. Sections added to the old list without
// clearing it would give three.
TEST(XbeImage, ParsingAgainForgetsTheEarlierImage) {
  XbeOptions two;
  two.sections.push_back({".data", Bytes(4, 0)});
  xbe::Image image = MustParse(BuildXbe(two).bytes);
  std::string error;
  ASSERT_TRUE(image.Parse(BuildXbe().bytes, error));
  EXPECT_EQ(image.sections.size(), 1u);
}

}  // namespace
