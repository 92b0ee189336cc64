/*
 * Builds a byte permutation from a key, then walks it to make a key stream that is XORed over a
 * buffer. The stream position lives in the state, so Rc4Key must run before the first Rc4Crypt;
 * encrypting and decrypting are the same operation.
 */
#include "runtime/kernel/crypto/rc4.h"

#include <utility>

namespace crypto {

void Rc4Key(void* state, const unsigned char* key, unsigned long long key_length) {
  unsigned char* s = static_cast<unsigned char*>(state);
  for (unsigned i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  if (key_length != 0) {
    unsigned char j = 0;
    for (unsigned i = 0; i < 256; ++i) {
      j = static_cast<unsigned char>(j + s[i] + key[i % key_length]);
      std::swap(s[i], s[j]);
    }
  }
  s[256] = 0;
  s[257] = 0;
}

void Rc4Crypt(void* state, unsigned char* buffer, unsigned long long length) {
  unsigned char* s = static_cast<unsigned char*>(state);
  unsigned char i = s[256];
  unsigned char j = s[257];
  for (unsigned long long n = 0; n < length; ++n) {
    // The cast wraps the index from 255 to 0, which keeps it inside the 256-byte permutation.
    i = static_cast<unsigned char>(i + 1);
    j = static_cast<unsigned char>(j + s[i]);
    std::swap(s[i], s[j]);
    buffer[n] ^= s[static_cast<unsigned char>(s[i] + s[j])];
  }
  s[256] = i;
  s[257] = j;
}

}  // namespace crypto
