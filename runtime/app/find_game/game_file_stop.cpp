/*
 * Turns a damaged or unreadable game file into a logged error, a message box and the end of the
 * program with status 1. A problem is either acted on at once, or noted and left until the crash
 * report asks for it or the note is cleared. Both routes take their box from the same text, whose
 * closing advice depends on a process-wide flag for another release.
 */
#include "runtime/app/find_game/game_file_stop.h"

#include <atomic>
#include <cstdio>

#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/process.h"

namespace app {

namespace {

std::atomic<bool> g_another_release{false};

// The noted problem in fixed buffers: the crash report reads it on its
// signal stack.
char g_noted_file[256];
char g_noted_problem[160];
std::atomic<bool> g_noted{false};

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

void NoteGameFileProblem(const std::string& file, const std::string& problem) {
  std::snprintf(g_noted_file, sizeof g_noted_file, "%s", file.c_str());
  std::snprintf(g_noted_problem, sizeof g_noted_problem, "%s", problem.c_str());
  // Raised after both buffers are filled, so a first note is complete once the flag is seen. Names
  // are cut to 255 bytes and problems to 159.
  g_noted = true;
}

void ClearGameFileProblem() {
  g_noted = false;
}

void StopForNotedGameFile(const char* more) {
  if (!g_noted.load()) return;
  logx::Write(logx::kError, "game file: \"%s\" %s; the game cannot go on", g_noted_file,
              g_noted_problem);
  // The text ends without a newline, so `more` has to bring its own separator, and it must not be
  // null.
  ShowError((GameFileStopText(g_noted_file, g_noted_problem) + more).c_str());
  logx::Write(logx::kInfo, "Exit (1)");
  logx::Flush();
  platform::ExitNow(1);
}

void StopForGameFile(const std::string& file, const std::string& problem) {
  logx::Write(logx::kError, "game file: \"%s\" %s; the game cannot go on", file.c_str(),
              problem.c_str());
  ShowError(GameFileStopText(file, problem).c_str());
  kernel::Shutdown(1);
}

}  // namespace app
