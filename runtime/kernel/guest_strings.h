// Guest texts: 0-terminated strings and counted string records
// {u16 length in bytes, u16 maximum length in bytes, u32 buffer address}.
#pragma once

#include <cstdint>
#include <string>

namespace kernel {

// The characters of the counted ANSI string record at `address`; empty when
// the address or the record's buffer address is 0.
std::string ReadAnsiString(uint32_t address);
// The 0-terminated guest string at `address`, at most `max` characters; empty
// when the address or max is 0.
std::string ReadCString(uint32_t address, uint64_t max);

}  // namespace kernel
