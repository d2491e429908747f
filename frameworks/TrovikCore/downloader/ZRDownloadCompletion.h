#pragma once

#include "TrovikCore/media/ZRSubtitleQuality.h"
#include "TrovikCore/postprocessing/ZRDownloadPostprocessing.h"
#include "TrovikCore/settings/ZRError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class ZRSubtitleSaver;

// What happens between a download's last byte and its end: the chosen subtitles are saved
// beside the file, then the file is postprocessed. Subtitles that fail are logged and do not
// fail the download; a failed postprocessing does.
class ZRDownloadCompletion : public QObject {
    Q_OBJECT
public:
    struct Request {
        ZRDownloadPostprocessing::Request postprocessing;   // its filePath is the downloaded file
        QList<ZRSubtitleQuality> subtitles;
        QByteArray referer;
        bool keepOriginalSubtitlesFormat = false;
        // No media was fetched: only the subtitles are saved, beside where it would have gone.
        bool subtitlesOnly = false;
    };

    explicit ZRDownloadCompletion(QObject* parent = nullptr);

    static bool hasWork(const Request& request);
    void start(const Request& request);
    void cancel();

Q_SIGNALS:
    void postprocessingStarted();
    void progress(double fraction);
    // The file as it now is (the first subtitle file when only subtitles were saved); an error
    // when postprocessing failed or, with subtitles only, when no track could be saved.
    void finished(const QString& filePath, const std::optional<ZRError>& error);

private:
    void subtitlesSaved(const QStringList& savedFiles, const QStringList& errors);
    void postprocess();

    Request m_request;
    QPointer<ZRSubtitleSaver> m_saver;
    QPointer<ZRDownloadPostprocessing> m_postprocessing;
};
