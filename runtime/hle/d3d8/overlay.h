// The console's video overlay, which this system does not have: movie frames
// (packed 4:2:2 YUV) are converted into a colour buffer on the CPU, and the
// game is paced to 30 frames per second while a movie shows.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

// stdcall (on): the overlay on, or off (which forgets its surface).
GUEST_DECLARE(000F0320);
// stdcall (surface, source rect, destination rect, colour-key enable, key):
// shows the surface through the overlay.
GUEST_DECLARE(000F01A0);

namespace d3d {

extern bool g_overlay_enabled;
extern uint32_t g_overlay_surface;  // surface of the current movie frame; 0 = none

// Converts the frame in surface `source` into colour surface `destination`,
// unless it is the same frame converted last time.
void DrawOverlay(uint32_t source, uint32_t destination);

// The next 30 Hz deadline after `next` at clock reading `now` (ns): one period
// on, or `now` itself when `next` lies more than one period ahead or behind.
int64_t NextMovieDeadline(int64_t next, int64_t now);
void PaceMovie30();

// One pixel pair: Y0, U, Y1, V into two pixels of bytes B, G, R, 255.
void ConvertPair(const uint8_t yuyv[4], uint8_t out[8]);

}  // namespace d3d
