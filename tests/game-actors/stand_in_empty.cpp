// The empty routine, stood in for by name in the binaries that do not
// record it themselves.
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0005A1F0)
