// Writes the synthetic title into a folder: title_builder <assets folder>.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "runtime/app/log.h"
#include "tests/title/title.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: title_builder <assets folder>\n");
    return 2;
  }
  try {
    logx::Init((std::filesystem::temp_directory_path() / "tarnwick-title-builder").string(),
               "title_builder", false);
    title::Build(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "title_builder: %s\n", e.what());
    return 1;
  }
  return 0;
}
