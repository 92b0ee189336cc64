#include "runtime/app/start/writable_folders.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/start/switches.h"
#include "runtime/platform/new_file.h"
#include "runtime/platform/process.h"
#include "runtime/platform/stdio_file.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// A new file in `folder` (made when missing) can be made: tried with a
// file of this process's own, removed again.
bool CanWriteIn(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path probe = folder / (".write-check-" + std::to_string(platform::ProcessId()));
  const int fd = platform::CreateNewFile(probe);
  if (fd < 0) return errno == EEXIST;
  platform::CloseFile(fd);
  fs::remove(probe, ec);
  return true;
}

// `file` can be written in place when it exists (opened for writing
// without being cut), or made in its folder when it does not.
bool CanWrite(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return CanWriteIn(file.parent_path());
  std::FILE* f = platform::OpenStdioFile(file, "r+b");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// "a", "a and b", "a, b and c" (or "or").
std::string Listed(const std::vector<std::string>& items, const char* last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? std::string(" ") + last + " " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string UnwritableFoldersText(int instance) {
  struct Kept {
    const char* what;
    fs::path place;
    bool writable;
  };
  const fs::path dir = ExeDir();
  const fs::path hdd = dir / HddFolder(instance);
  const fs::path settings = SettingsPath();
  const fs::path logs = platform::PathFromUtf8(logx::Path()).parent_path();
  const Kept kept[] = {
      {"saved games", hdd, CanWriteIn(hdd)},
      {"settings", settings, CanWrite(settings)},
      {"log", logs, logx::FileOpen()},
  };
  std::vector<std::string> lost, places;
  for (const Kept& k : kept) {
    if (k.writable) continue;
    lost.push_back(k.what);
    places.push_back(platform::Utf8FromPath(k.place));
  }
  if (lost.empty()) return "";
  // A folder closed to writing is named once, not each thing in it.
  if (!CanWriteIn(dir)) places = {platform::Utf8FromPath(dir)};
  return std::string(kGame.title) + " cannot write to " + Listed(places, "or") +
         ", so this run's " + Listed(lost, "and") +
         " will not be kept.\n\nTo keep them, move the program's folder to a place you can write "
         "to (your own documents, for example) and start it from there.";
}

}  // namespace app
