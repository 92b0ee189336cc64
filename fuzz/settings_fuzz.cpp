// settings.toml and the title's own keys in it, as the program reads them at
// start-up. Whatever is read must survive a save and a second read unchanged,
// and keeping a renderer choice in the file must leave every other setting
// of it as it was.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/settings/toml.h"

namespace {

std::string Reloaded(const std::string& text) {
  const std::filesystem::path again = fuzz::ScratchDir() / "saved.toml";
  fuzz::WriteFile(again, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  app::Get() = app::Settings{};
  app::LoadFile(again);
  return app::SettingsText();
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The choice changes the file's renderer only; a file that does not parse
// is left as it is.
void KeepsOnlyTheRenderer(const std::string& before) {
  const std::filesystem::path file = fuzz::ScratchDir() / "kept.toml";
  fuzz::WriteFile(file, reinterpret_cast<const uint8_t*>(before.data()), before.size());
  std::optional<toml::table> old;
  try {
    old = toml::parse(before);
  } catch (const std::exception&) {
  }
  std::string why;
  const bool kept = app::KeepRendererIn(file, "vulkan", why);
  FUZZ_CHECK(kept == old.has_value());
  if (!kept) {
    FUZZ_CHECK(FileText(file) == before);
    return;
  }
  old->insert_or_assign("renderer", "vulkan");
  bool same = false;
  try {
    same = toml::parse(FileText(file)) == *old;
  } catch (const std::exception&) {
  }
  FUZZ_CHECK(same);
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  std::vector<Bytes> seeds;
  for (const char* text : {
           "this is = = not toml",
           "render_scale = 2.5\nrender_percent = 300",
           "render_scale = 'x'\nrender_percent = 150",
           "render_percent = 99999",
           "width = -1\nheight = 4294967296\ndisplay_mode = 'Windowed'\nrenderer = 5\njoin_ip = "
           "'10.0.0.2'",
           "width = 4294967295\nheight = 1080.0\ndisplay_mode = 'windowed'\nrenderer = 'vulkan'",
           "language = 'de'\nmenu_language = 'es'",
           "language = 2\nmenu_language = 7",
           "display_mode = \"borderless\"\nwidth = 1920\nheight = 1080\nrender_scale = 1\n"
           "renderer = \"d3d12\"\njoin_ip = \"\"\nlanguage = 1\nmenu_language = \"en\"\n",
       }) {
    Bytes seed;
    PutText(seed, text);
    seeds.push_back(seed);
  }
  Bytes saved;
  app::Get() = app::Settings{};
  PutText(saved, app::SettingsText());
  seeds.push_back(saved);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::ScratchDir() / "settings.toml";
  fuzz::WriteFile(file, data, size);
  app::Get() = app::Settings{};
  app::LoadFile(file);
  const app::Settings& s = app::Get();
  FUZZ_CHECK(s.display_mode >= 0 && s.display_mode < 3);
  FUZZ_CHECK(s.render_scale >= 1 && s.render_scale <= 16);
  const std::string text = app::SettingsText();
  FUZZ_CHECK(Reloaded(text) == text);
  KeepsOnlyTheRenderer(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
