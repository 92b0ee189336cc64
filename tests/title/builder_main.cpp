// Writes the synthetic title into a folder:
//   title_builder [--faulting] <assets folder> [--debug-level N] [--run-to-the-end]
//                 [--actor-commands]
// --faulting writes the title built to stop on a guest read fault;
// --debug-level N has the front end set the game's debug level to N;
// --run-to-the-end has a won match move the set-up on to the run's end;
// --actor-commands has the fighters work through the actor commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "runtime/app/log.h"
#include "tests/title/title.h"

int main(int argc, char** argv) {
  title::BuildOptions options;
  const char* assets = nullptr;
  bool usable = true;
  for (int i = 1; i < argc && usable; ++i) {
    if (std::strcmp(argv[i], "--faulting") == 0) {
      options.faulting = true;
    } else if (std::strcmp(argv[i], "--debug-level") == 0 && i + 1 < argc) {
      options.debug_level = static_cast<int16_t>(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--run-to-the-end") == 0) {
      options.run_to_the_end = true;
    } else if (std::strcmp(argv[i], "--actor-commands") == 0) {
      options.actor_commands = true;
    } else if (assets == nullptr && argv[i][0] != '-') {
      assets = argv[i];
    } else {
      usable = false;
    }
  }
  if (!usable || assets == nullptr) {
    std::fprintf(stderr,
                 "usage: title_builder [--faulting] <assets folder> [--debug-level N] "
                 "[--run-to-the-end] [--actor-commands]\n");
    return 2;
  }
  try {
    logx::Init((std::filesystem::temp_directory_path() / "tarnwick-title-builder").string(),
               "title_builder", false);
    title::Build(assets, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "title_builder: %s\n", e.what());
    return 1;
  }
  return 0;
}
