/*
 * Unpacks guest vertex elements into four floats. The low four bits of a type choose the encoding
 * and the next four the component count, except for kTypeFloat2H, which both functions test first.
 * ConvertedBytes must match what ConvertElement reads, because the CPU assembly path checks guest
 * memory by it.
 */
#include "runtime/gpu/assembly/element_convert.h"

#include <algorithm>
#include <cstring>

#include "runtime/gpu/declarations/declaration.h"

namespace gpu {

namespace {

enum Encoding : uint32_t {
  kPackedColor = 0,  // bytes blue, green, red, alpha
  kShortNorm = 1,
  kFloat = 2,
  kByteNorm = 4,
  kShort = 5,
  kNormPacked3 = 6,  // signed fields of 11, 11 and 10 bits in one word
};

template <class T>
T Load(const uint8_t* p, unsigned i) {
  // Copying allows any alignment of the source.
  T v;
  std::memcpy(&v, p + sizeof(T) * i, sizeof(T));
  return v;
}

// The signed number in `bits` bits of `word` from bit `shift`.
int32_t SignedField(uint32_t word, unsigned shift, unsigned bits) {
  // The field's top bit moves to bit 31 and the shift back spreads it: 0x7FF in 11 bits gives -1.
  return static_cast<int32_t>(word << (32 - shift - bits)) >> (32 - bits);
}

unsigned Components(uint32_t type) {
  // The cap keeps the component loops inside the four output floats.
  return std::min((type >> 4) & 0xFu, 4u);
}

}  // namespace

uint32_t ConvertedBytes(uint32_t type) {
  if (type == kTypeFloat2H) return 12;
  const unsigned c = Components(type);
  switch (type & 0xF) {
    case kPackedColor:
    case kNormPacked3:
      return 4;
    case kShortNorm:
    case kShort:
      return 2 * c;
    case kFloat:
      return 4 * c;
    case kByteNorm:
      return c;
    default:
      return 0;
  }
}

void ConvertElement(uint32_t type, const uint8_t* p, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (type == kTypeFloat2H) {
    out[0] = Load<float>(p, 0);
    out[1] = Load<float>(p, 1);
    // The third float is w; z stays 0.
    out[3] = Load<float>(p, 2);
    return;
  }
  const unsigned c = Components(type);
  switch (type & 0xF) {
    case kPackedColor:
      out[0] = p[2] / 255.0f;
      out[1] = p[1] / 255.0f;
      out[2] = p[0] / 255.0f;
      out[3] = p[3] / 255.0f;
      break;
    case kShortNorm:
      // -32768 / 32767 is just below -1, hence the clamp.
      for (unsigned i = 0; i < c; ++i) out[i] = std::max(Load<int16_t>(p, i) / 32767.0f, -1.0f);
      break;
    case kFloat:
      for (unsigned i = 0; i < c; ++i) out[i] = Load<float>(p, i);
      break;
    case kByteNorm:
      for (unsigned i = 0; i < c; ++i) out[i] = p[i] / 255.0f;
      break;
    case kShort:
      for (unsigned i = 0; i < c; ++i) out[i] = static_cast<float>(Load<int16_t>(p, i));
      break;
    case kNormPacked3: {
      const uint32_t w = Load<uint32_t>(p, 0);
      out[0] = std::max(SignedField(w, 0, 11) / 1023.0f, -1.0f);
      out[1] = std::max(SignedField(w, 11, 11) / 1023.0f, -1.0f);
      out[2] = std::max(SignedField(w, 22, 10) / 511.0f, -1.0f);
      break;
    }
    default:
      break;
  }
}

}  // namespace gpu
