/*
 * Loads a whole file into a byte vector, from the mounted disc when the path resolves there and
 * otherwise from a host file.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/kernel/files/paths.h"

namespace kernel {

bool ReadGameFile(const std::string& path, std::vector<unsigned char>& out) {
  out.clear();
  const ResolvedPath resolved = ResolvePath(path, 0);
  if (resolved.on_disc) {
    const Disc* disc = MountedDisc();
    if (!resolved.entry || resolved.entry->directory) return false;
    out.resize(resolved.entry->size);
    if (disc->Read(*resolved.entry, 0, out.data(), resolved.entry->size) == resolved.entry->size) {
      return true;
    }
    // A short read counts as failure, so the partly filled buffer is emptied and no truncated data
    // reaches the caller.
    out.clear();
    return false;
  }
  std::error_code ec;
  if (resolved.host.empty() || std::filesystem::is_directory(resolved.host, ec)) return false;
  std::ifstream in(resolved.host, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace kernel
