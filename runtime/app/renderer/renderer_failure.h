// The message a player gets when the renderer cannot start.
#pragma once

#include <string>

namespace app {

// "The renderer could not start: <the failing call, as the renderer logged
// it>." and where the log is. Call on the thread that tried to start it.
std::string RendererFailureText();

}  // namespace app
