// The stage tracks (title_builder --stage-tracks): the second stage's
// beacon slides down its pillar by a value track that runs the key commands
// the other tracks never use (a key with the tangent shift; a key whose
// mode change waits for the end of the stream, which leaves the track
// holding its last value and emitting it once more when the node's loop
// finishes it), and the round's program applies the stage's value set a
// second time, which frees the first set's value nodes with their track
// chains. A title built without the option has none of it.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fixtures/model_writer.h"
#include "tests/harness/script_builder.h"

namespace title {

// The room of the round's program the option's code lies in, after the
// camera checks' room; a title built with the option has a program that
// much longer.
constexpr uint32_t kStageTracksOffset = 0x2800, kStageTracksEnd = 0x2C00;

// Adds the beacon's slide to its value node's tracks.
void AddStageTrackKeys(std::vector<fixtures::ModelTrack>& tracks);

// Emits, after the stage's settings (`stage` a register holding its
// ModelInstance): when its values play, its first value set applied again.
// Uses `scratch`.
void StageTracksSetUp(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage,
                      const scriptbuild::Operand& scratch);

}  // namespace title
