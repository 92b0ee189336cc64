// Test X displays have no D-Bus session bus of their own.
#pragma once

namespace harness {

// Points the D-Bus library at a session bus that is not there. Without an
// address it would autolaunch one for the test's X display: a dbus-daemon
// left running after the test where dbus-launch exists, a leak on the failed
// attempt where it does not. A missing bus fails at once, as on a desktop
// without one. Call before SDL starts its video.
void UseNoSessionBus();

}  // namespace harness
