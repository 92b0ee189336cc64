// Comparison of the guest's counted strings.
#pragma once

#include <cstdint>

namespace kernel {

// Compares the ANSI_STRING records at `first` and `second` byte by byte
// (upper-cased when `case_insensitive`): the difference of the first pair
// of unequal bytes, else the difference of the lengths.
int32_t CompareStrings(uint32_t first, uint32_t second, bool case_insensitive);

// The same over UNICODE_STRING records, in 16-bit characters.
int32_t CompareWide(uint32_t first, uint32_t second, bool case_insensitive);

}  // namespace kernel
