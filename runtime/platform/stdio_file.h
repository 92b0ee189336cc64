// Files by path whatever characters the path holds, and paths to and from
// the UTF-8 texts the runtime keeps. Windows' narrow file calls and narrow
// path constructors read the system's code page, not UTF-8: a program folder
// named with other letters would lose its files there.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

// fopen by path; null when the file cannot be opened.
std::FILE* OpenStdioFile(const std::filesystem::path& path, const char* mode);

// A path from UTF-8 text, and a path's UTF-8 text.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace platform
