// Guest texels of the uncompressed colour formats as host texels: 4 bytes in
// the order blue, green, red, alpha. Internal to the texture decoder.
//
// The decoder picks a converter once per level and runs it inside its loops,
// so each format gets a loop of its own with the conversion inlined.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/gpu/formats/format_table.h"

namespace gpu::texel {

inline uint8_t Expand5(uint32_t v) {
  return static_cast<uint8_t>(((v & 31) << 3) | ((v & 31) >> 2));
}
inline uint8_t Expand6(uint32_t v) {
  return static_cast<uint8_t>(((v & 63) << 2) | ((v & 63) >> 4));
}
inline uint8_t Expand4(uint32_t v) {
  return static_cast<uint8_t>((v & 15) * 17);
}
inline uint32_t Le16(const uint8_t* in) {
  return in[0] | static_cast<uint32_t>(in[1]) << 8;
}

inline void Put(uint8_t* out, uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  const uint32_t v = (b & 0xFF) | (g & 0xFF) << 8 | (r & 0xFF) << 16 | a << 24;
  std::memcpy(out, &v, 4);  // one store; little-endian puts blue first
}

// Calls fn(converter) with a callable converter(const uint8_t* in, uint8_t* out)
// for format `code`. Codes without a conversion of their own read as "L8".
template <class Fn>
void WithConverter(unsigned code, Fn&& fn) {
  switch (code) {
    case kFormatAL8:
    case kFormatLinAL8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[0], in[0], in[0], in[0]); });
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5:
      return fn([](const uint8_t* in, uint8_t* out) {
        const uint32_t v = Le16(in);
        Put(out, Expand5(v), Expand5(v >> 5), Expand5(v >> 10), (v & 0x8000) ? 255 : 0);
      });
    case kFormatX1R5G5B5:
    case kFormatLinX1R5G5B5:
      return fn([](const uint8_t* in, uint8_t* out) {
        const uint32_t v = Le16(in);
        Put(out, Expand5(v), Expand5(v >> 5), Expand5(v >> 10), 255);
      });
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4:
      return fn([](const uint8_t* in, uint8_t* out) {
        const uint32_t v = Le16(in);
        Put(out, Expand4(v), Expand4(v >> 4), Expand4(v >> 8), Expand4(v >> 12));
      });
    case kFormatR5G6B5:
    case kFormatLinR5G6B5:
      return fn([](const uint8_t* in, uint8_t* out) {
        const uint32_t v = Le16(in);
        Put(out, Expand5(v), Expand6(v >> 5), Expand5(v >> 11), 255);
      });
    case kFormatA8R8G8B8:
    case kFormatLinA8R8G8B8:
      return fn([](const uint8_t* in, uint8_t* out) { std::memcpy(out, in, 4); });
    case kFormatX8R8G8B8:
    case kFormatLinX8R8G8B8:
      return fn([](const uint8_t* in, uint8_t* out) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        v |= 0xFF000000u;  // little-endian: byte 3 is alpha
        std::memcpy(out, &v, 4);
      });
    case kFormatLinR8B8:
    case kFormatR8B8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[0], in[0], in[1], in[1]); });
    case kFormatLinG8B8:
    case kFormatV8U8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[0], in[1], in[0], in[1]); });
    case kFormatA8:
    case kFormatLinA8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, 255, 255, 255, in[0]); });
    case kFormatA8L8:
    case kFormatLinA8L8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[0], in[0], in[0], in[1]); });
    case kFormatL6V5U5:
    case kFormatLinL6V5U5:
      return fn([](const uint8_t* in, uint8_t* out) {
        const uint32_t v = Le16(in);
        Put(out, Expand6(v >> 10), Expand5(v >> 5), Expand5(v), 255);
      });
    case kFormatL16:
    case kFormatLinL16:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[1], in[1], in[1], 255); });
    case kFormatV16U16:
    case kFormatLinV16U16:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, 0, in[3], in[1], 255); });
    case kFormatR5G5B5A1:
    case kFormatLinR5G5B5A1:
      return fn([](const uint8_t* in, uint8_t* out) {
        const uint32_t v = Le16(in);
        Put(out, Expand5(v >> 1), Expand5(v >> 6), Expand5(v >> 11), (v & 1) ? 255 : 0);
      });
    case kFormatR4G4B4A4:
    case kFormatLinR4G4B4A4:
      return fn([](const uint8_t* in, uint8_t* out) {
        const uint32_t v = Le16(in);
        Put(out, Expand4(v >> 4), Expand4(v >> 8), Expand4(v >> 12), Expand4(v));
      });
    case kFormatA8B8G8R8:
    case kFormatLinA8B8G8R8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[2], in[1], in[0], in[3]); });
    case kFormatB8G8R8A8:
    case kFormatLinB8G8R8A8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[3], in[2], in[1], in[0]); });
    case kFormatR8G8B8A8:
    case kFormatLinR8G8B8A8:
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[1], in[2], in[3], in[0]); });
    default:  // "L8", "LIN_L8", and "P8" read without a palette
      return fn([](const uint8_t* in, uint8_t* out) { Put(out, in[0], in[0], in[0], 255); });
  }
}

}  // namespace gpu::texel
