// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_in.h"

STAND_IN(00011070)
STAND_IN(000110D0)
STAND_IN(00011900)
STAND_IN(000119C0)
STAND_IN(000190D0)
STAND_IN(00019160)
STAND_IN(00023F40)
STAND_IN(0005A1F0)
STAND_IN(000ED090)
