#include "ZRCore/ZRLog.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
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
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + " trovik: " + text + '\n';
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
