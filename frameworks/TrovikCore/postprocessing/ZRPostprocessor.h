#pragma once

#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"
#include "TrovikCore/postprocessing/ZRPostprocessingPlan.h"

#include <QObject>

// Turns a finished download into the file the user wants (MP4, M4A, MP3, the audio in
// its own format, subtitles as SRT) with ffmpeg. The result is written beside the
// original under a free name and replaces the original only when complete; on failure
// the original always stays (it is the download itself) and the error says what ffmpeg reported.
class ZRPostprocessor : public QObject {
    Q_OBJECT
public:
    using Operation = ZRPostprocessingPlan::Operation;

    struct Request {
        QString inputPath;
        Operation operation = Operation::MP4;
        ZRPostprocessingPlan::Options options;
        int timeoutMs = 0; // 0: no limit
    };

    struct Result {
        bool succeeded = false;
        QString outputPath;    // the new file, or the original when nothing was to be done
        QString errorText;
        bool originalKept = false;
    };

    explicit ZRPostprocessor(const ZRFFmpegLocator::Tools& tools, QObject* parent = nullptr);
    ~ZRPostprocessor() override;

    // Each starts one job; `finished` follows exactly once.
    void start(const Request& request);
    void convertSubtitles(const QString& inputPath, bool keepOriginalFormat);
    void cancel();
    bool isRunning() const { return m_stage != Stage::Idle; }

    // `inputPath` with the new extension, or a numbered name when another file has it.
    static QString outputPath(const QString& inputPath, const QString& extension);

signals:
    void progress(double fraction);
    void finished(const ZRPostprocessor::Result& result);

private:
    enum class Stage { Idle, Probing, Converting };

    bool begin(const QString& inputPath, int timeoutMs);
    void runnerFinished(const ZRFFmpegRunner::Result& result);
    void probed(const ZRFFmpegRunner::Result& result);
    void convert(const QStringList& streamArguments, const QString& extension, const QString& muxer);
    void converted(const ZRFFmpegRunner::Result& result);
    void fail(const QString& errorText);
    void end(Result result);

    ZRFFmpegLocator::Tools m_tools;
    ZRFFmpegRunner m_runner;
    Stage m_stage = Stage::Idle;
    Request m_request;
    double m_duration = 0;
    QString m_finalPath;
    QString m_partialPath;
    QString m_leftoverNote;
};
