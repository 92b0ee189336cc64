/*
 * Checks SHA-1, HMAC-SHA-1 and RC4 against known hex results, and checks that cutting the input
 * into pieces changes nothing. Small helpers run one whole sequence, init, update and final or key
 * and crypt, over a raw state buffer on the stack, and return hex so that a failure prints
 * readable values. Tests that depend on where the state keeps its fields, or on calls continuing
 * one another, use the crypto functions directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/kernel/crypto/hmac.h"
#include "runtime/kernel/crypto/rc4.h"
#include "runtime/kernel/crypto/sha1.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Of(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

// Feeds the data in pieces whose sizes are taken from the list in turn, starting over when it runs
// out; without a list it goes in whole. Sizes 1, 63, 64, 65, 200 over 1000 bytes make two full
// rounds (786 bytes), then 1, 63, 64, 65 and a last piece cut to 21. A list of zeros alone would
// never end. Empty data reaches ShaFinal with no update at all.
std::string Sha(const Bytes& data, const std::vector<size_t>& pieces = {}) {
  unsigned char state[crypto::kShaStateSize];
  crypto::ShaInit(state);
  size_t at = 0;
  for (size_t i = 0; at < data.size(); ++i) {
    const size_t n =
        pieces.empty() ? data.size() : std::min(pieces[i % pieces.size()], data.size() - at);
    crypto::ShaUpdate(state, data.data() + at, n);
    // An update of no bytes must leave the state alone, whether a partial block is pending or not.
    crypto::ShaUpdate(state, data.data() + at, 0);
    at += n;
  }
  unsigned char digest[crypto::kShaDigestSize];
  crypto::ShaFinal(state, digest);
  return Hex(digest, sizeof digest);
}

std::string Hmac(const Bytes& key, const Bytes& data1, const Bytes* data2 = nullptr) {
  unsigned char mac[crypto::kShaDigestSize];
  crypto::Hmac(key.data(), key.size(), data1.data(), data1.size(), data2 ? data2->data() : nullptr,
               data2 ? data2->size() : 0, mac);
  return Hex(mac, sizeof mac);
}

TEST(Sha1, PublishedDigests) {
  EXPECT_EQ(Sha({}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha(Of("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // 56 bytes leave no room in the 64-byte block for the padding byte and the 8-byte length, so the
  // final step has to hash a second block.
  EXPECT_EQ(Sha(Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Sha(Bytes(1000000, 'a'), {4096}), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, PiecesGiveTheOneShotDigest) {
  Bytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
  const std::string whole = Sha(data);
  // One byte at a time, then one less than a block, exactly a block and one more: the sizes at
  // which buffering of a partial block can slip.
  for (size_t piece : {1, 63, 64, 65}) EXPECT_EQ(Sha(data, {piece}), whole) << piece;
  EXPECT_EQ(Sha(data, {1, 63, 64, 65, 200}), whole);
}

// The hash exports keep this state in guest memory; its layout is fixed.
TEST(Sha1, StateLayout) {
  unsigned char state[crypto::kShaStateSize];
  // Filled with a nonzero byte first, so the zeros checked below must have been written by
  // ShaInit.
  std::memset(state, 0xEE, sizeof state);
  crypto::ShaInit(state);
  uint32_t h0, unused;
  uint64_t count;
  std::memcpy(&h0, state, 4);
  std::memcpy(&unused, state + 20, 4);
  std::memcpy(&count, state + 24, 8);
  EXPECT_EQ(h0, 0x67452301u);
  EXPECT_EQ(unused, 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(state[95], 0);

  Bytes data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
  crypto::ShaUpdate(state, data.data(), data.size());
  std::memcpy(&count, state + 24, 8);
  EXPECT_EQ(count, 100u);
  // The count is in bytes. Of the 100, the first 64 are hashed at once and the other 36 wait in
  // the block buffer, which starts at offset 32 and ends at 95.
  EXPECT_EQ(std::memcmp(state + 32, data.data() + 64, 36), 0);  // the partial block
}

TEST(Sha1, FinalOnAnUnalignedState) {
  alignas(8) unsigned char buffer[crypto::kShaStateSize + 1];
  // One past an 8-aligned address, so no word of the state is aligned.
  unsigned char* state = buffer + 1;
  crypto::ShaInit(state);
  crypto::ShaUpdate(state, reinterpret_cast<const unsigned char*>("abc"), 3);
  unsigned char digest[crypto::kShaDigestSize];
  crypto::ShaFinal(state, digest);
  EXPECT_EQ(Hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Hmac, PublishedMacs) {
  EXPECT_EQ(Hmac(Bytes(20, 0x0B), Of("Hi There")), "b617318655057264e28bc0b6fb378c8ef146be00");
  EXPECT_EQ(Hmac(Of("Jefe"), Of("what do ya want for nothing?")),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(Hmac(Bytes(80, 0xAA), Of("Test Using Larger Than Block-Size Key - Hash Key First")),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(Hmac, KeysOfOneBlockAreUsedDirectlyLongerOnesHashed) {
  const Bytes data = Of("message");
  // Returns the 20 raw bytes and not hex, because the digest is used as a key itself.
  auto digest_of = [](const Bytes& key) {
    unsigned char state[crypto::kShaStateSize];
    Bytes d(crypto::kShaDigestSize);
    crypto::ShaInit(state);
    crypto::ShaUpdate(state, key.data(), key.size());
    crypto::ShaFinal(state, d.data());
    return d;
  };
  const Bytes key64(64, 0x5A), key65(65, 0x5A);
  // A 65-byte key is replaced by its digest, so passing that digest as the key gives the same MAC.
  // A 64-byte key still fits the block, and hashing it first must give another MAC.
  EXPECT_EQ(Hmac(key65, data), Hmac(digest_of(key65), data));
  EXPECT_NE(Hmac(key64, data), Hmac(digest_of(key64), data));
  EXPECT_NE(Hmac(key64, data), Hmac(key65, data));
}

TEST(Hmac, DataSplitAnywhereGivesOneMac) {
  const Bytes key = Of("key");
  const Bytes data = Of("The quick brown fox jumps over the lazy dog");
  const std::string whole = Hmac(key, data);
  EXPECT_EQ(whole, "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9");
  // Both ends are included, so each of the two parts is empty once.
  for (size_t split = 0; split <= data.size(); ++split) {
    const Bytes a(data.begin(), data.begin() + split), b(data.begin() + split, data.end());
    EXPECT_EQ(Hmac(key, a, &b), whole) << split;
  }
  unsigned char mac[crypto::kShaDigestSize];
  // With a null first part its length of 99 must be ignored, not read.
  crypto::Hmac(key.data(), key.size(), nullptr, 99, data.data(), data.size(), mac);
  EXPECT_EQ(Hex(mac, 20), whole);
}

std::string Rc4(const std::string& key, const std::string& text) {
  unsigned char state[crypto::kRc4StateSize];
  crypto::Rc4Key(state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  Bytes b = Of(text);
  crypto::Rc4Crypt(state, b.data(), b.size());
  return Hex(b.data(), b.size());
}

TEST(Rc4, PublishedStreams) {
  EXPECT_EQ(Rc4("Key", "Plaintext"), "bbf316e8d940af0ad3");
  EXPECT_EQ(Rc4("Wiki", "pedia"), "1021bf0420");
  EXPECT_EQ(Rc4("Secret", "Attack at dawn"), "4543cb48deea40ac797757fb1333");
}

TEST(Rc4, SplitCallsContinueOneStreamAndTheSameKeyRestores) {
  const Bytes key = Of("a longer key of some bytes");
  Bytes plain(700);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 13);

  unsigned char state[crypto::kRc4StateSize];
  crypto::Rc4Key(state, key.data(), key.size());
  EXPECT_EQ(state[256], 0);
  EXPECT_EQ(state[257], 0);
  Bytes whole = plain;
  crypto::Rc4Crypt(state, whole.data(), whole.size());
  // The index i steps once a byte and wraps at 256: 700 bytes leave 188. It sits at 256 and j at
  // 257, both zero after keying.
  EXPECT_EQ(state[256], 700 % 256);  // i is stored after the permutation

  crypto::Rc4Key(state, key.data(), key.size());
  Bytes pieces = plain;
  size_t at = 0;
  // The pieces add up to 700 and break at 1, 256 and 512, the last two just where i wraps to 0.
  for (size_t n : {1, 255, 256, 188}) {
    crypto::Rc4Crypt(state, pieces.data() + at, n);
    at += n;
  }
  EXPECT_EQ(pieces, whole);

  // Crypting is its own inverse, but only from the start of the stream, hence the new keying.
  crypto::Rc4Key(state, key.data(), key.size());
  crypto::Rc4Crypt(state, whole.data(), whole.size());
  EXPECT_EQ(whole, plain);
}

}  // namespace
