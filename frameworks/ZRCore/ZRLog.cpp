#include "ZRCore/ZRLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

std::vector<ZRLogCapture*>& captures()
{
    static std::vector<ZRLogCapture*> list;
    return list;
}

// Local time to the millisecond. localtime_r reads the zone once; QDateTime reads it again for every
// line, which made logging a long list of links cost more than queueing it.
QByteArray timestamp()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld", local.tm_year + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec / 1000000);
    return QByteArray(text, qMax(0, qMin<int>(length, int(sizeof text) - 1)));
}

bool& debugLoggingFlag()
{
    static bool enabled = qEnvironmentVariableIsSet("TROVIK_DEBUG_LOG");
    return enabled;
}
} // namespace

void ZRLog(const QString& message)
{
    QMutexLocker lock(&logMutex());
    // Messages carry titles and server texts; a line break in one must not start a line of its own.
    QByteArray text = message.toUtf8();
    text.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r");
    const QByteArray line = timestamp() + " trovik: " + text + '\n';
    std::fputs(line.constData(), stderr);
    for (ZRLogCapture* capture : captures())
        capture->m_lines.append(message);
}

bool ZRDebugLog::isLoggingEnabled() { return debugLoggingFlag(); }
void ZRDebugLog::setLoggingEnabled(bool enabled) { debugLoggingFlag() = enabled; }

void ZRDebugLog::log(const QString& message)
{
    if (isLoggingEnabled())
        ZRLog(message);
}

ZRLogCapture::ZRLogCapture()
{
    QMutexLocker lock(&logMutex());
    captures().push_back(this);
}

ZRLogCapture::~ZRLogCapture()
{
    QMutexLocker lock(&logMutex());
    std::erase(captures(), this);
}

QStringList ZRLogCapture::lines() const
{
    QMutexLocker lock(&logMutex());
    return m_lines;
}

bool ZRLogCapture::contains(const QString& fragment) const
{
    const QStringList all = lines();
    for (const QString& line : all)
        if (line.contains(fragment))
            return true;
    return false;
}

void ZRFatalError(const QString& message)
{
    ZRLog(QStringLiteral("Fatal error: ") + message);
    std::abort();
}

void ZRAssert(bool condition, const QString& message)
{
    if (!condition)
        ZRFatalError(message);
}
