/*
 * Runs one program at a time, with optional input from the caller, and reports its end once
 * through finished(). start() resets the state of the last run and launches the process;
 * readOutput() turns progress lines into seconds, and readErrors() keeps the tail of standard
 * error. processFinished() weighs the exit status against the flags set by cancel() and the two
 * timers. m_ended means idle: start() needs it set, while input, cancel() and end() do nothing
 * once it is.
 */
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"

#include "Platform/ChildProcess.h"
#include "ZRCore/ZRLocalization.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Limits the output kept for the result; progress is still read from what comes after it.
constexpr qsizetype maximumOutput = 16 * 1024 * 1024;
constexpr qsizetype errorTailSize = 8 * 1024;
constexpr int errorSummaryLines = 3;
// The pipe a fed process reads: as large as a named pipe's input (a stream moves through it at full speed).
constexpr int inputPipeBytes = 1 << 20;
} // namespace

ZRFFmpegRunner::ZRFFmpegRunner(QObject* parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_process.kill();
    });
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        // The caller can say that the delay is its own; the timer then starts over instead of
        // killing the process.
        if (m_waitsForCaller && m_waitsForCaller()) {
            m_stallTimer.start(m_stallTimeoutMs);
            return;
        }
        m_stalled = true;
        m_process.kill();
    });
    connect(&m_process, &QProcess::bytesWritten, this, [this] {
        // Everything fed was taken: the process now waits for us, which is no stall of its own.
        if (m_process.bytesToWrite() == 0 && !m_inputClosed)
            m_stallTimer.stop();
        emit inputTaken();
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ZRFFmpegRunner::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ZRFFmpegRunner::readErrors);
    connect(&m_process, &QProcess::finished, this, &ZRFFmpegRunner::processFinished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processFailedToStart();
    });
}

ZRFFmpegRunner::~ZRFFmpegRunner()
{
    // Set along with the disconnect, so nothing is reported from an object being destroyed.
    m_ended = true;
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void ZRFFmpegRunner::start(const QString& program, const QStringList& arguments, int timeoutMs)
{
    if (!m_ended)
        return;
    m_ended = false;
    m_cancelled = false;
    m_timedOut = false;
    m_stalled = false;
    m_inputClosed = false;
    m_output.clear();
    m_pendingLine.clear();
    m_errorTail.clear();
    m_programName = QFileInfo(program).fileName();
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // Without fed input the program reads end of file at once and cannot hang waiting for an
    // answer.
    if (!m_feedsInput)
        m_process.setStandardInputFile(QProcess::nullDevice());
    Platform::ChildProcess::endWithParent(m_process, m_feedsInput ? inputPipeBytes : 0);
    if (timeoutMs > 0)
        m_timeout.start(timeoutMs);
    // A fed process waits for its first input, which is no stall of its own.
    if (m_stallTimeoutMs > 0 && !m_feedsInput)
        m_stallTimer.start(m_stallTimeoutMs);
    m_process.start();
}

void ZRFFmpegRunner::cancel()
{
    if (m_ended)
        return;
    // Only marks and kills; the result follows from processFinished() once the process has ended.
    m_cancelled = true;
    m_process.kill();
}

void ZRFFmpegRunner::writeInput(const QByteArray& data)
{
    if (m_ended || !m_feedsInput || m_inputClosed)
        return;
    m_process.write(data);
    // With new input the process has work again, so the stall time is counted from here.
    if (m_stallTimeoutMs > 0)
        m_stallTimer.start(m_stallTimeoutMs);
}

void ZRFFmpegRunner::closeInput()
{
    if (m_ended || !m_feedsInput || m_inputClosed)
        return;
    // Set before closing, so the bytesWritten handler no longer stops the stall timer: with all
    // input given, a silent process counts as stalled.
    m_inputClosed = true;
    m_process.closeWriteChannel();
    if (m_stallTimeoutMs > 0)
        m_stallTimer.start(m_stallTimeoutMs);
}

void ZRFFmpegRunner::readOutput()
{
    const QByteArray chunk = m_process.readAllStandardOutput();
    // Output shows work; a fed process that has taken all its input waits for us instead.
    const bool waitsForInput = m_feedsInput && !m_inputClosed && m_process.bytesToWrite() == 0;
    if (!chunk.isEmpty() && m_stallTimeoutMs > 0 && !m_ended && !waitsForInput)
        m_stallTimer.start(m_stallTimeoutMs);
    // Keeps only what still fits: with 10 bytes of room, a chunk of 50 adds its first 10.
    if (m_output.size() < maximumOutput)
        m_output += chunk.left(maximumOutput - m_output.size());
    // A chunk can end in the middle of a line, so the rest waits for the next one.
    // "out_time_us=25" followed by "00000" and a newline is read as 2500000 microseconds and
    // reported as 2.5 seconds.
    m_pendingLine += chunk;
    qsizetype newline;
    while ((newline = m_pendingLine.indexOf('\n')) >= 0) {
        const QByteArray line = m_pendingLine.left(newline).trimmed();
        m_pendingLine.remove(0, newline + 1);
        // "out_time_ms" is in microseconds too, despite its name.
        if (line.startsWith("out_time_us=") || line.startsWith("out_time_ms=")) {
            bool ok = false;
            const qint64 microseconds = line.mid(line.indexOf('=') + 1).toLongLong(&ok);
            // A value that is no number, such as "N/A", or a negative one is skipped without a
            // signal.
            if (ok && microseconds >= 0)
                emit progress(double(microseconds) / 1e6);
        }
    }
    // More than 8 KiB without a newline is no progress line; dropping it keeps the buffer small
    // when the program writes media to standard output.
    if (m_pendingLine.size() > errorTailSize)
        m_pendingLine.clear();
}

void ZRFFmpegRunner::readErrors()
{
    m_errorTail += m_process.readAllStandardError();
    if (m_errorTail.size() > errorTailSize)
        m_errorTail = m_errorTail.right(errorTailSize);
}

void ZRFFmpegRunner::processFinished(int exitCode, QProcess::ExitStatus status)
{
    // Takes what is still buffered first, since the last error lines often arrive with the exit
    // and the summary below needs them.
    readOutput();
    readErrors();
    Result result;
    result.exitCode = exitCode;
    result.cancelled = m_cancelled;
    // A stall counts as a time-out in the result; only the error text tells them apart. A cancel
    // comes before both.
    result.timedOut = m_timedOut || m_stalled;
    result.succeeded = !m_cancelled && !result.timedOut && status == QProcess::NormalExit && exitCode == 0;
    if (m_cancelled)
        result.errorText = Localized("Cancelled.");
    else if (m_timedOut)
        result.errorText = Localized("%1 took too long and was stopped.").arg(m_programName);
    else if (m_stalled)
        result.errorText = Localized("%1 made no progress and was stopped.").arg(m_programName);
    else if (!result.succeeded) {
        const QString summary = errorSummary(m_errorTail);
        result.errorText = summary.isEmpty()
            ? Localized("%1 ended with an error (%2).").arg(m_programName).arg(status == QProcess::NormalExit ? exitCode : -1)
            : summary;
    }
    end(result);
}

void ZRFFmpegRunner::processFailedToStart()
{
    Result result;
    result.errorText = Localized("%1 could not be started: %2").arg(m_programName, m_process.errorString());
    end(result);
}

void ZRFFmpegRunner::end(Result result)
{
    if (m_ended)
        return;
    // Set before the signal, so a later outcome is dropped and start() accepts a new run.
    m_ended = true;
    m_timeout.stop();
    m_stallTimer.stop();
    result.standardOutput = m_output;
    result.standardErrorTail = m_errorTail;
    emit finished(result);
}

QString ZRFFmpegRunner::errorSummary(const QByteArray& standardError)
{
    // At level "info" the closing counts ("frame=… Lsize=…", "video:…kB audio:…") come after the error; they say nothing of it.
    static const QRegularExpression counts(QStringLiteral(R"(^(frame=|size=|video:\s*\d))"));
    QStringList lines;
    for (const QByteArray& line : standardError.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty() && !counts.match(text).hasMatch())
            lines.append(text);
    }
    // Of five remaining lines the last three are kept; with only two, qMax stops the start at 0
    // and both stay.
    return lines.mid(qMax<qsizetype>(0, lines.size() - errorSummaryLines)).join(u'\n');
}
