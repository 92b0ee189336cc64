// SHA-1 (FIPS 180) over a 96-byte state kept in caller memory, since the
// kernel's hash exports keep it in a buffer the guest supplies:
//   +0 H0..H4 (host order), +20 unused, +24 u64 bytes hashed, +32 64-byte block.
#pragma once

#include <cstdint>

namespace crypto {

constexpr unsigned kShaStateSize = 96;
constexpr unsigned kShaDigestSize = 20;
constexpr unsigned kShaBlockSize = 64;

void ShaInit(void* state);
void ShaUpdate(void* state, const unsigned char* data, unsigned long long length);
// Pads, writes the 20-byte digest and leaves the state in its padded form.
void ShaFinal(void* state, unsigned char* digest);

}  // namespace crypto
