#include "log/fax_log.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace ravofax {

CFaxLog* g_pFaxLog = nullptr;

size_t FormatLogLine(char* buf, const platform::LocalTime& t, const char* name, int line, const char* fmt,
                     va_list ap) {
    // Only the line's own bytes are ever read, so the buffer is not cleared first.
    int n = snprintf(buf, kLogLineMax + 1, "%04d%02d%02d %02d%02d%02d[%30s():%3d]: ", t.year, t.month, t.day,
                     t.hour, t.minute, t.second, name, line);
    size_t len = n < 0 ? 0 : static_cast<size_t>(n);
    if (len > kLogLineMax) len = kLogLineMax;
    if (len < kLogLineMax) {
        const size_t start = len;
        int m = vsnprintf(buf + len, kLogLineMax + 1 - len, fmt, ap);
        if (m > 0) len += static_cast<size_t>(m) < kLogLineMax - len ? static_cast<size_t>(m) : kLogLineMax - len;
        // The texts of a message come from the host and the library: a CR or
        // LF inside one would start a line of their choosing. Only a final
        // line feed ends the line.
        const size_t end = len > start && buf[len - 1] == '\n' ? len - 1 : len;
        if (memchr(buf + start, '\n', end - start) || memchr(buf + start, '\r', end - start))
            for (size_t i = start; i < end; ++i)
                if (buf[i] == '\r' || buf[i] == '\n') buf[i] = ' ';
    }
    if (len == 0 || buf[len - 1] != '\n') buf[len++] = '\n';
    buf[len] = '\0';
    return len;
}

size_t ToCrLf(const char* line, size_t len, char* out) {
    size_t o = 0;
    for (size_t i = 0; i < len; ++i) {
        if (line[i] == '\n') out[o++] = '\r';
        out[o++] = line[i];
    }
    return o;
}

void CFaxLog::UpdateLive() {
    m_bLive.store(m_bLogOpen && m_nWriteLog != 0 && !m_bSuspend && !m_bShutdown, std::memory_order_relaxed);
}

void CFaxLog::OpenLog(const std::string& dir, int write_switch) {
    // Built before anything changes: a failure leaves the log where it was.
    std::string logDir = dir;
    std::string logPath = dir.empty() ? std::string() : dir + platform::kPathSep + "SelmFax" + ".log";
    std::lock_guard<std::mutex> lock(m_csLog);
    if (logPath != m_strLogPath) m_nRotateFrom = kLogGenerations - 1;
    m_strLogDir.swap(logDir);
    m_strLogPath.swap(logPath);
    m_nWriteLog = write_switch;
    m_nMaxLogSize = kLogMaxSize;
    m_bLogOpen = !m_bShutdown;
    UpdateLive();
}

void CFaxLog::Suspend(bool on) {
    std::lock_guard<std::mutex> lock(m_csLog);
    m_bSuspend = on;
    UpdateLive();
}

void CFaxLog::Shutdown() {
    std::lock_guard<std::mutex> lock(m_csLog);
    m_bShutdown = true;
    m_bLogOpen = false;
    UpdateLive();
}

std::string CFaxLog::LogPath() {
    std::lock_guard<std::mutex> lock(m_csLog);
    return m_strLogPath;
}

void CFaxLog::Write(const char* name, int line, const char* fmt, va_list ap) {
    char buf[kLogLineBuffer];
    char out[2 * kLogLineBuffer];
    std::lock_guard<std::mutex> lock(m_csLog);
    // Checked again under the lock: the settings may have changed since the fast test.
    if (!(m_bLogOpen && m_nWriteLog != 0 && !m_bSuspend && !m_bShutdown)) return;
    size_t len = FormatLogLine(buf, platform::Now(), name, line, fmt, ap);
    size_t outlen = ToCrLf(buf, len, out);
    int64_t size = -1;
    int fd = m_strLogPath.empty() ? -1 : platform::OpenAppend(m_strLogPath);
    if (fd < 0 && !m_strLogDir.empty()) {
        // The directory may have gone since the switch made it: make it
        // again, one level as the switch does, rather than lose every line.
        platform::CreateDir(m_strLogDir);
        fd = platform::OpenAppend(m_strLogPath);
    }
    if (fd >= 0) {
        // One write, straight to the file: nothing is buffered between lines.
        platform::Append(fd, out, outlen);
        size = platform::EndOf(fd);
        platform::Close(fd);
    }
    // The line is on disk: a rotation that cannot allocate its names is
    // tried again after the next line, and never fails the caller.
    try {
        RotateLog(size);
    } catch (...) {
    }
}

void CFaxLog::RotateLog(int64_t size) {
    // The size is known from the write; only a failed open needs the file's status.
    if (size < 0) size = platform::FileSize(m_strLogPath);
    if (size < 0 || size < m_nMaxLogSize) return;
    // A generation that cannot move (another process holds it open, or
    // something is in its way) ends the attempt there: going on would delete
    // the generation below it. The file grows meanwhile, and the next attempt
    // resumes at the step that failed, so no generation moves twice.
    for (; m_nRotateFrom >= 1; --m_nRotateFrom) {
        std::string older = m_strLogPath + "." + std::to_string(m_nRotateFrom);
        std::string newer = m_strLogPath + "." + std::to_string(m_nRotateFrom + 1);
        if (!platform::PathExists(older)) continue;
        platform::Remove(newer);
        if (!platform::Rename(older, newer)) return;
    }
    if (!platform::Rename(m_strLogPath, m_strLogPath + ".1")) return;
    m_nRotateFrom = kLogGenerations - 1;
}

void WriteLog(const char* name, int line, const char* fmt, ...) {
    CFaxLog* log = g_pFaxLog;
    if (!log || !log->IsLive()) return;
    va_list ap;
    va_start(ap, fmt);
    log->Write(name, line, fmt, ap);
    va_end(ap);
}

}  // namespace ravofax
