// Writes the synthetic title into a folder:
//   title_builder <assets folder> [--debug-level N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "runtime/app/log.h"
#include "tests/title/title.h"

int main(int argc, char** argv) {
  title::BuildOptions options;
  if (argc == 4 && std::strcmp(argv[2], "--debug-level") == 0) {
    options.debug_level = static_cast<int16_t>(std::atoi(argv[3]));
  } else if (argc != 2) {
    std::fprintf(stderr, "usage: title_builder <assets folder> [--debug-level N]\n");
    return 2;
  }
  try {
    logx::Init((std::filesystem::temp_directory_path() / "tarnwick-title-builder").string(),
               "title_builder", false);
    title::Build(argv[1], options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "title_builder: %s\n", e.what());
    return 1;
  }
  return 0;
}
