#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// One log line per call. Lines go to stderr and to every installed capture.
void ZRLog(const QString& message);

class ZRDebugLog {
public:
    static bool isLoggingEnabled();
    static void setLoggingEnabled(bool enabled);
    // Logs only while debug logging is on.
    static void log(const QString& message);
};

// Collects log lines while alive; tests use it to observe what was logged.
class ZRLogCapture {
public:
    ZRLogCapture();
    ~ZRLogCapture();
    ZRLogCapture(const ZRLogCapture&) = delete;
    ZRLogCapture& operator=(const ZRLogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& fragment) const;

private:
    friend void ZRLog(const QString& message);
    QStringList m_lines;
};

// Stops the process; for programmer errors only.
[[noreturn]] void ZRFatalError(const QString& message);
void ZRAssert(bool condition, const QString& message);
