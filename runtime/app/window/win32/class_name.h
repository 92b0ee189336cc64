// The names of the program's window classes on Windows.
#pragma once

#include <string>

namespace app {

// The title without its blanks, followed by `suffix`.
std::wstring TitleClassName(const wchar_t* suffix);

}  // namespace app
