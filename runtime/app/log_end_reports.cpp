// Summaries written once at the end of the run.
#include <mutex>
#include <vector>

#include "runtime/app/log.h"

namespace logx {
namespace {

std::mutex& ReportLock() {
  static std::mutex s_lock;
  return s_lock;
}

std::vector<void (*)()>& Reports() {
  static std::vector<void (*)()> s_reports;
  return s_reports;
}

}  // namespace

void AtEnd(void (*report)()) {
  std::lock_guard<std::mutex> lock(ReportLock());
  Reports().push_back(report);
}

void WriteEndReports() {
  std::vector<void (*)()> due;
  {
    std::lock_guard<std::mutex> lock(ReportLock());
    due.swap(Reports());
  }
  for (auto* report : due) report();
}

}  // namespace logx
