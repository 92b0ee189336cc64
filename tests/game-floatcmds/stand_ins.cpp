// The routines these tests stand in for by name (harness::StandIn); each
// runs its own body when the running test installed no stand-in.
#include "tests/harness/stand_in.h"

STAND_IN(0006D650)
STAND_IN(000AB3A0)
