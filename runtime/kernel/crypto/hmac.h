// HMAC-SHA1 (RFC 2104) of two concatenated pieces, as the kernel's HMAC
// export takes them.
#pragma once

namespace crypto {

// A null data pointer leaves that piece out. Keys longer than one SHA-1
// block are hashed first; shorter ones are zero-padded.
void Hmac(const unsigned char* key, unsigned long long key_length, const unsigned char* data1,
          unsigned long long length1, const unsigned char* data2, unsigned long long length2,
          unsigned char* mac);

}  // namespace crypto
