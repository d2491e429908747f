/*
 * Replaces Qt's message handler while a capture object lives and keeps the messages logged under
 * the "trovik.platform" category. Qt calls a plain function, which finds the object through
 * activeCapture, so one capture may exist at a time. The destructor puts the previous handler back
 * before clearing that pointer.
 */
#include "PlatformMessageCapture.h"

#include <QMutexLocker>

namespace {
PlatformMessageCapture* activeCapture = nullptr;
}

PlatformMessageCapture::PlatformMessageCapture()
    : m_previous(qInstallMessageHandler(&PlatformMessageCapture::handle))
{
    activeCapture = this;
}

PlatformMessageCapture::~PlatformMessageCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

QStringList PlatformMessageCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool PlatformMessageCapture::contains(const QString& fragment) const
{
    const QStringList captured = lines();
    return std::any_of(captured.begin(), captured.end(), [&](const QString& line) { return line.contains(fragment); });
}

void PlatformMessageCapture::handle(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Messages of other categories are dropped here; they are not passed on to m_previous.
    if (!activeCapture || qstrcmp(context.category, "trovik.platform") != 0)
        return;
    QMutexLocker lock(&activeCapture->m_mutex);
    activeCapture->m_lines.append(message);
}
