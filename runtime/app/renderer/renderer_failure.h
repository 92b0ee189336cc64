// Why a renderer could not start, in the words of its own log lines.
#pragma once

#include <string>

namespace app {

// The cause of the newest start failure of the renderer whose log lines
// begin with `prefix` ("vulkan: ", "d3d12: "), without the prefix: its
// failing call as it logged it; empty when it logged none. Call on the
// thread that tried to start it, before it logs anything else.
std::string RendererCause(const char* prefix);

// "The renderer could not start: <cause>." and where the log is: the
// message when the only renderer to try could not start.
std::string RendererFailureText(const std::string& cause);

}  // namespace app
