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

}  // namespace matchframes
