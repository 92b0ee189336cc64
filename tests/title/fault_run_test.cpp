// The title built to fault: the game reads a pointer from the title's own
// section, all 0x10 bytes, and reads through it at guest 10101010, where no
// memory is. The program stops there with a crash report whose log lines
// name the guest address and the game routine that read it.
#include "tests/title/whole_run.h"

namespace {

TEST(FaultRun, AGuestReadFaultNamesItsAddressAndRoutineAndWritesACrashReport) {
  fixtures::ScratchFolder folder;
  wholerun::Options options;
  options.faulting = true;
  const wholerun::Result run = wholerun::Run(folder, options);
  EXPECT_NE(run.status, 0) << run.printed;
  for (const char* line :
       {", guest 10101010\n", "routine sub_000EC050, called from sub_000DCE50", "crash report: "})
    EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
  // The log ends, as every run's does, with the exit line: the status of a
  // death by SIGSEGV as a shell shows it.
  EXPECT_TRUE(run.log.size() >= 11 && run.log.compare(run.log.size() - 11, 11, "Exit (139)\n") == 0)
      << run.log.substr(run.log.size() > 400 ? run.log.size() - 400 : 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "CrashDumps") &&
              !std::filesystem::is_empty(folder / "CrashDumps"));
}

}  // namespace
