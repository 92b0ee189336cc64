#include "runtime/platform/display_connection.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

// Xlib's XIOErrorHandler and XSetIOErrorHandler, with the Display left
// opaque: the program does not build against the X headers.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);

std::atomic<DisplayLost> s_lost{nullptr};

int OnIoError(void*) {
  if (const DisplayLost lost = s_lost.load()) lost();
  // A handler that returns gets the library's exit(): end here instead.
  ::_exit(1);
}

}  // namespace

void OnDisplayLost(DisplayLost lost) {
  // Only when the video layer has loaded the library: with another driver
  // there is no connection to watch.
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!x11) return;
  const auto set = reinterpret_cast<SetIoErrorHandler>(::dlsym(x11, "XSetIOErrorHandler"));
  if (set) {
    s_lost = lost;
    set(&OnIoError);
  }
  ::dlclose(x11);  // the video layer's own reference keeps it loaded
}

}  // namespace platform
