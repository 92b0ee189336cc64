// The empty routine, stood in for by name in the binaries that do not
// record it themselves.
#include "tests/harness/stand_in.h"

STAND_IN(0005A1F0)
