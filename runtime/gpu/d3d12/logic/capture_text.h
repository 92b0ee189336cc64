// What a frame capture writes: the pictures' file header, the lines of
// "frame.txt" and where the capture goes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/d3d12/logic/pipeline_key.h"
#include "runtime/gpu/shaders/draw_constants.h"
#include "runtime/gpu/state/state.h"

namespace gpu::d3d12 {

// The 54-byte header of a 32-bit top-down picture of width × height.
std::array<uint8_t, 54> BmpHeader(uint32_t width, uint32_t height);

// The folder named by TARNWICK_CAPTURE_DIR (read once); empty when unset.
const std::filesystem::path& CaptureDir();
// The folder of one capture: the capture folder (relative to the program's
// folder when relative) with a sub-folder named HHMMSS.
std::filesystem::path CaptureFolder(const std::filesystem::path& program_dir,
                                    const std::filesystem::path& capture_dir, int hour, int minute,
                                    int second);

// One texture stage as a draw line reports it.
struct StageNote {
  bool described = false;
  uint32_t data = 0, format = 0, width = 0, height = 0;
  bool target = false;   // one of the renderer's render targets
  bool unbound = false;  // no host texture on the stage
};

// A draw's line up to its end (the caller adds "\n" and the shader files).
std::string DrawLine(uint32_t number, const State& state, uint32_t color_data, uint32_t depth_data,
                     uint32_t primitive, uint32_t count, const PsoKey& key,
                     const DrawConstants& constants, const StageNote (&stages)[4]);
// The details of a small draw (at most 6 vertices): its first four assembled
// vertices, the non-zero vertex constants and the pixel constants.
std::string SmallDrawDetails(const State& state, const Assembled& assembled, uint32_t count,
                             const DrawConstants& constants);

}  // namespace gpu::d3d12
