// Reading and writing settings.toml. The only file that parses or formats
// toml, since toml++ is expensive to compile.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/settings/settings_table.h"

namespace app {

namespace {

// An integer as it is; a boolean as 0 or 1; a floating-point value only when
// finite and whole, one beyond the 64-bit range as the nearest end of it (so
// that 1e300 still clamps like any large number); anything else is not a
// number.
std::optional<int64_t> Numeric(const toml::node* node) {
  if (!node) return std::nullopt;
  if (auto v = node->value_exact<int64_t>()) return *v;
  if (auto v = node->value_exact<bool>()) return *v ? 1 : 0;
  if (auto v = node->value_exact<double>()) {
    if (!std::isfinite(*v) || std::trunc(*v) != *v) return std::nullopt;
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (*v >= kTwoTo63) return std::numeric_limits<int64_t>::max();
    if (*v < -kTwoTo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(*v);
  }
  return std::nullopt;
}

void ReadSize(const toml::table& t, const char* key, uint32_t& field) {
  const auto v = Numeric(t.get(key));
  if (v && *v >= 0 && *v <= 0xFFFFFFFFll) field = static_cast<uint32_t>(*v);
}

int32_t LanguageNumber(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Names {
    int32_t number;
    std::initializer_list<const char*> names;
  };
  static const Names kLanguages[] = {
      {2, {"japanese", "ja", "jpn"}}, {3, {"german", "de", "ger"}},
      {4, {"french", "fr", "fre"}},   {5, {"spanish", "es", "spa", "espanol"}},
      {6, {"italian", "it", "ita"}},
  };
  for (const Names& l : kLanguages) {
    for (const char* n : l.names) {
      if (name == n) return l.number;
    }
  }
  return 1;
}

void ReadTable(toml::table& t, Settings& s) {
  const int32_t mode = s.display_mode;
  const std::string mode_name =
      t["display_mode"].value_or(std::string(mode >= 0 && mode < 3 ? kModes[mode] : ""));
  for (int32_t i = 0; i < 3; ++i) {
    if (mode_name == kModes[i]) s.display_mode = i;
  }

  ReadSize(t, "width", s.width);
  ReadSize(t, "height", s.height);

  if (const auto scale = Numeric(t.get("render_scale"))) {
    s.render_scale = static_cast<uint32_t>(std::clamp<int64_t>(*scale, 1, 16));
  } else if (const auto percent = Numeric(t.get("render_percent"))) {
    s.render_scale =
        *percent < 50 ? 1 : static_cast<uint32_t>((std::min<int64_t>(*percent, 1600) + 50) / 100);
  }

  // Not the user's to choose: the title is paced at 60 frames with vsync.
  s.frame_cap = 60;
  s.vsync = true;
  s.anisotropy = 0;

  s.renderer = t["renderer"].value_or(s.renderer);
  s.join_ip = t["join_ip"].value_or(s.join_ip);

  if (const auto name = t["language"].value_exact<std::string>()) {
    s.language = LanguageNumber(*name);
  } else if (const auto number = Numeric(t.get("language"))) {
    s.language = static_cast<int32_t>(*number);
  }

  if (const auto menu = t["menu_language"].value_exact<std::string>()) {
    s.menu_language = *menu;
  } else {
    s.menu_language = s.language == 5 ? "es" : "en";
  }

  for (const ExtraSetting& e : kGame.extra_settings) {
    const toml::node* node = t.get(e.key);
    if (e.flag) {
      if (auto i = node ? node->value_exact<int64_t>() : std::nullopt) {
        *e.flag = *i != 0;
      } else if (auto b = node ? node->value_exact<bool>() : std::nullopt) {
        *e.flag = *b;
      }
    } else if (e.value) {
      if (const auto v = Numeric(node)) *e.value = static_cast<int32_t>(*v);
    }
  }

  if (kGame.on_load) {
    SettingsTable table{t};
    kGame.on_load(table);
  }
}

// One log line for each key that is not read as written: a wrong type, an
// unusable value, or a name this program does not know. The file itself is
// left as it is.
void ReportProblems(const toml::table& t) {
  const auto problem = [](const std::string& key, const char* what) {
    logx::Write(logx::kInfo, "settings: %s %s; it is ignored", key.c_str(), what);
  };
  const auto numeric = [&](const std::string& key, const toml::node& node) {
    if (!Numeric(&node)) problem(key, "is not a whole number");
  };
  const auto text = [&](const std::string& key, const toml::node& node) {
    if (!node.is_string()) problem(key, "is not a text in quotes");
  };
  for (const auto& [name, node] : t) {
    const std::string key(name.str());
    if (key == "display_mode") {
      const auto mode = node.value_exact<std::string>();
      if (!mode) {
        text(key, node);
      } else if (std::find(std::begin(kModes), std::end(kModes), *mode) == std::end(kModes)) {
        problem(key, "is not one of \"fullscreen\", \"borderless\", \"windowed\"");
      }
    } else if (key == "width" || key == "height") {
      const auto v = Numeric(&node);
      if (!v) {
        problem(key, "is not a whole number");
      } else if (*v < 0 || *v > 0xFFFFFFFFll) {
        problem(key, "is out of range");
      }
    } else if (key == "render_scale" || key == "render_percent") {
      numeric(key, node);
    } else if (key == "renderer" || key == "join_ip" || key == "menu_language") {
      text(key, node);
    } else if (key == "language") {
      if (!node.is_string()) numeric(key, node);
    } else {
      const auto extra = std::find_if(kGame.extra_settings.begin(), kGame.extra_settings.end(),
                                      [&](const ExtraSetting& e) { return key == e.key; });
      if (extra != kGame.extra_settings.end()) {
        if (extra->flag ? !node.is_integer() && !node.is_boolean() : !Numeric(&node))
          problem(key, extra->flag ? "is neither true nor false" : "is not a whole number");
      } else if (!kGame.on_load) {  // a title's hook may read keys of its own
        problem(key, "is not a setting of this program");
      }
    }
  }
}

toml::table Table() {
  const Settings& s = Get();
  const int32_t mode = s.display_mode >= 0 && s.display_mode < 3 ? s.display_mode : 1;
  toml::table t;
  t.insert("display_mode", kModes[mode]);
  t.insert("width", int64_t{s.width});
  t.insert("height", int64_t{s.height});
  t.insert("render_scale", int64_t{s.render_scale});
  t.insert("renderer", s.renderer);
  t.insert("join_ip", s.join_ip);
  t.insert("language", int64_t{s.language});
  t.insert("menu_language", s.menu_language);
  for (const ExtraSetting& e : kGame.extra_settings) {
    if (e.flag) {
      t.insert(e.key, *e.flag);
    } else if (e.value) {
      t.insert(e.key, int64_t{*e.value});
    }
  }
  if (kGame.on_save) {
    SettingsTable table{t};
    kGame.on_save(table);
  }
  return t;
}

// toml++'s default writer puts a text holding a line break in a multi-line
// string, a literal one (between two ''' marks) when it can: it misses a '''
// inside the text, which then ends the string early, and a line break that
// opens the text is dropped when the file is read. A table holding such a
// text is written with every text on one line in double quotes, its line
// breaks and quotes escaped.
bool HoldsLineBreak(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get().find('\n') != std::string::npos;
  if (const auto* table = node.as_table()) {
    for (const auto& [key, value] : *table) {
      if (HoldsLineBreak(value)) return true;
    }
  } else if (const auto* array = node.as_array()) {
    for (const toml::node& value : *array) {
      if (HoldsLineBreak(value)) return true;
    }
  }
  return false;
}

}  // namespace

void LoadFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;  // no file: the defaults, silently
  if (!std::filesystem::is_regular_file(path, ec)) {
    logx::Write(logx::kInfo, "settings: %s was not read (it is not a file); using defaults",
                path.string().c_str());
    return;
  }
  toml::table t;
  try {
    t = toml::parse_file(path.string());
  } catch (const toml::parse_error& e) {
    // Not readable, or not toml: the defaults stay, and the log says why.
    logx::Write(logx::kInfo, "settings: %s was not read (line %u, column %u: %.*s); using defaults",
                path.string().c_str(), e.source().begin.line, e.source().begin.column,
                static_cast<int>(e.description().size()), e.description().data());
    return;
  } catch (const std::exception& e) {
    logx::Write(logx::kInfo, "settings: %s was not read (%s); using defaults",
                path.string().c_str(), e.what());
    return;
  }
  ReportProblems(t);
  ReadTable(t, Get());
}

namespace {

// The text of a whole table, reading back as the same table: texts that
// hold a line break go on one line, as the default writer's multi-line
// forms do not always read back.
std::string TableText(const toml::table& t) {
  constexpr toml::format_flags kOneLineTexts =
      toml::toml_formatter::default_flags &
      ~(toml::format_flags::allow_literal_strings | toml::format_flags::allow_multi_line_strings);
  std::ostringstream out;
  if (HoldsLineBreak(t)) {
    out << toml::toml_formatter{t, kOneLineTexts};
  } else {
    out << t;
  }
  out << "\n";
  return out.str();
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << text;
  if (out) out.flush();
  return static_cast<bool>(out);
}

}  // namespace

std::string SettingsText() {
  return TableText(Table());
}

bool SaveFile(const std::filesystem::path& path) {
  if (!WriteText(path, SettingsText())) {
    logx::Write(logx::kError, "settings: could not write %s", path.string().c_str());
    return false;
  }
  return true;
}

// Keeping a renderer choice: the one line that says it changes, or is added
// first; every other line of the player's file stays as written.
namespace {

// The text of `path`; nullopt when it cannot be read.
std::optional<std::string> FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// `text` with lines first..last (counted from 1) replaced by `line`; or with
// `line` put first when `first` is 0.
std::string ReplaceLines(const std::string& text, uint32_t first, uint32_t last,
                         const std::string& line) {
  const auto start_of = [&](uint32_t number) {  // where line `number` starts
    size_t at = 0;
    for (uint32_t n = 1; n < number && at != std::string::npos; ++n) {
      at = text.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text.size() : at;
  };
  if (first == 0) return line + (text.find("\r\n") != std::string::npos ? "\r\n" : "\n") + text;
  const size_t from = start_of(first);
  size_t to = start_of(last);
  size_t end = text.find('\n', to);
  if (end == std::string::npos) end = text.size();
  if (end > to && text[end - 1] == '\r') --end;
  to = end;  // the last line's end stays as the file has it
  return text.substr(0, from) + line + text.substr(to);
}

}  // namespace

bool KeepRendererIn(const std::filesystem::path& path, const std::string& renderer,
                    std::string& why) {
  Get().renderer = renderer;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // The whole record, as Save writes it: a file of one line would read
    // back with another menu language than a start without a file.
    if (SaveFile(path)) return true;
    why = "it could not be written";
    return false;
  }
  const std::optional<std::string> text = FileText(path);
  if (!text) {
    why = "it could not be read";
    return false;
  }
  toml::table old;
  try {
    old = toml::parse(*text);
  } catch (const std::exception&) {
    // Its settings were not read at this start either; the file is the
    // player's to mend, never overwritten with defaults.
    why = "it is not a settings file this program can read";
    return false;
  }
  uint32_t first = 0, last = 0;
  for (const auto& [key, node] : old) {
    if (key.str() == "renderer") {
      first = key.source().begin.line;
      last = node.source().end.line;
    }
  }
  toml::table wanted = old;
  wanted.insert_or_assign("renderer", renderer);
  std::string line = "renderer = \"";
  for (char c : renderer) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  std::string edited = ReplaceLines(*text, first, last, line + "\"");
  // The edit must read back as the old settings with the new renderer; a
  // layout it does not foresee gets the whole table written instead.
  bool same = false;
  try {
    same = toml::parse(edited) == wanted;
  } catch (const std::exception&) {
  }
  if (!same) edited = TableText(wanted);
  if (!WriteText(path, edited)) {
    why = "it could not be written";
    logx::Write(logx::kError, "settings: could not write %s", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace app
