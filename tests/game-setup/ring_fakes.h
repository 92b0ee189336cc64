// Recording stand-ins (strong definitions in this binary) for what the
// ring selection screen, the selection resources and round control call:
// task creation, the heap, the camera-view setters, entries, lights, files,
// the resource cache, the program start, the broadcast and the port
// objects. Each call appends "name args..." (hex) to one trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ring_fakes {

extern std::vector<std::string> g_trace;
// What the next calls answer.
extern uint32_t g_task;     // sub_0007BD30: task data, 0 = heap full
extern uint32_t g_block;    // sub_00079FF0
extern uint32_t g_program;  // sub_000DC4C0: task data, 0 = not started
extern uint32_t g_camera;   // sub_000284C0
std::vector<std::string> Matching(const std::string& prefix);
void Reset();

}  // namespace ring_fakes
