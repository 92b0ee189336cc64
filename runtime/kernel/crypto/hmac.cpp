/*
 * Computes a keyed SHA-1 digest in two passes over one reused state. The key block XORed with
 * 0x36, followed by the data, gives an inner digest; the key block XORed with 0x5C, followed by
 * that digest, gives the result.
 */
#include "runtime/kernel/crypto/hmac.h"

#include <cstring>

#include "runtime/kernel/crypto/sha1.h"

namespace crypto {

void Hmac(const unsigned char* key, unsigned long long key_length, const unsigned char* data1,
          unsigned long long length1, const unsigned char* data2, unsigned long long length2,
          unsigned char* mac) {
  unsigned char state[kShaStateSize];
  unsigned char block[kShaBlockSize] = {};
  if (key_length > kShaBlockSize) {
    ShaInit(state);
    ShaUpdate(state, key, key_length);
    ShaFinal(state, block);
  } else if (key_length != 0) {
    std::memcpy(block, key, key_length);
  }

  unsigned char pad[kShaBlockSize];
  for (unsigned i = 0; i < kShaBlockSize; ++i) pad[i] = block[i] ^ 0x36;
  unsigned char inner[kShaDigestSize];
  ShaInit(state);
  ShaUpdate(state, pad, kShaBlockSize);
  if (data1) ShaUpdate(state, data1, length1);
  if (data2) ShaUpdate(state, data2, length2);
  ShaFinal(state, inner);

  for (unsigned i = 0; i < kShaBlockSize; ++i) pad[i] = block[i] ^ 0x5C;
  ShaInit(state);
  ShaUpdate(state, pad, kShaBlockSize);
  ShaUpdate(state, inner, kShaDigestSize);
  // mac receives kShaDigestSize bytes and is written only here, after the key and both data pieces
  // have been read.
  ShaFinal(state, mac);
}

}  // namespace crypto
