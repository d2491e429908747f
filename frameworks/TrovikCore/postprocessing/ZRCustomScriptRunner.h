#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <QUrl>

// Runs the user's postprocessing script as a program of its own. The file and what is
// known about it reach the script as separate arguments and in environment variables,
// never through a shell, so no name can change what runs.
class ZRCustomScriptRunner : public QObject {
    Q_OBJECT
public:
    struct Metadata {
        QString filePath;
        QString title;
        QUrl url;         // the page the download came from
        QString source;   // the link that was downloaded, when it differs
    };

    struct Result {
        bool succeeded = false;
        bool timedOut = false;
        int exitCode = -1;
        QString errorText;
    };

    static constexpr int defaultTimeoutMs = 10 * 60 * 1000;

    explicit ZRCustomScriptRunner(QObject* parent = nullptr);
    ~ZRCustomScriptRunner() override;

    // Arguments: file path, title, URL. Environment: TROVIK_FILE, TROVIK_TITLE, TROVIK_URL,
    // TROVIK_SOURCE_URL. Every line the script prints goes to the log.
    void run(const QString& scriptPath, const Metadata& metadata, int timeoutMs = defaultTimeoutMs);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

signals:
    // Each line the script printed, standard output and error alike, as it comes.
    void outputLine(const QString& line);
    void finished(const ZRCustomScriptRunner::Result& result);

private:
    void logOutput(QProcess::ProcessChannel channel);
    void end(const Result& result);

    QProcess m_process;
    QTimer m_timeout;
    QString m_scriptName;
    bool m_timedOut = false;
    bool m_running = false;
};
