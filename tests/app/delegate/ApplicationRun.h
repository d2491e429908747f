#pragma once

#include "Platform/SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

// One run of the built application in this test's isolated home, headless. Its log (what it
// prints) is collected while the test waits on it.
class ApplicationRun {
public:
    explicit ApplicationRun(const QStringList& arguments)
    {
        // A socket left by a killed run would look like a running instance.
        QFile::remove(Platform::SingleInstance::defaultServerPath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(TROVIK_BINARY_DIR "/src/trovik"), arguments);
    }

    ~ApplicationRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Listening for later starts: its signal handlers are in place from then on.
    bool waitUntilListening(int timeoutMs = 20000)
    {
        return waitFor([] { return QFileInfo::exists(Platform::SingleInstance::defaultServerPath()); }, timeoutMs);
    }

    template <typename Condition>
    bool waitFor(Condition condition, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            readLog();
            if (condition())
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return condition();
            if (!m_process.waitForReadyRead(50))
                QThread::msleep(10);
        }
        return condition();
    }

    void sendSignal(int signalNumber) { ::kill(static_cast<pid_t>(m_process.processId()), signalNumber); }

    // True when the run ended by itself within the time.
    bool waitForExit(int timeoutMs)
    {
        const bool ended = m_process.waitForFinished(timeoutMs);
        readLog();
        return ended;
    }

    bool endedCleanly() const { return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0; }
    const QString& log() const { return m_log; }
    std::string logText() const { return m_log.toStdString(); }

private:
    void readLog() { m_log += QString::fromUtf8(m_process.readAll()); }

    QProcess m_process;
    QString m_log;
};
