// Where the player finds the log, in words for a message: its file, or
// standard error when the logs folder could not be written.
#pragma once

#include <string>

namespace app {

std::string WhereTheLogIs();

}  // namespace app
