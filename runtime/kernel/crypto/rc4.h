// The RC4 stream cipher over a 258-byte state kept in caller memory: the
// 256-byte permutation, then the indices i and j (one byte each).
#pragma once

namespace crypto {

constexpr unsigned kRc4StateSize = 258;

// The key schedule, repeating the key as needed; i and j start at 0. An empty
// key leaves the identity permutation (the schedule needs a key byte to mix).
void Rc4Key(void* state, const unsigned char* key, unsigned long long key_length);
// XORs the buffer in place with the key stream; consecutive calls continue
// one stream.
void Rc4Crypt(void* state, unsigned char* buffer, unsigned long long length);

}  // namespace crypto
