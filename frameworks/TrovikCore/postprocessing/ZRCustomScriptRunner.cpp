/*
 * Runs one script process at a time and turns its exit, time-out or failed start into one
 * finished() signal. run() prepares and starts the process, logOutput() passes its lines on, and
 * the handlers connected in the constructor build the Result. The outcomes meet in end(), where
 * m_running lets only the first through. A missing script is reported from within run(), so
 * connect to finished() before calling it.
 */
#include "TrovikCore/postprocessing/ZRCustomScriptRunner.h"

#include "Platform/ChildProcess.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFileInfo>

ZRCustomScriptRunner::ZRCustomScriptRunner(QObject* parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // Set before the kill, so the finished handler reports a time-out and not a crash.
        m_timedOut = true;
        m_process.kill();
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { logOutput(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { logOutput(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // Empties both channels before the result goes out, so no output line follows finished().
        logOutput(QProcess::StandardOutput);
        logOutput(QProcess::StandardError);
        Result result;
        result.exitCode = exitCode;
        result.timedOut = m_timedOut;
        result.succeeded = !m_timedOut && status == QProcess::NormalExit && exitCode == 0;
        if (m_timedOut)
            result.errorText = Localized("The custom script took too long and was stopped.");
        else if (!result.succeeded)
            result.errorText = Localized("The custom script ended with an error (%1).").arg(status == QProcess::NormalExit ? exitCode : -1);
        end(result);
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to the finished handler; after a failed start
        // QProcess sends no finished signal, so it is reported here.
        if (error != QProcess::FailedToStart)
            return;
        Result result;
        result.errorText = Localized("The custom script could not be started: %1").arg(m_process.errorString());
        end(result);
    });
}

ZRCustomScriptRunner::~ZRCustomScriptRunner()
{
    // Disconnected first, so the kill and the wait below cannot call handlers on an object being
    // destroyed.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void ZRCustomScriptRunner::run(const QString& scriptPath, const Metadata& metadata, int timeoutMs)
{
    // A second call during a run is ignored and gets no signal of its own.
    if (m_running)
        return;
    m_running = true;
    m_timedOut = false;
    m_scriptName = QFileInfo(scriptPath).fileName();
    const QFileInfo script(scriptPath);
    if (!script.isFile() || !script.isExecutable()) {
        Result result;
        result.errorText = Localized("The custom script is missing or not executable: %1").arg(scriptPath);
        end(result);
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TROVIK_FILE"), metadata.filePath);
    environment.insert(QStringLiteral("TROVIK_TITLE"), metadata.title);
    environment.insert(QStringLiteral("TROVIK_URL"), metadata.url.toString());
    environment.insert(QStringLiteral("TROVIK_SOURCE_URL"), metadata.source);
    m_process.setProcessEnvironment(environment);
    // Absolute, because the working directory set below is the media file's folder and not ours.
    m_process.setProgram(script.absoluteFilePath());
    m_process.setArguments({ metadata.filePath, metadata.title, metadata.url.toString() });
    m_process.setWorkingDirectory(QFileInfo(metadata.filePath).absolutePath());
    // A script that reads standard input gets end of file at once instead of waiting for it.
    m_process.setStandardInputFile(QProcess::nullDevice());
    Platform::ChildProcess::endWithParent(m_process);
    if (timeoutMs > 0)
        m_timeout.start(timeoutMs);
    m_process.start();
}

void ZRCustomScriptRunner::logOutput(QProcess::ProcessChannel channel)
{
    m_process.setReadChannel(channel);
    // While the script runs, only whole lines are taken: "done" without a newline stays buffered
    // until the process has ended, when the rest is read as well.
    while (m_process.canReadLine() || (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() > 0)) {
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        ZRLog(QStringLiteral("%1: %2").arg(m_scriptName, line));
        emit outputLine(line);
    }
}

void ZRCustomScriptRunner::end(const Result& result)
{
    if (!m_running)
        return;
    m_running = false;
    m_timeout.stop();
    emit finished(result);
}
