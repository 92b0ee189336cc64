// The runtime's single log: one text file per process in "logs", every line
// also copied to standard error.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// MinGW's plain printf archetype is Microsoft's, which knows no %zu or %llu;
// the run-time library used there formats as GNU does.
#ifdef __MINGW32__
#define LOGX_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define LOGX_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

namespace logx {

// 1 trace and 2 warning are never written; 3 error; 4 information.
enum Level : int { kTrace = 1, kWarning = 2, kError = 3, kInfo = 4 };

// Opens dir/name.log, appending (a relaunch) or starting a new file; a new
// file keeps the previous one as name.log.1, so the record of a crash
// survives the next start. Failure leaves the log on standard error alone.
void Init(const std::string& dir, const std::string& name, bool append);

// One line "[%9.3f] %s%s\n": seconds since start, "error: " for level 3, the message.
void Write(int level, const char* format, ...) LOGX_PRINTF_FORMAT(2, 3);

void Flush();

const std::string& Path();
// True when Init opened the file; otherwise lines go to standard error only.
bool FileOpen();

// The last kRecentLines messages the calling thread wrote (at a written
// level), newest first, without time stamp or prefix; returns how many.
// Indented messages (the lines of a register or stack report) continue the
// line above them and are left out. Reads thread-local memory only, so a
// fatal-signal handler may call it.
constexpr int kRecentLines = 8;
int RecentLines(const char* lines[kRecentLines]);

// The last kLastLines lines written by any thread (errors and information),
// oldest first, as they stand in the file (time stamp and prefix included,
// newline ended). Copies them into `out` and returns how many. Safe on the
// crash path: it waits for the log no longer than crash mode does, and reads
// the lines without the lock when another thread keeps it.
constexpr int kLastLines = 40;
constexpr int kLastLineSize = 320;
int LastLines(char (*out)[kLastLineSize]);

// While `fd` is not -1, every written line is copied to it as well: the
// crash report takes the lines the crash path logs.
void CopyTo(int fd);

// Called once a fatal path has begun (a guest trap, a crash): from then on the
// log never waits long for its mutex, since the thread that holds it may be
// the one that crashed; a line that cannot take the lock goes to standard
// error alone.
void EnterCrashMode();
// True once EnterCrashMode has been called.
bool InCrashMode();

// True for the first `limit` calls on `counter`: keeps a repeated line from
// flooding the log. The counter stops rising at the limit, so it never wraps.
inline bool FirstFew(std::atomic<uint32_t>& counter, uint32_t limit) {
  return counter.load(std::memory_order_relaxed) < limit &&
         counter.fetch_add(1, std::memory_order_relaxed) < limit;
}

// Registers a summary line writer that runs once when the program ends in an
// orderly way (shutdown or relaunch): for what was counted instead of logged.
void AtEnd(void (*report)());
// Runs every registered summary once; later calls write nothing.
void WriteEndReports();

}  // namespace logx
