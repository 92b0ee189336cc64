// The list of the console sound library's functions that the executable
// declares and that would still run as translated code.
#pragma once

#include <string>

namespace dsound {

// Reads the executable's ".XTLID" records {u32 library id, u32 address} and
// reports each sound-library function (ids 0xB0000..0xBFFFF) inside the code
// section that translated code implements, is not replaced here, and is not
// a jump into a replaced function. Returns the report (" %05X at %08X" per
// function); also logs it at the warning level.
std::string AuditExports();

}  // namespace dsound
