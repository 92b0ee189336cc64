// NodeController records: the rules a node's controller step applies after
// its local matrix is rebuilt, cloned from the read-only descriptions of the
// node templates, bound to the live nodes they name, switched on and off by
// value nodes, searched and freed.
//
// NodeController (28 bytes): +0 next, +4 control (bit 31 active, bits 28..30
// kind, bits 0..27 id), +8 16 bytes of kind data, +24 activation value node.
// Kind 0 data is an ExpressionBlock: +0 function (guest code, or an evaluator
// program when +12 is 1), +4 first InputSource, +8 input count (-1 until
// counted), +12 evaluator flag. Kind 1: +8 the referenced node (locked).
// Kind 2: +8 the float limit. Kind 4: +8 and +12 parameters.
// InputSource (12 bytes): +0 next, +4 component mask, +8 node (locked).
//
// ControllerTemplate: +0 next, +4 control, +8 kind data (expression template,
// node key, limit, or pointer to two words). ExpressionTemplate: +0 function
// or program, +4 input array of {mask, node key} ending at a zero key.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::scene::controllers {

constexpr uint32_t kControllerPool = 0x9A1F18;
constexpr uint32_t kInputSourcePool = 0x9A1F44;
constexpr uint32_t kLimitFactor = 0x13FD04;  // f32: scales the limits of ids 1 to 6
constexpr uint32_t kThreshold = 0x13FD10;    // f64: activation threshold
constexpr uint32_t kNoFunctionValue = 0x13FC68;
constexpr uint32_t kReportFile = 0x140B88, kReportText = 0x140BB4, kBadKindLine = 895;
constexpr uint32_t kRecordSize = 28, kSourceSize = 12;

constexpr uint32_t kNext = 0, kControl = 4, kData = 8, kValueNode = 24;
constexpr uint32_t kFunction = 8, kSources = 12, kCount = 16, kEvaluator = 20;  // kind 0
constexpr uint32_t kTarget = 8;                                                 // kind 1
constexpr uint32_t kSourceNext = 0, kSourceMask = 4, kSourceNode = 8;

constexpr uint32_t kActive = 0x80000000, kKindBits = 0x70000000, kIdBits = 0x0FFFFFFF;
constexpr uint32_t kKindShift = 28;

// The controller step's switches: limits by id - 1 (lower and upper limit of
// rotation x, y, z and translation x, y), and the components gathered for mask
// bits 0x1 to 0x10 through a byte table.
inline constexpr uint32_t kLimitBodies[] = {0x1DCCD, 0x1DCE9, 0x1DD05, 0x1DD21, 0x1DD36,
                                            0x1DD4B, 0x1DD60, 0x1DD75, 0x1DD8A, 0x1DD99};
inline constexpr guest::JumpTable kLimitCases{"controller limit cases", 0x1DDD0, kLimitBodies};
constexpr uint32_t kLimitIds = 12;
inline constexpr uint32_t kComponentBodies[] = {0x1E290, 0x1E2A0, 0x1E2B0, 0x1E2C0, 0x1E414};
inline constexpr guest::JumpTable kComponentCases{"controller component cases", 0x1E490,
                                                  kComponentBodies};
constexpr uint32_t kComponentBytes = 0x1E4A4;

inline uint32_t KindOf(uint32_t control) {
  return (control & kKindBits) >> kKindShift;
}

}  // namespace game::scene::controllers

GUEST_DECLARE(0001D960);  // registers the controller and input source pools
GUEST_DECLARE(0001D980);  // -> the controller pool
GUEST_DECLARE(0001D990);  // -> the input source pool
GUEST_DECLARE(0001E6C0);  // ControllersClone(description) -> chain or 0
GUEST_DECLARE(0001E650);  // ControllersBind(chain, description)
GUEST_DECLARE(0001E570);  // SourcesBind(first source, input array)
GUEST_DECLARE(0001E520);  // esi block, ecx expression template: fills the block
GUEST_DECLARE(0001E4C0);  // eax input array -> eax first source or 0
GUEST_DECLARE(0001E7F0);  // ControllersFree(chain)
GUEST_DECLARE(0001DE00);  // () -> x87: the value of an expression without a function
GUEST_DECLARE(0001DB10);  // ControllersSetValues(chain, value list)
GUEST_DECLARE(0001DA70);  // ControllersAnimate(chain)
GUEST_DECLARE(0001DA30);  // activation callback (record, property id, float*)
GUEST_DECLARE(0001DAA0);  // ControllersRestartMasked(chain, float value, mask)
GUEST_DECLARE(0001DAE0);  // ControllersRestart(chain, float value)
GUEST_DECLARE(0001D9A0);  // ControllerControl(record) -> control or 0
GUEST_DECLARE(0001D9B0);  // ControllerSet(record, mask)
GUEST_DECLARE(0001D9D0);  // ControllerClear(record, mask)
GUEST_DECLARE(0001D9F0);  // ControllerFind(chain, kind bits, id) -> active record or 0
