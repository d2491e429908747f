#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <functional>

// Runs one ffmpeg or ffprobe process with an argument list (never through a shell),
// reads "-progress pipe:1" reports and ends it on a time limit, when it stops making
// progress, or on cancel(). Its standard input is empty unless the caller feeds it.
class ZRFFmpegRunner : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool succeeded = false;
        bool cancelled = false;
        bool timedOut = false;
        int exitCode = -1;
        QString errorText;         // empty on success
        QByteArray standardOutput; // what the program printed, progress reports included
        QByteArray standardErrorTail; // the last few KiB of its log
    };

    explicit ZRFFmpegRunner(QObject* parent = nullptr);
    ~ZRFFmpegRunner() override;

    // `timeoutMs` 0: no limit. `finished` follows exactly once.
    void start(const QString& program, const QStringList& arguments, int timeoutMs = 0);
    void cancel();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // A run that reports nothing (no progress, no output) for this long is ended; 0: never.
    // While fed input waits for the caller, the process is not counted as stalled.
    static constexpr int defaultStallTimeoutMs = 120000;
    void setStallTimeout(int milliseconds) { m_stallTimeoutMs = milliseconds; }
    // Inputs fed some other way (a named pipe): while this answers true the process waits for
    // the caller there, which is no stall either.
    void setWaitsForCaller(std::function<bool()> waits) { m_waitsForCaller = std::move(waits); }
    // Before start(): standard input is fed through writeInput() instead of being empty.
    void setFeedsInput(bool feeds) { m_feedsInput = feeds; }
    void writeInput(const QByteArray& data);
    // Bytes written but not yet taken by the process.
    qint64 pendingInput() const { return m_process.bytesToWrite(); }
    void closeInput();

    // The last lines ffmpeg printed on standard error, which name what went wrong.
    static QString errorSummary(const QByteArray& standardError);

signals:
    void progress(double processedSeconds);
    // The process took some of its input.
    void inputTaken();
    void finished(const ZRFFmpegRunner::Result& result);

private:
    void readOutput();
    void readErrors();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processFailedToStart();
    void end(Result result);

    QProcess m_process;
    QTimer m_timeout;
    QTimer m_stallTimer;
    int m_stallTimeoutMs = defaultStallTimeoutMs;
    std::function<bool()> m_waitsForCaller;
    bool m_feedsInput = false;
    bool m_stalled = false;
    bool m_inputClosed = false;
    QString m_programName;
    QByteArray m_output;
    QByteArray m_pendingLine;
    QByteArray m_errorTail;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_ended = true;
};
