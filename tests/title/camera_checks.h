// The camera checks (title_builder --camera-checks): once the combatant
// camera has its first combatant, the camera's program turns on the
// record's distance-driven field of view and a slow orbit of the fighters,
// works the script's vector commands on the record's eye and target (their
// cross product, the point midway, their distance, the heading of the
// cross product), prints the record through the camera family, and makes
// the view off-centre for one frame (its projection's extents those of its
// own perspective); and it makes a group of the object-script runner whose
// thread works the float vector and matrix commands once (as soon as the
// runner has started). A title built
// without the option emits none of it.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Where the checks lie in the round's program image, after the other
// options' rooms (the match panels' last), and the object script after
// them; a title built with the option has a program that much longer.
constexpr uint32_t kCameraChecksOffset = 0x2100, kCameraObjectScript = 0x2500,
                   kCameraChecksEnd = 0x2700;

// Emits, for the camera's program's frame (after the record's update,
// before its application; `record` its CameraRecord, `view` the view), the
// checks above, done once. Uses r8 to r11 and r21.
void CameraChecks(scriptbuild::ScriptImage& img, const scriptbuild::Operand& record,
                  const scriptbuild::Operand& view);

}  // namespace title
