// The one table of guest texture and surface formats, by the format code that
// the console's resource headers carry in bits 8..15 of their format word.
#pragma once

#include <cstdint>

namespace gpu {

// How a format's texels reach the host.
enum FormatKind : uint32_t {
  kKindColor = 0,  // decoded to 32-bit texels, bytes blue, green, red, alpha
  kKindDxt1 = 1,   // 4x4 blocks passed through unchanged
  kKindDxt3 = 2,
  kKindDxt5 = 3,
  kKindDepth = 4,    // one 32-bit float per texel, depth in 0..1
  kKindUnknown = 6,  // a code without a record of its own; handled like kKindColor
};

struct FormatInfo {
  const char* name;
  uint8_t bits;  // bits per texel; bytes per 4x4 block when compressed
  bool swizzled;
  bool compressed;
  bool depth;
  uint32_t kind;  // FormatKind
};

struct FormatEntry {
  uint32_t code;
  FormatInfo info;
};

constexpr unsigned kFormatCount = 54;
extern const FormatEntry kFormats[kFormatCount];  // in code order
extern const FormatInfo kUnknown;

// The code's record; kUnknown when the table has none. Never null.
const FormatInfo& Format(unsigned code);

// Format codes.
constexpr unsigned kFormatL8 = 0x00;
constexpr unsigned kFormatAL8 = 0x01;
constexpr unsigned kFormatA1R5G5B5 = 0x02;
constexpr unsigned kFormatX1R5G5B5 = 0x03;
constexpr unsigned kFormatA4R4G4B4 = 0x04;
constexpr unsigned kFormatR5G6B5 = 0x05;
constexpr unsigned kFormatA8R8G8B8 = 0x06;
constexpr unsigned kFormatX8R8G8B8 = 0x07;
constexpr unsigned kFormatP8 = 0x0B;
constexpr unsigned kFormatDxt1 = 0x0C;
constexpr unsigned kFormatDxt3 = 0x0E;
constexpr unsigned kFormatDxt5 = 0x0F;
constexpr unsigned kFormatLinA1R5G5B5 = 0x10;
constexpr unsigned kFormatLinR5G6B5 = 0x11;
constexpr unsigned kFormatLinA8R8G8B8 = 0x12;
constexpr unsigned kFormatLinL8 = 0x13;
constexpr unsigned kFormatLinR8B8 = 0x16;
constexpr unsigned kFormatLinG8B8 = 0x17;
constexpr unsigned kFormatA8 = 0x19;
constexpr unsigned kFormatA8L8 = 0x1A;
constexpr unsigned kFormatLinAL8 = 0x1B;
constexpr unsigned kFormatLinX1R5G5B5 = 0x1C;
constexpr unsigned kFormatLinA4R4G4B4 = 0x1D;
constexpr unsigned kFormatLinX8R8G8B8 = 0x1E;
constexpr unsigned kFormatLinA8 = 0x1F;
constexpr unsigned kFormatLinA8L8 = 0x20;
constexpr unsigned kFormatYuy2 = 0x24;
constexpr unsigned kFormatUyvy = 0x25;
constexpr unsigned kFormatL6V5U5 = 0x27;
constexpr unsigned kFormatV8U8 = 0x28;
constexpr unsigned kFormatR8B8 = 0x29;
constexpr unsigned kFormatD24S8 = 0x2A;
constexpr unsigned kFormatF24S8 = 0x2B;
constexpr unsigned kFormatD16 = 0x2C;
constexpr unsigned kFormatF16 = 0x2D;
constexpr unsigned kFormatLinD24S8 = 0x2E;
constexpr unsigned kFormatLinF24S8 = 0x2F;
constexpr unsigned kFormatLinD16 = 0x30;
constexpr unsigned kFormatLinF16 = 0x31;
constexpr unsigned kFormatL16 = 0x32;
constexpr unsigned kFormatV16U16 = 0x33;
constexpr unsigned kFormatLinL16 = 0x35;
constexpr unsigned kFormatLinV16U16 = 0x36;
constexpr unsigned kFormatLinL6V5U5 = 0x37;
constexpr unsigned kFormatR5G5B5A1 = 0x38;
constexpr unsigned kFormatR4G4B4A4 = 0x39;
constexpr unsigned kFormatA8B8G8R8 = 0x3A;
constexpr unsigned kFormatB8G8R8A8 = 0x3B;
constexpr unsigned kFormatR8G8B8A8 = 0x3C;
constexpr unsigned kFormatLinR5G5B5A1 = 0x3D;
constexpr unsigned kFormatLinR4G4B4A4 = 0x3E;
constexpr unsigned kFormatLinA8B8G8R8 = 0x3F;
constexpr unsigned kFormatLinB8G8R8A8 = 0x40;
constexpr unsigned kFormatLinR8G8B8A8 = 0x41;

}  // namespace gpu
