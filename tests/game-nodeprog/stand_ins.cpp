// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0006F5A0)
STAND_IN_ROUTINE(0006F710)
STAND_IN_ROUTINE(0006FAE0)
STAND_IN_ROUTINE(00072250)
