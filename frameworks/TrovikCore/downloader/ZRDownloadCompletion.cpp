/*
 * Chains two helpers, a subtitle saver and then a postprocessor, each a child object that reports
 * back through its finished signal. subtitlesSaved is the junction: it ends a subtitles-only
 * request and sends the others on to postprocess.
 */
#include "TrovikCore/downloader/ZRDownloadCompletion.h"

#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

ZRDownloadCompletion::ZRDownloadCompletion(QObject* parent)
    : QObject(parent)
{
}

bool ZRDownloadCompletion::hasWork(const Request& request)
{
    return !request.subtitles.isEmpty() || ZRDownloadPostprocessing::hasWork(request.postprocessing);
}

void ZRDownloadCompletion::start(const Request& request)
{
    m_request = request;
    if (m_request.subtitles.isEmpty()) {
        // An empty list skips the saver and goes on at once, so finished may be emitted before
        // start returns; callers must connect first.
        subtitlesSaved({}, {});
        return;
    }
    m_saver = new ZRSubtitleSaver(ZRNetworkAccess::manager(), this);
    connect(m_saver, &ZRSubtitleSaver::finished, this, [this](const ZRSubtitleSaver::Result& result) {
        m_saver->deleteLater();
        subtitlesSaved(result.savedFiles, result.errors);
    });
    m_saver->saveBeside(m_request.subtitles, m_request.postprocessing.filePath, m_request.referer, m_request.keepOriginalSubtitlesFormat);
}

void ZRDownloadCompletion::cancel()
{
    // Deleting a helper also cuts its connections, so no finished follows a cancel. Deleting a
    // null pointer does nothing.
    delete m_saver;
    delete m_postprocessing;
}

void ZRDownloadCompletion::subtitlesSaved(const QStringList& savedFiles, const QStringList& errors)
{
    for (const QString& error : errors)
        ZRLog(error);
    if (!m_request.subtitlesOnly) {
        postprocess();
        return;
    }
    // One saved track is enough: with one of three saved, the request succeeds and the other two
    // appear only in the log.
    if (savedFiles.isEmpty())
        Q_EMIT finished(QString(), ZRError { ZRError::ErrorType::RetryableFailure,
            Localized("The subtitles could not be downloaded: %1").arg(errors.join(u' ')) });
    else
        Q_EMIT finished(savedFiles.first(), std::nullopt);
}

void ZRDownloadCompletion::postprocess()
{
    if (!ZRDownloadPostprocessing::hasWork(m_request.postprocessing)) {
        Q_EMIT finished(m_request.postprocessing.filePath, std::nullopt);
        return;
    }
    Q_EMIT postprocessingStarted();
    m_postprocessing = new ZRDownloadPostprocessing(this);
    connect(m_postprocessing, &ZRDownloadPostprocessing::progress, this, &ZRDownloadCompletion::progress);
    connect(m_postprocessing, &ZRDownloadPostprocessing::finished, this, [this](const ZRDownloadPostprocessing::Result& result) {
        m_postprocessing->deleteLater();
        std::optional<ZRError> error;
        if (!result.succeeded)
            error = ZRError { ZRError::ErrorType::Unknown, Localized("Postprocessing failed: %1").arg(result.errorText) };
        // The file's path is passed on even after a failure, so the receiver must look at the
        // error too.
        Q_EMIT finished(result.filePath, error);
    });
    m_postprocessing->start(m_request.postprocessing);
}
