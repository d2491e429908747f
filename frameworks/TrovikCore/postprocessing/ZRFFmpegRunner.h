#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

// Runs one ffmpeg or ffprobe process with an argument list (never through a shell),
// reads "-progress pipe:1" reports and ends it on a time limit or on cancel().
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
    };

    explicit ZRFFmpegRunner(QObject* parent = nullptr);
    ~ZRFFmpegRunner() override;

    // `timeoutMs` 0: no limit. `finished` follows exactly once.
    void start(const QString& program, const QStringList& arguments, int timeoutMs = 0);
    void cancel();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // The last lines ffmpeg printed on standard error, which name what went wrong.
    static QString errorSummary(const QByteArray& standardError);

signals:
    void progress(double processedSeconds);
    void finished(const ZRFFmpegRunner::Result& result);

private:
    void readOutput();
    void readErrors();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processFailedToStart();
    void end(Result result);

    QProcess m_process;
    QTimer m_timeout;
    QString m_programName;
    QByteArray m_output;
    QByteArray m_pendingLine;
    QByteArray m_errorTail;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_ended = true;
};
