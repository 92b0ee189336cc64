// Recording fakes of the modules the game's main starts, shared by the
// binaries that run the main over fakes.
#include "tests/game-modes/recorder.h"

RECORDING_FAKE(00079500, "system", 0, 0)
RECORDING_FAKE(0007B980, "pads", 0, 0)
RECORDING_FAKE(00079530, "game heap", 1, 0)
RECORDING_FAKE(00079790, "engine", 0, 0)
RECORDING_FAKE(00079980, "seed", 1, 0)
RECORDING_FAKE(000799B0, "angles", 0, 0)
RECORDING_FAKE(0007BE30, "task ring", 0, 0)
RECORDING_FAKE(00076FC0, "file service", 1, 0)
RECORDING_FAKE(00076960, "directory", 2, 0)
RECORDING_FAKE(00077910, "handles", 1, 0)
RECORDING_FAKE(000787B0, "file cache", 1, 0)
RECORDING_FAKE(00078E20, "load queue", 1, 0)
RECORDING_FAKE(000C2B90, "sound", 4, 0)
RECORDING_FAKE(00074C50, "resource cache", 1, 0)
RECORDING_FAKE(000C28C0, "sound mask", 1, 0)
RECORDING_FAKE(000B5770, "field mode", 1, 0)
// The movie player with a decoder that cannot open a movie: nothing plays.
RECORDING_FAKE(000C3E40, "movie", 3, 0)
RECORDING_FAKE(000B5750, "display flags", 1, 0)
