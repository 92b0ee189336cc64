// Writing a text to a file descriptor with nothing but write(2): what a
// fatal-signal handler may do.
#pragma once

#include <unistd.h>

#include <cstring>

namespace app {

// Writes all of `text`, or as much as the descriptor takes.
inline void WriteText(int fd, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace app
