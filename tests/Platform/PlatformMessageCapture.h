#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects what the platform layer logs while alive, so a test can check that a
// failure was reported rather than swallowed.
class PlatformMessageCapture {
public:
    PlatformMessageCapture();
    ~PlatformMessageCapture();
    PlatformMessageCapture(const PlatformMessageCapture&) = delete;
    PlatformMessageCapture& operator=(const PlatformMessageCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& fragment) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
