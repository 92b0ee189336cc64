/*
 * Converts text between UTF-8 and UTF-16 by calling the Windows conversion twice, once to measure
 * and once to fill, and builds prefixed absolute paths.
 */
#include "runtime/platform/win32/wide.h"

#include <windows.h>

namespace platform {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  // Passing the length rather than -1 leaves the terminator out of the count, so n is exactly the
  // result's size.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  }
  return out;
}

std::wstring LongPath(const std::filesystem::path& path) {
  std::wstring text = path.wstring();
  if (text.rfind(L"\\\\?\\", 0) == 0) return text;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // If the path cannot be made absolute, it is prefixed as given.
  if (ec) absolute = path;
  // Windows does not turn slashes into backslashes behind the prefix, so it must happen here.
  text = absolute.make_preferred().wstring();
  // A network share "\\server\share" becomes "\\?\UNC\server\share".
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

}  // namespace platform
