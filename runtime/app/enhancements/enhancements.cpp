// The only file that includes toml++ for the enhancements (it is slow to
// compile).
#include "runtime/app/enhancements.h"

#include "runtime/app/settings/toml.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/shell.h"

namespace enhancements {

namespace {

Record s_cfg;
bool s_loaded = false;

}  // namespace

std::filesystem::path Path() {
  return app::ExeDir() / "enhancements.toml";
}

const Record& Get() {
  if (!s_loaded) Load();
  return s_cfg;
}

Record& Edit() {
  if (!s_loaded) Load();
  return s_cfg;
}

void Load() {
  LoadFrom(Path());
}

void Save() {
  SaveTo(Path());
}

void LoadFrom(const std::filesystem::path& path) {
  // Set before reading, so a failed load also counts as done and Get does not try the file again
  // on each call. A load from another path counts too.
  s_loaded = true;
  // The record may hold values from an earlier load or an edit, so the default is put back first.
  s_cfg.anti_aliasing = true;
  try {
    const toml::table table = toml::parse_file(path.string());
    const toml::node* node = table.get("anti_aliasing");
    if (!node) return;
    if (auto v = node->value_exact<bool>()) {
      s_cfg.anti_aliasing = *v;
    } else if (auto n = node->value_exact<int64_t>()) {
      // A number is taken as well: 0 turns it off, any other integer on. A string or a float
      // matches neither branch and leaves the default true.
      s_cfg.anti_aliasing = *n != 0;
    }
  } catch (const toml::parse_error&) {
    // Missing or broken: the default stays.
  }
}

std::string Text() {
  return std::string("# Configuracion de mejoras graficas (") + app::kGame.title + ")\n" +
         "anti_aliasing = " + (s_cfg.anti_aliasing ? "true" : "false") + "\n";
}

bool SaveTo(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << Text();
  // The stream buffers, so a full disk may show only at the flush; success is reported after that.
  if (!out || !out.flush()) {
    logx::Write(logx::kError, "enhancements: cannot write %s: %s", path.string().c_str(),
                std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace enhancements
