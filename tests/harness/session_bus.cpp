/*
 * Replaces any bus address the process inherited from its environment.
 */
#include "tests/harness/session_bus.h"

#include <cstdlib>

namespace harness {

void UseNoSessionBus() {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus", 1);
}

}  // namespace harness
