/*
 * Answers ExeDir with the program folder the platform layer reports.
 */
#include "runtime/app/shell.h"
#include "runtime/platform/program_path.h"

namespace app {

std::filesystem::path ExeDir() {
  return platform::ProgramDir();
}

}  // namespace app
