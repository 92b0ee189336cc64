// Recording fakes of the routines every mode handler and its frame call,
// shared by the binaries that run the handlers over fakes.
#include "tests/game-modes/recorder.h"

RECORDING_FAKE(00078D70, "loader step", 1, 0)
RECORDING_FAKE(000BA2B0, "display list", 2, 0)
RECORDING_FAKE(000791D0, "frame begin", 0, 0)
RECORDING_FAKE(000274B0, "entry walk", 0, 0)
RECORDING_FAKE(00026C60, "present", 0, 0)
RECORDING_FAKE(0007BF50, "message", 1, 0)
RECORDING_FAKE(0007BE50, "message 0", 0, 0)
RECORDING_FAKE(000798B0, "report", 1, 0)
RECORDING_FAKE(0007BA80, "recorder", 1, 0)
RECORDING_FAKE(0007BAE0, "recorder stop", 0, 0)
RECORDING_FAKE(00079440, "layer", 1, 0)
RECORDING_FAKE(00079480, "layer off", 0, 0)
RECORDING_FAKE(000791B0, "mode step", 0, 0)
RECORDING_FAKE(000B5AF0, "2d reset", 0, 0)
RECORDING_FAKE(000751D0, "release", 2, 0)
RECORDING_FAKE(00078350, "load option", 1, 0)
RECORDING_FAKE(00077BF0, "open file", 2, 0x4400)
RECORDING_FAKE(000759B0, "load", 2, guest::Arg(ctx, 0) + 0x10000)
RECORDING_FAKE(000B2EA0, "texture", 2, 0)
RECORDING_FAKE(00077DE0, "close file", 1, 0)
