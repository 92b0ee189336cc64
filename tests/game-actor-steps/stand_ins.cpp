// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_in.h"

STAND_IN(0003F310)
STAND_IN(0003F340)
STAND_IN(0004EDA0)
STAND_IN(0005C110)
STAND_IN(00069FD0)
STAND_IN(00069FF0)
STAND_IN(0006EF30)
STAND_IN(0006F080)
STAND_IN(0006F120)
STAND_IN(00072CC0)
