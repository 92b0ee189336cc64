// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_in.h"

STAND_IN(000119C0)
STAND_IN(00012260)
STAND_IN(00015590)
STAND_IN(000156B0)
STAND_IN(0001D030)
STAND_IN(0001D9F0)
STAND_IN(0001E650)
STAND_IN(0001E6C0)
STAND_IN(0001E7F0)
STAND_IN(00092340)
STAND_IN(000C0030)
