// The hand-over between a relaunching process and its successor: the
// predecessor keeps its picture on screen until the successor has shown its
// first frames. Carried by an abstract local socket named after the event.
#pragma once

#include <memory>
#include <string>

#include "runtime/platform/native.h"

namespace platform {

// The predecessor's side.
class HandoverWaiter {
 public:
  // Null when the name cannot be claimed.
  static std::unique_ptr<HandoverWaiter> Create(const std::string& name);
  ~HandoverWaiter();
  // Returns when the successor signals, when it ends, or after `timeout_ms`.
  // True only for the signal.
  bool Wait(Pid successor, int timeout_ms);

 private:
  explicit HandoverWaiter(Descriptor fd) : listen_fd_(fd) {}
  Descriptor listen_fd_;
};

// The successor's side: Open finds a waiting predecessor (kNoDescriptor when none),
// Signal releases it.
Descriptor OpenHandover(const std::string& name);
void SignalHandover(Descriptor handle);

}  // namespace platform
