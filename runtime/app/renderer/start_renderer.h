// Starting the renderer the game is shown with: the one place that decides
// which renderer runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/backend/create.h"

namespace gpu {

struct StartedRenderer {
  std::unique_ptr<Backend> renderer;  // started; null when none could start
  std::string failure;                // then the player's message, naming every cause
};

// Starts the renderers of `order` in turn for a guest back buffer of
// width x height, until one can show the game. A renderer that cannot gives
// way to the next with a line in the log; where the one passed over keeps
// the other (Direct3D 12 giving way to Vulkan), the choice is kept in the
// settings file and a message tells the player what happened, what runs and
// where it is kept. Call on the game's thread (the renderers start there).
StartedRenderer StartRenderer(const std::vector<RendererOption>& order, uint32_t width,
                              uint32_t height, const std::filesystem::path& settings_file);

}  // namespace gpu
