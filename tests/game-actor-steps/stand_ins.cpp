// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0003F310)
STAND_IN_ROUTINE(0003F340)
STAND_IN_ROUTINE(0004EDA0)
STAND_IN_ROUTINE(0005C110)
STAND_IN_ROUTINE(00069FD0)
STAND_IN_ROUTINE(00069FF0)
STAND_IN_ROUTINE(0006EF30)
STAND_IN_ROUTINE(0006F080)
STAND_IN_ROUTINE(0006F120)
STAND_IN_ROUTINE(00072CC0)
