// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_in.h"

STAND_IN(0006F5A0)
STAND_IN(0006F710)
STAND_IN(0006FAE0)
STAND_IN(00072250)
