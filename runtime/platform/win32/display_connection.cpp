#include "runtime/platform/display_connection.h"

namespace platform {

// Windows' windows need no connection to a display server that could go.
void OnDisplayLost(DisplayLost) {}

}  // namespace platform
