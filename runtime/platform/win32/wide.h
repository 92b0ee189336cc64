// Text between the runtime (UTF-8) and the Windows wide-character calls, and
// paths in the form that lifts the 260-character limit.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// The absolute path with the "\\?\" prefix, so that file calls take paths of
// any length; paths that already carry a prefix are kept as they are.
std::wstring LongPath(const std::filesystem::path& path);

}  // namespace platform
