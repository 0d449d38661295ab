// The diagnostic log: one line per step into <dir>/SelmFax.log, rotated by size.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "log/log_format.h"
#include "platform/platform.h"

namespace ravofax {

inline constexpr size_t kLogLineBuffer = 10240;
inline constexpr size_t kLogLineMax = 10238;  // characters before the line feed
inline constexpr int64_t kLogMaxSize = 1048576;
inline constexpr int kLogGenerations = 10;
inline constexpr const char* kLogDirName = "FAX_LOG";
inline constexpr const char* kSeparatorLine = "===============================================";

// Builds one line into buf (kLogLineBuffer bytes): time stamp, the name
// right-aligned in 30, the line number in 3, the message cut to fit with
// every CR and LF inside it made a blank, and a line feed unless the message
// ends in one. Returns the length.
size_t FormatLogLine(char* buf, const platform::LocalTime& t, const char* name, int line, const char* fmt,
                     va_list ap);

// Writes `len` bytes with every LF as CR LF, the bytes that text mode would
// put on disk, so the file is the same on every platform.
size_t ToCrLf(const char* line, size_t len, char* out);

class CFaxLog {
public:
    void OpenLog(const std::string& dir, int write_switch);
    void Write(const char* name, int line, const char* fmt, va_list ap);

    // Stops every log call for good (the client is being destroyed).
    void Shutdown();
    // While suspended, log calls return at once (the log is being changed).
    void Suspend(bool on);

    std::string LogPath();
    // The one flag a log call reads before anything else: open, writing, not suspended.
    bool IsLive() const { return m_bLive.load(std::memory_order_relaxed); }

private:
    void RotateLog(int64_t size);
    void UpdateLive();

    std::mutex m_csLog;
    std::string m_strLogDir;
    std::string m_strLogPath;
    int m_nWriteLog = 0;
    int64_t m_nMaxLogSize = 0;
    // The next generation a rotation moves up; below kLogGenerations - 1
    // only while an attempt that could not finish is pending.
    int m_nRotateFrom = kLogGenerations - 1;
    bool m_bLogOpen = false;
    bool m_bSuspend = false;
    bool m_bShutdown = false;
    std::atomic<bool> m_bLive{false};
};

// Created at module start-up before the client, destroyed at unload.
extern CFaxLog* g_pFaxLog;

inline bool LogIsLive() {
    CFaxLog* log = g_pFaxLog;
    return log && log->IsLive();
}

// Writes one line. Called through Logger, which has checked the format
// against the arguments.
void WriteLog(const char* name, int line, const char* fmt, ...);

// The log calls of one log name: each call's format is checked against its
// arguments while it compiles, and the line logged is the line of the call.
class Logger {
public:
    explicit constexpr Logger(const char* name) : m_name(name) {}

    // A null format writes no line.
    template <class... Args>
    void operator()(LogFormat<std::type_identity_t<Args>...> fmt, Args... args) const {
        if (fmt.format && LogIsLive()) WriteLog(m_name, fmt.line, fmt.format.text(), args...);
    }

private:
    const char* m_name;
};

// Null texts are logged as empty texts, never handed to the formatter.
inline const char* LogText(const char* s) { return s ? s : ""; }

}  // namespace ravofax
