#include "runtime/app/find_game/game_file_stop.h"

#include <atomic>

#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/kernel/boot/process_end.h"

namespace app {

namespace {

std::atomic<bool> g_another_release{false};

}  // namespace

void NoteAnotherReleaseRuns() {
  g_another_release = true;
}

std::string GameFileStopText(const std::string& file, const std::string& problem) {
  std::string text = "The game cannot go on: its file \"" + file + "\" " + problem + ".\n\n";
  text += g_another_release
              ? "This default.xbe is not the release this build was made from, and may not "
                "match the files beside it; or the game's copy is damaged or incomplete."
              : "The game's copy (its disc image or folder) is damaged or incomplete: copy "
                "it from the disc again.";
  return text;
}

void StopForGameFile(const std::string& file, const std::string& problem) {
  logx::Write(logx::kError, "game file: \"%s\" %s; the game cannot go on", file.c_str(),
              problem.c_str());
  ShowError(GameFileStopText(file, problem).c_str());
  kernel::Shutdown(1);
}

}  // namespace app
