// Non-volatile settings, video encoder, file-cache and crypto exports.
#include "runtime/app/settings/settings.h"
#include "runtime/kernel/firmware/cache_size.h"
#include "tests/shell-rtl/export_test.h"

namespace shell_rtl {
namespace {

class FirmwareExports : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // Settings are process-wide, so they go back to defaults before each test; otherwise a
    // language or size set by one test would reach the next.
    app::Get() = app::Settings{};
    type_ = Alloc(4);
    result_ = Alloc(4);
    cache_pages_ = kernel::g_cache_pages;
  }
  // The guest's cache size lives for the process: put back what the test
  // found, so that every test sees the size the program starts with.
  void TearDown() override { kernel::g_cache_pages = cache_pages_; }
  // Hides the base class's Wide, which reads 16-bit text, so that helper needs qualifying here.
  void Wide(bool wide) {
    app::Get().width = wide ? 1920 : 1024;
    app::Get().height = wide ? 1080 : 768;
  }
  // The marker values make sure that a type or size read afterwards came from this call and not
  // from an earlier one.
  uint32_t Query(uint32_t index, uint32_t buffer, uint32_t length) {
    guest::Write32(type_, 0xEEEE);
    guest::Write32(result_, 0xEEEE);
    return Stdcall(24, {index, type_, buffer, length, result_});
  }
  static std::string Hex(uint32_t address, uint32_t n) {
    std::string out;
    // Two hex digits and the terminator that snprintf writes.
    char digits[3];
    for (uint32_t i = 0; i < n; ++i) {
      std::snprintf(digits, sizeof digits, "%02x", guest::Read8(address + i));
      out += digits;
    }
    return out;
  }

  uint32_t type_ = 0, result_ = 0, cache_pages_ = 0;
};

TEST_F(FirmwareExports, QuerySingleSettings) {
  const uint32_t value = Alloc(4);
  app::Get().language = 3;
  EXPECT_EQ(Query(7, value, 4), 0u);
  EXPECT_EQ(guest::Read32(value), 3u);
  EXPECT_EQ(guest::Read32(type_), 4u);
  EXPECT_EQ(guest::Read32(result_), 4u);

  Wide(true);
  Query(8, value, 4);
  // The wide mode differs from the 1024x768 one by the single bit 0x00010000.
  EXPECT_EQ(guest::Read32(value), 0x00090000u);
  Wide(false);
  Query(8, value, 4);
  EXPECT_EQ(guest::Read32(value), 0x00080000u);

  // Index 0x55 still succeeds and replaces the marker with 0.
  const std::pair<uint32_t, uint32_t> fixed[] = {
      {9, 0x00010001}, {18, 1}, {0x103, 0x00400100}, {0x104, 1}, {0x55, 0}};
  for (auto [index, expected] : fixed) {
    guest::Write32(value, 0xEEEE);
    EXPECT_EQ(Query(index, value, 4), 0u);
    EXPECT_EQ(guest::Read32(value), expected) << index;
  }
}

TEST_F(FirmwareExports, QueryWithAShortBufferOnlyClearsIt) {
  const uint32_t value = Alloc(4);
  guest::Write32(value, 0xAABBCCDD);
  // Two bytes are too few for this setting, so those two are zeroed and the call still returns 0.
  // Little-endian order makes them the low half of the word. The reported size stays 4, the length
  // needed.
  EXPECT_EQ(Query(9, value, 2), 0u);
  EXPECT_EQ(guest::Read32(value), 0xAABB0000u);
  EXPECT_EQ(guest::Read32(type_), 4u);
  EXPECT_EQ(guest::Read32(result_), 4u);
  EXPECT_EQ(Stdcall(24, {9, 0, 0, 0, 0}), 0u);  // every output is optional
}

TEST_F(FirmwareExports, QueryTheWholeBlock) {
  const uint32_t block = Alloc(256);
  guest::Fill(block, 0xEE, 256);
  app::Get().language = 5;
  Wide(true);
  EXPECT_EQ(Query(0xFFFF, block, 256), 0u);
  EXPECT_EQ(guest::Read32(type_), 3u);
  EXPECT_EQ(guest::Read32(result_), 256u);
  // Checks every word, so a stray value at an unlisted offset fails too. Offsets 232, 236 and 240
  // hold what indexes 7, 8 and 9 return singly, and 88 matches index 0x103.
  for (uint32_t at = 0; at < 256; at += 4) {
    uint32_t expected = 0;
    if (at == 44) expected = 1;
    if (at == 88) expected = 0x00400100;
    if (at == 232) expected = 5;
    if (at == 236) expected = 0x00090000;
    if (at == 240) expected = 0x00010001;
    EXPECT_EQ(guest::Read32(block + at), expected) << at;
  }
  guest::Fill(block, 0xEE, 256);
  // A block request that is too short is cleared in the same way: 100 bytes become zero, even
  // offset 44 which would hold 1, and byte 100 onward is untouched.
  Query(0xFFFF, block, 100);
  EXPECT_EQ(guest::Read32(block + 44), 0u);
  EXPECT_EQ(guest::Read32(block + 96), 0u);
  EXPECT_EQ(guest::Read32(block + 100), 0xEEEEEEEEu);
  EXPECT_EQ(guest::Read32(type_), 3u);
  EXPECT_EQ(guest::Read32(result_), 256u);
}

TEST_F(FirmwareExports, SaveIsIgnoredAndCacheSizeIsKept) {
  EXPECT_EQ(Stdcall(29, {7, 4, Alloc(4), 4}), 0u);
  // 16 pages is the starting size. The change to 64 below is undone in TearDown, on which this
  // expectation depends when tests share a process.
  EXPECT_EQ(Stdcall(35), 16u);
  EXPECT_EQ(Stdcall(37, {64}), 0u);
  EXPECT_EQ(Stdcall(35), 64u);
}

TEST_F(FirmwareExports, SavedDataAddress) {
  EXPECT_EQ(Stdcall(1), 0u);
  EXPECT_EQ(Stdcall(4, {0x80123000}), 0u);
  EXPECT_EQ(Stdcall(1), 0x80123000u);
  // Puts the address back to 0, the value that the first check of this test expects to find.
  Stdcall(4, {0});
  EXPECT_EQ(Stdcall(1), 0u);
}

TEST_F(FirmwareExports, TvEncoderOption) {
  const uint32_t out = Alloc(4);
  Wide(true);
  EXPECT_EQ(Stdcall(2, {0xFD000000, 6, 0, out}), 0u);
  EXPECT_EQ(guest::Read32(out), 0x00490104u);
  Wide(false);
  Stdcall(2, {0xFD000000, 6, 0, out});
  EXPECT_EQ(guest::Read32(out), 0x00480104u);
  // out still holds the previous answer, so reading 0 shows that an option other than 6 is written
  // as zero and not skipped.
  Stdcall(2, {0xFD000000, 5, 0, out});
  EXPECT_EQ(guest::Read32(out), 0u);
  EXPECT_EQ(Stdcall(2, {0xFD000000, 6, 0, 0}), 0u);
}

TEST_F(FirmwareExports, ShaOverGuestState) {
  const uint32_t state = Alloc(96), digest = Alloc(20);
  EXPECT_EQ(Stdcall(335, {state}), 0u);
  EXPECT_EQ(Stdcall(336, {state, Text("a"), 1}), 0u);
  // Hashing "a" and then "bc" must give the SHA-1 of "abc", so the guest's state block has to
  // carry the partial input between calls.
  EXPECT_EQ(Stdcall(336, {state, Text("bc"), 2}), 0u);
  EXPECT_EQ(Stdcall(337, {state, digest}), 0u);
  EXPECT_EQ(Hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(FirmwareExports, HmacTakesTwoPieces) {
  const uint32_t key = Alloc(20), mac = Alloc(20);
  guest::Fill(key, 0x0b, 20);
  EXPECT_EQ(Stdcall(340, {key, 20, Text("Hi "), 3, Text("There"), 5, mac}), 0u);
  EXPECT_EQ(Hex(mac, 20), "b617318655057264e28bc0b6fb378c8ef146be00");
  // An empty first piece with a null address is accepted, and where the message is split does not
  // change the MAC.
  EXPECT_EQ(Stdcall(340, {key, 20, 0, 0, Text("Hi There"), 8, mac}), 0u);
  EXPECT_EQ(Hex(mac, 20), "b617318655057264e28bc0b6fb378c8ef146be00");
}

TEST_F(FirmwareExports, Rc4InPlace) {
  const uint32_t state = Alloc(258);
  const uint32_t data = Text("Plaintext");
  EXPECT_EQ(Stdcall(338, {state, 3, Text("Key")}), 0u);
  EXPECT_EQ(Stdcall(339, {state, 4, data}), 0u);
  EXPECT_EQ(Stdcall(339, {state, 5, data + 4}), 0u);  // one stream across calls
  EXPECT_EQ(Hex(data, 9), "bbf316e8d940af0ad3");
  // Setting the key again restarts the stream. RC4 XORs data with its key stream, so a second pass
  // from the start restores the text.
  Stdcall(338, {state, 3, Text("Key")});
  Stdcall(339, {state, 9, data});
  EXPECT_EQ(Bytes(data, 9), "Plaintext");
}

}  // namespace
}  // namespace shell_rtl
