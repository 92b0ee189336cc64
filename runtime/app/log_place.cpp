/*
 * Words the log's location for a message to the player: the open file, or else the folder that
 * failed.
 */
#include "runtime/app/log_place.h"

#include <filesystem>

#include "runtime/app/log.h"

namespace app {

std::string WhereTheLogIs() {
  if (logx::FileOpen()) return "The log is " + logx::Path() + ".";
  // Init stores the path before it opens the file, so the folder is known even after a failure.
  const std::string folder = std::filesystem::path(logx::Path()).parent_path().string();
  return "The log went to standard error only: " + folder + " could not be written.";
}

}  // namespace app
