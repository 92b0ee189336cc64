#include "runtime/app/log.h"

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "runtime/platform/stdio_file.h"

namespace logx {

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
std::mutex g_mutex;
std::string g_path;
FILE* g_file = nullptr;

namespace {

std::atomic<bool> s_crashing{false};
// Set while this thread holds the mutex, so that a fault inside Write that
// reaches the crash path on the same thread never waits for itself.
thread_local bool s_holding = false;

// After a trap another thread may hold the log for ever: poll for it for
// half a second. (Polling rather than a timed lock: the timed wait's clock
// variant escapes the thread checker, which then reports every unlock.)
bool LockWithinHalfASecond() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  do {
    if (g_mutex.try_lock()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

bool Lock() {
  if (s_holding) return false;
  if (!s_crashing.load(std::memory_order_relaxed)) {
    g_mutex.lock();
  } else if (!LockWithinHalfASecond()) {
    return false;
  }
  s_holding = true;
  return true;
}

void Unlock() {
  s_holding = false;
  g_mutex.unlock();
}

// What the crash report and the failure messages read back: the messages
// this thread wrote last, cut to a line's worth.
struct Recent {
  char text[kRecentLines][320];
  int count = 0;  // messages written so far; the newest is at (count - 1) % kRecentLines
};
thread_local Recent s_recent;

std::atomic<int> s_copy_fd{-1};

// Every thread's last lines, for the crash report: kept under g_mutex.
struct Last {
  char text[kLastLines][kLastLineSize];
  int count = 0;  // lines kept so far; the newest is at (count - 1) % kLastLines
};
Last s_last;

void Keep(const char* line, size_t length) {
  char* slot = s_last.text[s_last.count % kLastLines];
  size_t n = length < kLastLineSize - 1 ? length : kLastLineSize - 1;
  std::memcpy(slot, line, n);
  // A cut line still ends its line.
  if (n > 0 && slot[n - 1] != '\n') slot[n - 1] = '\n';
  slot[n] = 0;
  ++s_last.count;
}

void Remember(const char* message) {
  if (message[0] == ' ') return;
  char* slot = s_recent.text[s_recent.count % kRecentLines];
  const size_t n = strnlen(message, sizeof s_recent.text[0] - 1);
  std::memcpy(slot, message, n);
  slot[n] = 0;
  ++s_recent.count;
}

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void Init(const std::string& dir, const std::string& name, bool append) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::error_code ec;
  // The folder and the name are UTF-8, whatever the host's own code page.
  const std::filesystem::path folder = platform::PathFromUtf8(dir);
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / platform::PathFromUtf8(name + ".log");
  g_path = platform::Utf8FromPath(file);
  if (g_file) std::fclose(g_file);
  if (!append && std::filesystem::file_size(file, ec) > 0 && !ec)
    std::filesystem::rename(file, platform::PathFromUtf8(g_path + ".1"), ec);
  g_file = platform::OpenStdioFile(file, append ? "a" : "w");
}

void Write(int level, const char* format, ...) {
  if (level < kError) return;

  char message[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Remember(message);

  const double seconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - g_start)
                             .count() /
                         1e9;

  char line[4300];
  int n = std::snprintf(line, sizeof line, "[%9.3f] %s%s\n", seconds,
                        level == kError ? "error: " : "", message);
  if (n < 0) return;
  size_t length =
      static_cast<size_t>(n) < sizeof line - 1 ? static_cast<size_t>(n) : sizeof line - 1;

  if (!Lock()) {
    WriteAll(STDERR_FILENO, line, length);
    const int copy = s_copy_fd.load(std::memory_order_relaxed);
    if (copy >= 0) WriteAll(copy, line, length);
    return;
  }
  if (g_file) {
    std::fwrite(line, 1, length, g_file);
    std::fflush(g_file);
  }
  Keep(line, length);
  WriteAll(STDERR_FILENO, line, length);
  const int copy = s_copy_fd.load(std::memory_order_relaxed);
  if (copy >= 0) WriteAll(copy, line, length);
  Unlock();
}

void Flush() {
  if (!Lock()) return;
  if (g_file) std::fflush(g_file);
  Unlock();
}

const std::string& Path() {
  return g_path;
}

void CopyTo(int fd) {
  s_copy_fd = fd;
}

bool FileOpen() {
  return g_file != nullptr;
}

int RecentLines(const char* lines[kRecentLines]) {
  const int n = s_recent.count < kRecentLines ? s_recent.count : kRecentLines;
  for (int i = 0; i < n; ++i) lines[i] = s_recent.text[(s_recent.count - 1 - i) % kRecentLines];
  return n;
}

int LastLines(char (*out)[kLastLineSize]) {
  const bool locked = Lock();
  const int n = s_last.count < kLastLines ? s_last.count : kLastLines;
  const int first = s_last.count - n;
  for (int i = 0; i < n; ++i) {
    std::memcpy(out[i], s_last.text[(first + i) % kLastLines], kLastLineSize);
    out[i][kLastLineSize - 1] = 0;
  }
  if (locked) Unlock();
  return n;
}

void EnterCrashMode() {
  s_crashing.store(true);
}

bool InCrashMode() {
  return s_crashing.load();
}

}  // namespace logx
