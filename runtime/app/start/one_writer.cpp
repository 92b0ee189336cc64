#include "runtime/app/start/one_writer.h"

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/app/shell.h"
#include "runtime/app/start/switches.h"
#include "runtime/platform/folder_lock.h"

namespace app {

namespace {

constexpr int kLastInstance = 8;

// A number that has folders of its own, other than this one's.
int OtherInstance(int instance) {
  if (instance < 2) return 2;
  return instance < kLastInstance ? instance + 1 : 2;
}

}  // namespace

// The switch stands on a line of its own: a box that wraps the text at
// blanks would otherwise split it from its number.
std::string InstanceInUseText(int instance) {
  const std::string folders = "logs/" + LogName(instance) + ".log and " + HddFolder(instance);
  return std::string(kGame.title) + " is already running on this folder's log and hard disk (" +
         folders +
         "), so this copy did not start.\n\nTo run a second copy beside it, start it with "
         "this switch (after the program's name, in a shortcut's target as well):\n\n"
         "--instance " +
         std::to_string(OtherInstance(instance)) +
         "\n\nInstances 2 to 8 each have a log and a hard disk of their own.";
}

bool TakeInstanceFolders(int instance) {
  // The lock lies with the log it guards, named like it.
  const auto file = ExeDir() / "logs" / (LogName(instance) + ".lock");
  switch (platform::TakeFolderLock(file)) {
    case platform::FolderLock::kTaken:
      return true;
    case platform::FolderLock::kUnusable:
      // The log will say the folder cannot be written; nothing to guard.
      return true;
    case platform::FolderLock::kHeld:
      break;
  }
  // The log is not open: this goes to standard error and the box alone.
  ShowError(InstanceInUseText(instance).c_str());
  return false;
}

}  // namespace app
