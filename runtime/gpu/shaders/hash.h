// The 64-bit hash behind every renderer cache key (shaders, compiled code,
// pipelines, texture and target contents).
#pragma once

#include <cstdint>

namespace gpu {

// The seed every renderer cache uses, so that equal keys meet across caches.
constexpr unsigned long long kHashSeed = 0x14650fb0739d0383ull;

// Hash of `size` bytes at `data`, read as little-endian 64-bit words.
unsigned long long Hash(const void* data, unsigned long long size, unsigned long long seed);

}  // namespace gpu
