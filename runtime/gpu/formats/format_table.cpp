/*
 * Holds the fixed properties of the known texture and surface formats and turns a format code into
 * its record. Lookups do not search: the first call to Format builds a 256-slot index of pointers
 * into kFormats, and later calls read one slot. Codes without a row share kUnknown, whose
 * unswizzled, uncompressed 32-bit values make Describe lay them out as linear rows. Table and
 * index do not change once built, so a returned reference stays valid for the life of the program.
 */
#include "runtime/gpu/formats/format_table.h"

namespace gpu {

namespace {
// The three flag columns are positional: swizzled, compressed, depth. Two swapped flags would
// still compile, yet change the layout and sizes worked out in texture_desc.cpp.
constexpr bool Y = true, N = false;
}  // namespace

// clang-format off
const FormatEntry kFormats[kFormatCount] = {
  //  code                  name            bits swz  cmp  dep  kind
  {kFormatL8,           {"L8",            8,  Y, N, N, kKindColor}},
  {kFormatAL8,          {"AL8",           8,  Y, N, N, kKindColor}},
  {kFormatA1R5G5B5,     {"A1R5G5B5",      16, Y, N, N, kKindColor}},
  {kFormatX1R5G5B5,     {"X1R5G5B5",      16, Y, N, N, kKindColor}},
  {kFormatA4R4G4B4,     {"A4R4G4B4",      16, Y, N, N, kKindColor}},
  {kFormatR5G6B5,       {"R5G6B5",        16, Y, N, N, kKindColor}},
  {kFormatA8R8G8B8,     {"A8R8G8B8",      32, Y, N, N, kKindColor}},
  {kFormatX8R8G8B8,     {"X8R8G8B8",      32, Y, N, N, kKindColor}},
  {kFormatP8,           {"P8",            8,  Y, N, N, kKindColor}},
  {kFormatDxt1,         {"DXT1",          8,  N, Y, N, kKindDxt1}},
  {kFormatDxt3,         {"DXT3",          16, N, Y, N, kKindDxt3}},
  {kFormatDxt5,         {"DXT5",          16, N, Y, N, kKindDxt5}},
  {kFormatLinA1R5G5B5,  {"LIN_A1R5G5B5",  16, N, N, N, kKindColor}},
  {kFormatLinR5G6B5,    {"LIN_R5G6B5",    16, N, N, N, kKindColor}},
  {kFormatLinA8R8G8B8,  {"LIN_A8R8G8B8",  32, N, N, N, kKindColor}},
  {kFormatLinL8,        {"LIN_L8",        8,  N, N, N, kKindColor}},
  {kFormatLinR8B8,      {"LIN_R8B8",      16, N, N, N, kKindColor}},
  {kFormatLinG8B8,      {"LIN_G8B8",      16, N, N, N, kKindColor}},
  {kFormatA8,           {"A8",            8,  Y, N, N, kKindColor}},
  {kFormatA8L8,         {"A8L8",          16, Y, N, N, kKindColor}},
  {kFormatLinAL8,       {"LIN_AL8",       8,  N, N, N, kKindColor}},
  {kFormatLinX1R5G5B5,  {"LIN_X1R5G5B5",  16, N, N, N, kKindColor}},
  {kFormatLinA4R4G4B4,  {"LIN_A4R4G4B4",  16, N, N, N, kKindColor}},
  {kFormatLinX8R8G8B8,  {"LIN_X8R8G8B8",  32, N, N, N, kKindColor}},
  {kFormatLinA8,        {"LIN_A8",        8,  N, N, N, kKindColor}},
  {kFormatLinA8L8,      {"LIN_A8L8",      16, N, N, N, kKindColor}},
  {kFormatYuy2,         {"YUY2",          16, N, N, N, kKindColor}},
  {kFormatUyvy,         {"UYVY",          16, N, N, N, kKindColor}},
  {kFormatL6V5U5,       {"L6V5U5",        16, Y, N, N, kKindColor}},
  {kFormatV8U8,         {"V8U8",          16, Y, N, N, kKindColor}},
  {kFormatR8B8,         {"R8B8",          16, Y, N, N, kKindColor}},
  {kFormatD24S8,        {"D24S8",         32, Y, N, Y, kKindDepth}},
  {kFormatF24S8,        {"F24S8",         32, Y, N, Y, kKindDepth}},
  {kFormatD16,          {"D16",           16, Y, N, Y, kKindDepth}},
  {kFormatF16,          {"F16",           16, Y, N, Y, kKindDepth}},
  {kFormatLinD24S8,     {"LIN_D24S8",     32, N, N, Y, kKindDepth}},
  {kFormatLinF24S8,     {"LIN_F24S8",     32, N, N, Y, kKindDepth}},
  {kFormatLinD16,       {"LIN_D16",       16, N, N, Y, kKindDepth}},
  {kFormatLinF16,       {"LIN_F16",       16, N, N, Y, kKindDepth}},
  {kFormatL16,          {"L16",           16, Y, N, N, kKindColor}},
  {kFormatV16U16,       {"V16U16",        32, Y, N, N, kKindColor}},
  {kFormatLinL16,       {"LIN_L16",       16, N, N, N, kKindColor}},
  {kFormatLinV16U16,    {"LIN_V16U16",    32, N, N, N, kKindColor}},
  {kFormatLinL6V5U5,    {"LIN_L6V5U5",    16, N, N, N, kKindColor}},
  {kFormatR5G5B5A1,     {"R5G5B5A1",      16, Y, N, N, kKindColor}},
  {kFormatR4G4B4A4,     {"R4G4B4A4",      16, Y, N, N, kKindColor}},
  {kFormatA8B8G8R8,     {"A8B8G8R8",      32, Y, N, N, kKindColor}},
  {kFormatB8G8R8A8,     {"B8G8R8A8",      32, Y, N, N, kKindColor}},
  {kFormatR8G8B8A8,     {"R8G8B8A8",      32, Y, N, N, kKindColor}},
  {kFormatLinR5G5B5A1,  {"LIN_R5G5B5A1",  16, N, N, N, kKindColor}},
  {kFormatLinR4G4B4A4,  {"LIN_R4G4B4A4",  16, N, N, N, kKindColor}},
  {kFormatLinA8B8G8R8,  {"LIN_A8B8G8R8",  32, N, N, N, kKindColor}},
  {kFormatLinB8G8R8A8,  {"LIN_B8G8R8A8",  32, N, N, N, kKindColor}},
  {kFormatLinR8G8B8A8,  {"LIN_R8G8B8A8",  32, N, N, N, kKindColor}},
};
// clang-format on

const FormatInfo kUnknown = {"unknown", 32, N, N, N, kKindUnknown};

namespace {

// Direct lookup by code; the table is small and read for every texture.
struct ByCode {
  // One slot for each value of the 8-bit code field. The pointers lead into kFormats and own
  // nothing; null marks a code without a row, such as 0x08.
  const FormatInfo* info[256];
  constexpr ByCode() : info() {
    for (auto& p : info) p = nullptr;
  }
};

// Built on first use, which C++ runs once even when several threads arrive together; the others
// wait until the index is complete.
const ByCode& Index() {
  static const ByCode s_index = [] {
    ByCode index;
    // The row's own code picks the slot, so gaps in the codes are harmless. Were a code listed
    // twice, the later row would win; a row's code must stay below 256 to fit the array.
    for (const FormatEntry& e : kFormats) index.info[e.code] = &e.info;
    return index;
  }();
  return s_index;
}

}  // namespace

const FormatInfo& Format(unsigned code) {
  // Must precede the lookup, which has no slot beyond 0xFF. A code of 0x106 gives kUnknown instead
  // of being cut down to 0x06, A8R8G8B8.
  if (code > 0xFF) return kUnknown;
  const FormatInfo* info = Index().info[code];
  return info ? *info : kUnknown;
}

}  // namespace gpu
