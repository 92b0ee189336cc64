// This title's hooks: the keyboard and F1 (OnMessage), the settings menu
// frame (OnUi), the keyboard and host pads on the console's four ports
// (OnPad) and the matching rumble routing (OnRumble).
#pragma once

#include <chrono>
#include <cstdint>

#include "runtime/input/pad.h"

namespace app {

bool OnMessage(void* window, uint32_t msg, uint64_t wparam, int64_t lparam, int64_t* result);
void OnUi(double fps);
void OnPad(int port, input::Pad& pad);
void OnRumble(int port, uint16_t& left, uint16_t& right);

// The host pad layer as the pad hooks reach it.
struct PadHost {
  input::Pad (*poll)(int slot);
  void (*rumble)(int slot, uint16_t left, uint16_t right);
};

// OnPad and OnRumble over a given pad layer and clock.
void RemapPad(int port, input::Pad& pad, const PadHost& host,
              std::chrono::steady_clock::time_point now);
void RouteRumble(int port, uint16_t& left, uint16_t& right, const PadHost& host);

// Ends the start-up window as the keyboard's Start does: scripted runs hold
// their pads' buttons on purpose, present by present.
void EndStartUpWindow();

// Forgets held keys, the keyboard's activation, the start-up window and the
// routed rumble speeds, as at process start (tests begin each case here).
void ResetPadHooks();

}  // namespace app
