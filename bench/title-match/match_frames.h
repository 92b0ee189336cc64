// What the match-frames program and its benchmark agree on: which presents
// are measured and the log line that carries the figures.
#pragma once

#include <cstdint>

namespace matchframes {

// The round has started well before this present on the pads' route (it
// starts near present 1070); the measured frames are the ones after it.
constexpr uint32_t kFirstPresent = 1100;
constexpr uint32_t kFrames = 600;
constexpr uint32_t kLastPresent = kFirstPresent + kFrames;

// Logged at kFirstPresent, when the measured frames begin.
constexpr char kBeginLine[] = "match frames: measured from present";
// Logged at kLastPresent, before the run ends: the frame thread's processor
// time over the measured frames (ns), the task calls they made, the draws
// the renderer received and the tasks in the ring at the last frame.
constexpr char kFiguresLine[] = "match frames: figures";
constexpr char kFiguresFormat[] =
    "match frames: figures cpu_ns %lld task_calls %llu draws %llu tasks %llu";

// The render-frames program (render_frames_main.cpp), with the real Vulkan
// renderer: its run goes on a few presents past kLastPresent, so that the
// render thread, a frame behind the game, also reaches it.
constexpr uint32_t kRenderRunPresents = kLastPresent + 4;
// Logged by the render thread at its kLastPresent: its processor time over
// the measured frames, the part of it inside Vulkan driver calls, the calls
// timed and what timing one call costs (ns, already taken off both times).
constexpr char kRenderFiguresLine[] = "render frames: render thread";
constexpr char kRenderFiguresFormat[] =
    "render frames: render thread cpu_ns %lld driver_ns %lld driver_calls %llu timer_ns %lf";
// Logged by the game's frame thread at kLastPresent: its processor time over
// the measured frames.
constexpr char kGameFiguresLine[] = "render frames: game thread";
constexpr char kGameFiguresFormat[] = "render frames: game thread cpu_ns %lld";

}  // namespace matchframes
