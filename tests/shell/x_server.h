// A private X server (Xvfb) for one test process: started on a free display
// number, DISPLAY pointed at it, and stopped when the object goes away.
#pragma once

#include <sys/types.h>

#include <string>

namespace shelltest {

class XServer {
 public:
  // A screen of width x height at 24 bits.
  XServer(int width = 1920, int height = 1080);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace shelltest
