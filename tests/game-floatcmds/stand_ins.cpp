// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0006D650)
STAND_IN_ROUTINE(000AB3A0)
