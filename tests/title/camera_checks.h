// The camera checks (title_builder --camera-checks): once the combatant
// camera has its first combatant, the camera's program turns on the
// record's distance-driven field of view and a slow orbit of the fighters,
// works the script's vector commands on the record's eye and target (their
// cross product, the point midway, their distance, the heading of the
// cross product), prints the record through the camera family, and makes
// the view off-centre for one frame (its projection's extents those of its
// own perspective). A title built without the option emits none of it.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Where the checks lie in the round's program image, after the other
// options' rooms (the match panels' last); a title built with the option
// has a program that much longer.
constexpr uint32_t kCameraChecksOffset = 0x2100, kCameraChecksEnd = 0x2400;

// Emits, for the camera's program's frame (after the record's update,
// before its application; `record` its CameraRecord, `view` the view), the
// checks above, done once. Uses r8 to r10 and r21.
void CameraChecks(scriptbuild::ScriptImage& img, const scriptbuild::Operand& record,
                  const scriptbuild::Operand& view);

}  // namespace title
