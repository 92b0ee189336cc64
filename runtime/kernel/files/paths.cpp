/*
 * Turns guest path names into a disc entry or a host path. ResolvePath joins a relative name to
 * its folder, replaces symbolic links, picks the device and walks the remaining components below
 * that device's folder. The link and device tables are keyed by upper-cased names and share one
 * lock. MountDefaults fills the device table, so until it has run every path comes back unmapped.
 */
#include "runtime/kernel/files/paths.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include "runtime/app/log.h"
#include "runtime/kernel/files/file_object.h"

namespace kernel {

namespace fs = std::filesystem;

namespace {

// Bounds the loop in ResolvePath, so links that point at each other cannot keep it running with
// the lock held.
constexpr int kMaxLinkSubstitutions = 8;

std::mutex g_links_lock;
std::map<std::string, std::string> g_links;  // upper-cased name -> target
std::map<std::string, fs::path> g_devices;   // upper-cased name -> host folder

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 0x7F may be; hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string LinkKey(const std::string& link) {
  return Upper(NormalizePath(link));
}

// True when `prefix` names `path` itself or one of the folders above it.
bool IsComponentPrefix(const std::string& path, const std::string& prefix) {
  // The separator test stops "\DEVICE\HARDDISK0\PARTITION1" from claiming a path in "PARTITION10".
  // An equal compare means path is at least as long as prefix, so the index stays in range.
  return path.compare(0, prefix.size(), prefix) == 0 &&
         (path.size() == prefix.size() || path[prefix.size()] == '\\');
}

// A colon would name a stream or a drive; control characters (NUL among
// them) have no place in a host file name.
bool UsableComponent(const std::string& part) {
  // Read as unsigned, bytes from 0x80 up pass; as signed values they would fall below 0x20 and be
  // rejected.
  for (unsigned char c : part) {
    if (c == ':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    // Empty pieces are dropped, so "\A\\B" gives A and B, and the bare device path gives an empty
    // list.
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return status.type() != fs::file_type::none && status.type() != fs::file_type::not_found;
}

// The entry of `folder` named `name` in any letter case, or the name as given.
fs::path MatchCase(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  // An exact match wins and saves the scan. When nothing matches, the name goes back as given, so
  // that a new file can be created under it.
  if (Exists(candidate)) return candidate;
  const std::string wanted = Upper(name);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (Upper(it->path().filename().string()) == wanted) return it->path();
  }
  return candidate;
}

}  // namespace

// "a//b/" becomes "a\b", while a lone "\" is kept.
std::string NormalizePath(std::string path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '\\') out.pop_back();
  return out;
}

void MountDefaults(const std::string& game, const std::string& hdd) {
  std::lock_guard<std::mutex> lock(g_links_lock);
  g_devices[kGameDevice] = fs::path(game);
  const char* partitions[] = {"E", "C", "X", "Y", "Z"};
  for (int i = 0; i < 5; ++i) {
    // Partition numbers start at 1, so partition 1 is folder E and partition 2 is folder C.
    g_devices["\\DEVICE\\HARDDISK0\\PARTITION" + std::to_string(i + 1)] =
        fs::path(hdd) / partitions[i];
  }
  for (const auto& [name, folder] : g_devices) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
  }
  // Stored without LinkKey, so the key has to be written normalised and in upper case already.
  g_links["\\??\\D:"] = "\\Device\\CdRom0";
  const Disc* disc = MountedDisc();
  logx::Write(logx::kTrace, "files: D: is %s, hard disk under %s",
              disc ? disc->image_path().string().c_str() : game.c_str(), hdd.c_str());
}

bool CreateSymbolicLink(const std::string& link, const std::string& target) {
  std::lock_guard<std::mutex> lock(g_links_lock);
  g_links[LinkKey(link)] = NormalizePath(target);
  logx::Write(logx::kTrace, "files: link %s -> %s", link.c_str(), target.c_str());
  return true;
}

bool DeleteSymbolicLink(const std::string& link) {
  std::lock_guard<std::mutex> lock(g_links_lock);
  return g_links.erase(LinkKey(link)) != 0;
}

std::string QuerySymbolicLink(const std::string& link) {
  std::lock_guard<std::mutex> lock(g_links_lock);
  auto it = g_links.find(LinkKey(link));
  return it == g_links.end() ? std::string() : it->second;
}

std::string GuestPathBelow(const std::string& path, unsigned root) {
  std::string p = NormalizePath(path);
  if (root != 0) {
    // A root handle that is not a file is ignored and the path stands alone.
    if (std::shared_ptr<File> dir = FileFromHandle(root))
      p = NormalizePath(dir->guest_path + "\\" + p);
  }
  return p;
}

ResolvedPath ResolvePath(const std::string& path, unsigned root) {
  std::string p = GuestPathBelow(path, root);
  if (p.size() > 1 && p[1] == ':') p = "\\??\\" + p;

  std::lock_guard<std::mutex> lock(g_links_lock);
  for (int n = 0; n < kMaxLinkSubstitutions; ++n) {
    const std::string u = Upper(p);
    auto it = g_links.begin();
    while (it != g_links.end() && !IsComponentPrefix(u, it->first)) ++it;
    if (it == g_links.end()) break;
    p = it->second + p.substr(it->first.size());
  }

  const std::string u = Upper(p);
  const std::pair<const std::string, fs::path>* device = nullptr;
  for (const auto& entry : g_devices) {
    // The longest matching device name wins.
    if (IsComponentPrefix(u, entry.first) &&
        (!device || entry.first.size() > device->first.size())) {
      device = &entry;
    }
  }
  ResolvedPath result;
  if (!device) return result;
  const std::vector<std::string> parts = Components(p.substr(device->first.size()));
  for (const std::string& part : parts) {
    // One unusable component leaves the whole path unmapped, before the disc or the host is asked.
    if (!UsableComponent(part)) return result;
  }
  result.read_only = device->first == kGameDevice;
  if (result.read_only) {
    // A mounted disc takes the place of the game folder entirely; a name it lacks gives a null
    // entry and is not looked for on the host.
    if (const Disc* disc = MountedDisc()) {
      result.on_disc = true;
      result.entry = disc->Find(parts);
      return result;
    }
  }

  // ".." never climbs above the device's own folder, so no guest path
  // reaches outside the folders that stand for the console's drives.
  std::vector<fs::path> stack{device->second};
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    // Each component is matched inside the folder found for the one before, so every level takes
    // its real spelling on a case-sensitive host.
    stack.push_back(MatchCase(stack.back(), part));
  }
  result.host = stack.back().string();
  return result;
}

}  // namespace kernel
