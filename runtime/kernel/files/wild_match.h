// Case-insensitive wildcard matching of a whole file name: '?' is any one
// character, '*' any run (none included). An empty mask matches nothing.
#pragma once

#include <string_view>

namespace kernel {

bool WildMatch(std::string_view mask, std::string_view name);

}  // namespace kernel
