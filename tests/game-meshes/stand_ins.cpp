// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(00011070)
STAND_IN_ROUTINE(000110D0)
STAND_IN_ROUTINE(00011900)
STAND_IN_ROUTINE(000119C0)
STAND_IN_ROUTINE(000190D0)
STAND_IN_ROUTINE(00019160)
STAND_IN_ROUTINE(00023F40)
STAND_IN_ROUTINE(0005A1F0)
STAND_IN_ROUTINE(000ED090)
