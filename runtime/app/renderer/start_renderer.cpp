#include "runtime/app/renderer/start_renderer.h"

#include "runtime/app/log.h"
#include "runtime/app/log_place.h"
#include "runtime/app/message_box.h"
#include "runtime/app/renderer/renderer_failure.h"
#include "runtime/app/settings/settings.h"
#include "runtime/platform/stdio_file.h"

namespace gpu {

namespace {

// A cause as the middle of a sentence: without its own full stop.
std::string Clause(std::string cause) {
  while (!cause.empty() && (cause.back() == '.' || cause.back() == ' ')) cause.pop_back();
  return cause.empty() ? "it could not start" : cause;
}

void Announce(const RendererOption& option, bool first) {
  if (first && !option.first_line.empty()) {
    logx::Write(logx::kInfo, "%s", option.first_line.c_str());
  } else {
    logx::Write(logx::kInfo, "gpu: using %s backend", option.name);
  }
}

// The player learns why the renderer the settings chose cannot show the
// game and which one does, and the choice is kept so that the next start
// does not try the first one again.
void TellPassedOver(const RendererOption& passed_over, const std::string& cause,
                    const RendererOption& chosen, const std::filesystem::path& settings_file) {
  std::string why_not;
  const bool kept = app::KeepRendererIn(settings_file, chosen.setting, why_not);
  const std::string file = platform::Utf8FromPath(settings_file);
  const std::string setting = std::string("renderer = \"") + chosen.setting + "\"";
  std::string text = std::string("The ") + passed_over.name +
                     " renderer cannot show the game on this system: " + Clause(cause) +
                     ".\n\nThe game is shown with the " + chosen.name + " renderer instead.";
  if (kept) {
    text += " The choice is kept as\n    " + setting + "\nin " + file +
            ", so the next start uses it at once.";
  } else {
    text += "\nThe choice could not be kept in " + file + " (" + why_not + "), so the next start " +
            "tries " + passed_over.name + " again. To keep it, set\n    " + setting +
            "\nin that file.";
  }
  app::ShowError((text + "\n" + app::WhereTheLogIs()).c_str());
}

}  // namespace

StartedRenderer StartRenderer(const std::vector<RendererOption>& order, uint32_t width,
                              uint32_t height, const std::filesystem::path& settings_file) {
  std::vector<std::string> causes;
  for (size_t i = 0; i < order.size(); ++i) {
    const RendererOption& option = order[i];
    Announce(option, i == 0);
    std::unique_ptr<Backend> renderer = option.create ? option.create() : nullptr;
    if (renderer && renderer->Init(width, height)) {
      if (i > 0 && order[0].keep_the_other)
        TellPassedOver(order[0], causes[0], option, settings_file);
      return {std::move(renderer), {}};
    }
    // Its own last words, before anything else is logged on this thread.
    causes.push_back(app::RendererCause(option.log_prefix));
    // It gives up the window before the next renderer makes its own.
    renderer.reset();
    if (i + 1 < order.size()) {
      logx::Write(logx::kInfo, "gpu: %s backend initialization failed, falling back to %s",
                  option.name, order[i + 1].name);
    }
  }
  if (order.size() == 1) return {nullptr, app::RendererFailureText(causes[0])};
  std::string text = "No renderer can show the game on this system.";
  for (size_t i = 0; i < order.size(); ++i)
    text += std::string("\n") + order[i].name + ": " + Clause(causes[i]) + ".";
  return {nullptr, text + "\n" + app::WhereTheLogIs()};
}

}  // namespace gpu
